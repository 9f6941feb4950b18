/*
 * Drives the window's save command against a fake downloader, a fake shell and a scripted message
 * box, and then reads the real files it wrote. A test first fills the image list through an
 * extraction, clears the recorded messages and requests where it compares them, and then clicks
 * save and waits with finishCommand(). The shell fake hands out a temporary directory as the
 * chosen folder, and the pictures are expected in its subfolder QxImg202415. The refusal tests
 * check that nothing was requested or opened, as well as the message shown.
 */
#include "window/WindowFixture.h"

#include "save/PictureFolderLock.h"
#include "window/Gauge.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>

namespace {

// 70,010 bytes with the header, so above the size box's initial 50 KB. The leading bytes matter:
// the first test serves this from an address without an extension and still expects a .jpg file.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(70000, 'j');
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(70000, 'p');

class SaveWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        // A failed assertion in SetUp() keeps the test body from running, so no save is tried
        // without a usable directory.
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
    }

    QByteArray saved(const QString& name) const
    {
        QFile file(target.filePath(QStringLiteral("QxImg202415/") + name));
        // The marker keeps a missing file distinct from an empty one. In the size comparisons it
        // counts as 9 bytes, far from the 60,001 and more that are expected.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Removes itself with its contents when the fixture is destroyed, so the tests never see each
    // other's saved files.
    QTemporaryDir target;
};

} // namespace

TEST_F(SaveWindowTest, SavesEveryListedPictureIntoTheDatedFolderAndOpensIt)
{
    loadPage({{QStringLiteral("https://img.example.com/1"), 0}, {QStringLiteral("https://img.example.com/2"), 0}});
    downloader.serve(QStringLiteral("https://img.example.com/1"), kJpeg);
    downloader.serve(QStringLiteral("https://img.example.com/2"), kPng);
    click("btn2");
    finishCommand();
    // Drops what the extraction reported, since the comparison below is with the complete list of
    // messages.
    messages.clear();

    click("btn5");
    finishCommand();
    EXPECT_EQ(saved(QStringLiteral("1.jpg")), kJpeg);
    EXPECT_EQ(saved(QStringLiteral("2.png")), kPng);
    // Listing hidden files too proves that the save leaves nothing but the pictures behind, not
    // even a dot file.
    EXPECT_EQ(QDir(target.filePath(QStringLiteral("QxImg202415"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"1.jpg", "2.png"}));
    EXPECT_EQ(messages.shown(), QList<MessageRequest>{MessageRequest::notice(QStringLiteral("图片下载完成！"))});
    EXPECT_EQ(shell.openedFolders, QStringList{target.path() + QStringLiteral("/QxImg202415")});
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("100%"));
}

