// Where the saved pictures are, when the desktop cannot show their folder.
#include "support/Eventually.h"
#include "window/WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

namespace {

class FolderNoticeTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
        extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000}});
        downloader.serve(QStringLiteral("https://img.example.com/1.jpg"),
                         QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(60000, 'j'));
        messages.clear();
    }

    // Clicks ③ and waits for the completion notice.
    void save()
    {
        messages.clear();
        click("btn5");
        ASSERT_EVENTUALLY(messages.texts().contains(QStringLiteral("图片下载完成！")) && !window->isBusy());
    }
    QLabel* notice() const { return window->findChild<QLabel*>(QStringLiteral("stat1FolderNotice")); }
    QString pictureFolder() const { return QDir::toNativeSeparators(target.path() + QStringLiteral("/QxImg202415")); }

    QTemporaryDir target;
};

} // namespace

TEST_F(FolderNoticeTest, TheStatusBarNamesThePictureFolderUntilAFolderWindowOpens)
{
    shell.folderWindowOpens = false;
    save();
    ASSERT_TRUE(QFile::exists(target.filePath(QStringLiteral("QxImg202415/1.jpg"))));
    // The desktop answers when its opener has ended.
    ASSERT_EVENTUALLY(notice() && notice()->isVisible());
    EXPECT_EQ(notice()->text(), QStringLiteral("无法打开图片文件夹，图片保存在：") + pictureFolder());
    // The panels keep their texts beside it.
    EXPECT_EQ(textOf("stat1Panel0"), QStringLiteral("当前路径："));
    EXPECT_EQ(textOf("stat1Panel1"), QDir::toNativeSeparators(workDir.path()));
    EXPECT_EQ(textOf("stat1Panel2"), QStringLiteral("202415"));
    EXPECT_TRUE(find<QLabel>("stat1Panel1")->isVisible());

    shell.folderWindowOpens = true;
    messages.answerNext(true); // the pictures of the first save may be replaced
    save();
    EXPECT_EVENTUALLY(!notice()->isVisible());
}

// A path too long for the bar loses its middle; the notice never runs past the bar's edge or out of its panel,
// and its tool tip holds it whole.
TEST_F(FolderNoticeTest, ANoticeTooLongForTheBarShowsBothEndsAndTheToolTipHoldsItWhole)
{
    QString longFolder = target.path();
    for (int level = 0; level < 4; ++level)
        longFolder += QStringLiteral("/一个名字很长很长的文件夹_%1_").arg(level) + QString(60, QLatin1Char('x'));
    ASSERT_TRUE(QDir().mkpath(longFolder));
    shell.folderToChoose = longFolder;
    shell.folderWindowOpens = false;
    save();
    ASSERT_EVENTUALLY(notice() && notice()->isVisible());

    const QString whole = QStringLiteral("无法打开图片文件夹，图片保存在：") +
                          QDir::toNativeSeparators(longFolder + QStringLiteral("/QxImg202415"));
    EXPECT_EQ(notice()->toolTip(), whole);
    const QString shown = notice()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("无法打开图片文件夹，图片保存在："))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("QxImg202415"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    const QRect room = notice()->contentsRect();
    EXPECT_LE(notice()->fontMetrics().horizontalAdvance(shown), room.width());
    EXPECT_LE(notice()->fontMetrics().height(), room.height());
    const QRect bar = window->statusBar()->rect();
    EXPECT_TRUE(bar.contains(QRect(notice()->mapTo(window->statusBar(), QPoint(0, 0)), notice()->size())))
        << "the notice runs out of the bar";
    // The panels keep their place and texts beside it.
    EXPECT_EQ(textOf("stat1Panel1"), QDir::toNativeSeparators(workDir.path()));
    EXPECT_TRUE(find<QLabel>("stat1Panel1")->isVisible());
}

TEST_F(FolderNoticeTest, TheNoticeGoesWhenTheNextCommandStarts)
{
    shell.folderWindowOpens = false;
    save();
    ASSERT_EVENTUALLY(notice() && notice()->isVisible());

    downloader.hold(true);
    wb1().pictures = {PictureElement{{}, QStringLiteral("https://img.example.com/2.jpg")}};
    click("btn2");
    ASSERT_TRUE(window->isBusy());
    EXPECT_FALSE(notice()->isVisible()) << "a notice of the last save stands beside the next command";
    downloader.hold(false);
    downloader.finishAll();
    finishCommand();
    EXPECT_FALSE(notice()->isVisible());
}
