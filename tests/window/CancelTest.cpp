/*
 * Stops running commands with Esc or by closing the window and checks what is left behind. The
 * downloads are held, so a test can let a chosen number through and stop at a known point. An
 * extraction that is stopped leaves the earlier list and gallery as they were, while a save keeps
 * the files it has already written. In both cases the hint line reports the stop and no message
 * box appears.
 */
#include "window/WindowFixture.h"

#include "lists/ImageListModel.h"
#include "support/PendingEvents.h"
#include "window/Gauge.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>

namespace {

// Ten leading bytes and 70000 of filler make 70010, which is the 68K that the rows in the save
// test show.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(70000, 'j');

QString picture(int number)
{
    return QStringLiteral("https://img.example.com/p%1.jpg").arg(number);
}

// Long commands run while the event loop goes on; Esc stops them, closing the window stops them first.
class CancelWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
    }

    // The key is sent straight to the list, so these tests do not depend on which widget has the
    // focus.
    void pressEscape() { QTest::keyClick(find<QTableView>("lv1"), Qt::Key_Escape); }

    QStringList pictureFolderEntries() const
    {
        // Hidden entries are listed too, so a leftover temporary file would make the comparison
        // fail. A folder that does not exist gives an empty list.
        return QDir(target.filePath(QStringLiteral("QxImg202415")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir target;
};

} // namespace

TEST_F(CancelWindowTest, EscStopsAnExtractionAndLeavesEverythingAsItWas)
{
    // A finished extraction gives the state to return to: two rows and a gallery, whose bytes are
    // kept for comparison.
    extract({{picture(1), 70000}, {picture(2), 70000}});
    const QByteArray gallery = previewBytes();
    messages.clear();

    downloader.hold(true);
    loadPage({{picture(3), 70000}, {picture(4), 70000}, {picture(5), 70000}, {picture(6), 70000}});
    click("btn2");
    // One of four downloads done gives 25%, and leaves three for Esc to cancel.
    ASSERT_TRUE(downloader.finishNext());
    // The gauge moves while the pictures come in and the window is busy.
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("25%"));
    EXPECT_TRUE(window->isBusy());
    // The gallery button is greyed meanwhile: its click is dropped.
    click("btn10");
    EXPECT_EQ(previewBytes(), gallery);

    pressEscape();

    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(downloader.cancelledCount(), 3);
    EXPECT_EQ(downloader.pendingCount(), 0);
    // Picture 3 had already arrived, yet it is not listed: the list changes when an extraction is
    // completed, not picture by picture.
    EXPECT_EQ(column("lv1", 1), (QStringList{picture(1), picture(2)}));
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("2"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(textOf("pnl10").contains(QStringLiteral("已取消")));
    // The click during the extraction does not come back afterwards.
    ASSERT_TRUE(RunPendingEvents());
    EXPECT_EQ(previewBytes(), gallery);
}

TEST_F(CancelWindowTest, EscStopsASaveThatKeepsWhatItSavedAndSaysHowMany)
{
    auto* images = qobject_cast<ImageListModel*>(find<QTableView>("lv1")->model());
    ASSERT_NE(images, nullptr);
    // Rows whose bytes are not kept: saving downloads them.
    images->appendRows({{QStringLiteral("第 01 张"), picture(1), QStringLiteral("68K"), false},
                        {QStringLiteral("第 02 张"), picture(2), QStringLiteral("68K"), false},
                        {QStringLiteral("第 03 张"), picture(3), QStringLiteral("68K"), false}});
    for (int number = 1; number <= 3; ++number)
        downloader.serve(picture(number), kJpeg);
    downloader.hold(true);

    click("btn5");
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("0%"));
    // The argument counts from 0 among the waiting downloads, so this finishes picture 2 while 1
    // and 3 still wait. One of three gives 33%.
    ASSERT_TRUE(downloader.finishNext(1));
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("33%"));
    pressEscape();

    EXPECT_FALSE(window->isBusy());
    // The file is called 2.jpg although it was the first to arrive, so its number follows the row
    // and not the order of arrival. The cancelled downloads leave no entry in the folder.
    EXPECT_EQ(pictureFolderEntries(), QStringList{QStringLiteral("2.jpg")});
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(shell.openedFolders.isEmpty());
    EXPECT_TRUE(textOf("pnl10").contains(QStringLiteral("已取消：已保存 1 张图片")));
}

TEST_F(CancelWindowTest, ClosingTheWindowStopsTheCommandThenCloses)
{
    downloader.hold(true);
    loadPage({{picture(1), 70000}, {picture(2), 70000}});
    click("btn2");
    ASSERT_TRUE(window->isBusy());

    window->close();
    // The first close is put off while the command is being stopped. The window then closes by
    // itself, with no second call of close().
    EXPECT_TRUE(window->isVisible()) << "the command ends first";
    finishCommand();

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(downloader.cancelledCount(), 2);
    EXPECT_TRUE(messages.shown().isEmpty());
    // No picture had been listed before, so the count is still 0.
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("0"));
}

// The finished extraction leaves a list that a stray Esc could harm; neither it nor the count of
// cancelled downloads may change.
TEST_F(CancelWindowTest, EscWithoutACommandDoesNothing)
{
    extract({{picture(1), 70000}});
    pressEscape();
    EXPECT_EQ(downloader.cancelledCount(), 0);
    EXPECT_EQ(column("lv1", 1), QStringList{picture(1)});
}
