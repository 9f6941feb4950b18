// The folder chooser of "③ 下载保存" through the real DesktopShell: it opens where the user chose last time, in this
// run or an earlier one, and speaks Chinese.
#include "app/QtTranslations.h"
#include "platform/desktop/DesktopShell.h"
#include "support/ModalDriver.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

class FolderChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(folders.isValid());
        // The user's configuration folder of this test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        for (const char* name : {"a", "b"})
            ASSERT_TRUE(QDir(folders.path()).mkdir(QLatin1String(name)));
    }

    QString folder(const char* name) const { return canonical(folders.filePath(QLatin1String(name))); }

    // Opens the chooser of a shell (a new one stands for a new run of the program), notes the folder it opens in,
    // and then either chooses `choice` or cancels when it is empty.
    std::optional<QString> choose(const QString& choice)
    {
        DesktopShell shell;
        openedIn.clear();
        ModalDriver::onNextModal([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr) << "the chooser is no file dialog";
            openedIn = canonical(dialog->directory().absolutePath());
            title = dialog->windowTitle();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            texts = QStringList{dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                                dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(),
                                buttons->button(QDialogButtonBox::Open)->text(),
                                buttons->button(QDialogButtonBox::Cancel)->text()};
            if (whileOpen)
                whileOpen(dialog);
            if (!choice.isEmpty())
                dialog->setDirectory(choice);
            buttons->button(choice.isEmpty() ? QDialogButtonBox::Cancel : QDialogButtonBox::Open)->click();
        });
        const std::optional<QString> chosen = shell.chooseFolder();
        return chosen ? std::optional<QString>(canonical(*chosen)) : std::nullopt;
    }

    QTemporaryDir config;
    QTemporaryDir folders;
    QString openedIn;
    QString title;
    QStringList texts;                           // what the chooser says: "Look in", "Directory", its two buttons
    std::function<void(QFileDialog*)> whileOpen; // looks at the chooser before it is answered
};

} // namespace

TEST_F(FolderChooserTest, OpensWhereTheUserChoseLastTime)
{
    const QString current = canonical(QDir::currentPath());

    EXPECT_EQ(choose(folder("a")), folder("a"));
    EXPECT_EQ(openedIn, current) << "the first time, in the current directory";

    EXPECT_EQ(choose({}), std::nullopt);
    EXPECT_EQ(openedIn, folder("a"));

    EXPECT_EQ(choose(folder("b")), folder("b"));
    EXPECT_EQ(openedIn, folder("a")) << "cancelling forgets nothing";

    EXPECT_EQ(choose({}), std::nullopt);
    EXPECT_EQ(openedIn, folder("b"));
    EXPECT_TRUE(QFileInfo(config.filePath(QStringLiteral("webpix/webpix.conf"))).isFile());

    // A folder removed since: the chooser opens in the folder above it.
    ASSERT_TRUE(QDir(folder("b")).removeRecursively());
    EXPECT_EQ(choose({}), std::nullopt);
    EXPECT_EQ(openedIn, canonical(folders.path()));
}

// The program loads Qt's Chinese translations at start, so the chooser speaks Chinese like the rest of the window.
TEST_F(FolderChooserTest, SpeaksChineseWithQtsTranslations)
{
    InstallQtChineseTranslations();
    EXPECT_EQ(choose({}), std::nullopt);
    EXPECT_EQ(texts, (QStringList{"查找范围：", "目录：", "选择(&C)", "取消"}));
    // Its title says what it is for, rather than the window manager naming the program file.
    EXPECT_EQ(title, QStringLiteral("选择保存图片的文件夹"));
}

// Its list of folders in detail view: the column headers, the type and the date of a folder are Chinese too,
// whatever the system's locale.
TEST_F(FolderChooserTest, ItsColumnsAndDatesAreChinese)
{
    InstallQtChineseTranslations();
    QStringList headers;
    QString name;
    QString type;
    QString date;
    whileOpen = [&](QFileDialog* dialog) {
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(folders.path());
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible());
        // The file model reads the folder in a thread of its own: its rows come later.
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 2; }, 10000))
            << "the chooser never listed the folder";
        for (int section = 0; section < view->header()->count(); ++section) {
            if (!view->header()->isSectionHidden(section))
                headers.append(view->model()->headerData(section, Qt::Horizontal).toString());
        }
        const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
        name = row.data().toString();
        type = row.siblingAtColumn(2).data().toString();
        date = row.siblingAtColumn(3).data().toString();
        EXPECT_GE(view->columnWidth(3), view->fontMetrics().horizontalAdvance(date)) << "the date is cut";
    };
    EXPECT_EQ(choose({}), std::nullopt);
    EXPECT_EQ(headers, (QStringList{"名称", "体积", "类型", "修改日期"}));
    EXPECT_EQ(type, QStringLiteral("文件夹"));
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    EXPECT_EQ(date, chinese.toString(QFileInfo(folders.filePath(name)).lastModified(), QLocale::ShortFormat))
        << name.toStdString();
}
