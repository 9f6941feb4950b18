/*
 * Recognises saved pictures by name alone and removes those a newer save has replaced. The
 * extension list is shared by all functions here, directly or through SavedPictureNumber, so a new
 * entry widens what they find and delete. Results of QFile::remove are ignored, so a file that
 * cannot be removed stays without notice.
 */
#include "save/NumberedPictures.h"

#include <QDir>
#include <QFile>

const QStringList& SavedPictureExtensions()
{
    static const QStringList extensions{
        QStringLiteral(".jpg"),  QStringLiteral(".png"), QStringLiteral(".gif"),
        QStringLiteral(".webp"), QStringLiteral(".bmp"), QStringLiteral(".avif"),
        QStringLiteral(".ico"),  QStringLiteral(".tif"), QStringLiteral(".svg"),
    };
    return extensions;
}

int SavedPictureNumber(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // The extension runs from the first dot, so "3.old.jpg" is refused. A name without a dot or
    // starting with one is refused too, which keeps digits.front() off an empty view.
    if (dot <= 0 || !SavedPictureExtensions().contains(fileName.mid(dot)))
        return 0;
    const QStringView digits = QStringView(fileName).left(dot);
    if (digits.front() == QLatin1Char('0'))
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? number : 0;
}

QStringList NumberedPictures(const QString& folder)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        if (SavedPictureNumber(name) > 0)
            names.append(name);
    }
    return names;
}

void RemoveNumberedPicturesAbove(const QString& folder, int count)
{
    for (const QString& name : NumberedPictures(folder)) {
        // Names sort as text, "10.jpg" before "2.jpg", so the loop cannot stop at the first number
        // above count.
        if (SavedPictureNumber(name) > count)
            QFile::remove(folder + QLatin1Char('/') + name);
    }
}

void RemoveEarlierNamedPictures(const QString& folder, const QRegularExpression& earlierStems,
                                const QSet<QString>& keptStems)
{
    // An empty pattern matches every stem and would remove all pictures not kept.
    if (!earlierStems.isValid() || earlierStems.pattern().isEmpty())
        return;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::System);
    for (const QString& name : entries) {
        for (const QString& extension : SavedPictureExtensions()) {
            if (!name.endsWith(extension) || name.size() == extension.size())
                continue;
            const QString stem = name.chopped(extension.size());
            if (!keptStems.contains(stem) && earlierStems.match(stem).hasMatch())
                QFile::remove(folder + QLatin1Char('/') + name);
            // No listed extension ends with another, so the first that fits is the only one.
            break;
        }
    }
}

void RemoveOtherFilesOfStem(const QString& folder, const QString& stem, const QString& keptExtension)
{
    const QString path = folder + QLatin1Char('/') + stem;
    for (const QString& extension : SavedPictureExtensions()) {
        // keptExtension needs its dot: "png" would equal no entry, and the kept file would go too.
        if (extension != keptExtension)
            QFile::remove(path + extension);
    }
}
