/*
 * Loads Qt's Chinese catalogues as translator objects and installs those that were found.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList QtChineseCatalogues()
{
    return {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")};
}

QList<QTranslator*> LoadQtChineseTranslations(QObject* owner)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QList<QTranslator*> loaded;
    for (const QString& catalogue : QtChineseCatalogues()) {
        auto* translator = new QTranslator(owner);
        // A translator that fails to load is deleted at once, or it would stay as an unused child
        // of the owner.
        if (translator->load(chinese, catalogue, QStringLiteral("_"), folder))
            loaded.append(translator);
        else
            delete translator;
    }
    return loaded;
}

void InstallQtChineseTranslations()
{
    // The application owns the translators, since installing does not take ownership; it must
    // therefore exist before this call.
    for (QTranslator* translator : LoadQtChineseTranslations(QCoreApplication::instance()))
        QCoreApplication::installTranslator(translator);
}
