// Qt's own texts in the window come from Qt's Simplified Chinese translations, which the program loads from Qt's
// translations folder of the system it runs on (Debian: qt6-translations-l10n, a dependency of the package).
#include "app/QtTranslations.h"

#include <QObject>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

struct QtText
{
    const char* context;
    const char* english;
    const char* chinese;
};

// What the user meets: the buttons of the message boxes, the folder chooser, the edit boxes' context menu and the
// context menu of a web page.
const QtText kTexts[] = {
    {"QPlatformTheme", "OK", "确定"},          {"QPlatformTheme", "Cancel", "取消"},
    {"QFileDialog", "Look in:", "查找范围："}, {"QFileDialog", "Directory:", "目录："},
    {"QFileDialog", "&Choose", "选择(&C)"},    {"QLineEdit", "&Copy", "复制(&C)"},
    {"QLineEdit", "Select All", "全选"},       {"RenderViewContextMenuQt", "Reload", "重新加载"},
};

} // namespace

TEST(QtChineseTranslations, AreFoundAndTranslateTheTextsOfQtsDialogsAndMenus)
{
    QObject owner;
    const QList<QTranslator*> translators = LoadQtChineseTranslations(&owner);
    ASSERT_EQ(translators.size(), QtChineseCatalogues().size()) << "Qt's Chinese translations are not installed";

    for (const QtText& text : kTexts) {
        QString translated;
        for (const QTranslator* translator : translators) {
            if (translated.isEmpty())
                translated = translator->translate(text.context, text.english);
        }
        EXPECT_EQ(translated.toStdString(), text.chinese) << text.context << " " << text.english;
    }
}