TEST_F(SaveWindowTest, NumbersFollowTheRowsAsTheyStandNotTheirCaptions)
{
    // The sizes differ by one byte so that a saved file's length tells which address it came from.
    extract({{QStringLiteral("https://img.example.com/a.jpg"), 60001},
             {QStringLiteral("https://img.example.com/b.jpg"), 60002},
             {QStringLiteral("https://img.example.com/c.jpg"), 60003}});
    // The lists lie on this tab, and the clicks below need real cell rectangles, so it must be
    // showing first.
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* images = find<QTableView>("lv1");
    QTest::mouseClick(images->viewport(), Qt::LeftButton, {},
                      images->visualRect(images->model()->index(0, 1)).center());
    // Queued before the click because the question is asked while the click is handled.
    messages.answerNext(true);
    click("btn3");
    auto* bin = find<QTableView>("lv2");
    QTest::mouseClick(bin->viewport(), Qt::LeftButton, {}, bin->visualRect(bin->model()->index(0, 1)).center());
    click("btn4");
    // Deleting row 1 and undoing it puts the picture at the end, so captions and positions now
    // disagree. The save must give 1.jpg to b (60,002 bytes, caption 02) and 3.jpg to a (60,001
    // bytes, caption 01).
    ASSERT_EQ(column("lv1", 0), (QStringList{"第 02 张", "第 03 张", "第 01 张"}));

    trigger("N11");
    finishCommand();
    EXPECT_EQ(saved(QStringLiteral("1.jpg")).size(), 60002);
    EXPECT_EQ(saved(QStringLiteral("3.jpg")).size(), 60001);

    // After a sort by caption the first row is saved as number 1 again.
    QTest::mouseClick(images->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    messages.answerNext(true); // replace the pictures of the first save
    trigger("N11");
    finishCommand();
    EXPECT_EQ(saved(QStringLiteral("1.jpg")).size(), 60001);
    EXPECT_EQ(saved(QStringLiteral("3.jpg")).size(), 60003);
}

TEST_F(SaveWindowTest, AnEmptyListOnlySaysSo)
{
    click("btn5");
    EXPECT_EQ(messages.shown(),
              QList<MessageRequest>{MessageRequest::notice(QStringLiteral("图片列表为空，没有可保存的图片！"))});
    // The empty list is noticed before the user is asked for a folder, so neither the chooser nor
    // the disk is touched.
    EXPECT_EQ(shell.chooserCalls, 0);
    EXPECT_FALSE(QDir(target.filePath(QStringLiteral("QxImg202415"))).exists());
}

TEST_F(SaveWindowTest, CancellingTheFolderChooserEndsQuietly)
{
    extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000}});
    messages.clear();
    downloader.clearLog();
    // An empty optional stands for a chooser closed without a choice.
    shell.folderToChoose.reset();
    click("btn5");
    finishCommand();
    EXPECT_EQ(shell.chooserCalls, 1);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
    EXPECT_TRUE(shell.openedFolders.isEmpty());
    // NoDotAndDotDot is needed because "." and ".." would otherwise make even an untouched
    // directory look filled.
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SaveWindowTest, AFolderThatCannotBeMadeIsNamedInTheErrorBoxAndNothingIsDownloaded)
{
    extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000}});
    messages.clear();
    downloader.clearLog();
    // A plain file under the folder's name makes its creation fail for every user, whereas removed
    // write permission would not stop root.
    QFile blocker(target.filePath(QStringLiteral("QxImg202415")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file where the picture folder belongs");
    blocker.close();

    click("btn5");
    finishCommand();

    ASSERT_EQ(messages.shown().size(), 1);
    const MessageRequest error = messages.shown().first();
    const auto prefix = QStringLiteral("无法创建图片文件夹 \"%1\"：").arg(target.filePath(QStringLiteral("QxImg202415")));
    EXPECT_EQ(error.icon, MessageIcon::Error);
    EXPECT_TRUE(error.text.startsWith(prefix)) << error.text.toStdString();
    // The prefix alone would pass the check above, so this one demands that some reason follows
    // the colon.
    EXPECT_GT(error.text.size(), prefix.size()) << "the system's reason is missing";
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
    EXPECT_TRUE(shell.openedFolders.isEmpty());
}

TEST_F(SaveWindowTest, ASaveIntoAFolderAnotherSaveHoldsIsRefusedInPlainWords)
{
    extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000}});
    messages.clear();
    downloader.clearLog();
    const QString folder = target.filePath(QStringLiteral("QxImg202415"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Must be a named variable: a temporary would be gone at the end of this statement, before the
    // save starts.
    const PictureFolderLock otherSave(folder);

    click("btn5");
    finishCommand();

    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("另一个保存正在向图片文件夹 \"%1\" 写入图片，请等它结束后再保存。").arg(folder));
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
}

TEST_F(SaveWindowTest, ANoticeNamesTheCountsWhenARowWasNotSaved)
{
    // The second address's bytes are of no picture type: listed by their size, skipped by the save.
    extract({{QStringLiteral("https://img.example.com/1.jpg"), 60000},
             {QStringLiteral("https://img.example.com/2"), 60000}});
    messages.clear();

    click("btn5");
    finishCommand();

    // Two rows split into 1 saved, 0 failed and 1 skipped. When every row is saved, the notice is
    // the first line alone, as in the first test.
    EXPECT_EQ(messages.shown(), QList<MessageRequest>{MessageRequest::notice(
                                    QStringLiteral("图片下载完成！\n已保存 1 张，失败 0 张，跳过 1 张。"))});
    EXPECT_EQ(shell.openedFolders, QStringList{target.filePath(QStringLiteral("QxImg202415"))});
}
