/*
 * Checks what the preview buttons and clicks on list rows write to the preview file and which
 * browser pane then shows it. An extraction first fills the list with two pictures; a button or
 * click writes the page to the one shared file and sends a pane there: wb2() for whole-list pages,
 * wb3() for a single picture. Once a single picture has loaded, its pane is styled, or later if a
 * command is running.
 */
#include "window/WindowFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

class PreviewWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        // The sizes give both forms of the caption: 70000 bytes show as 68K, 2 * 1024 * 1024 bytes
        // as 2.00M.
        extract({{a, 70000}, {b, 2 * 1024 * 1024}});
        // Must follow the extraction, which shows a gallery of its own and leaves messages behind.
        wb2().navigations.clear();
        messages.clear();
        find<QTabWidget>("pgc1")->setCurrentIndex(2);
    }

    // Clicks the middle of column 1, in the viewport coordinates that visualRect() gives.
    void clickRow(const char* list, int row)
    {
        auto* view = find<QTableView>(list);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
    }

    const QString a = QStringLiteral("https://img.example.com/a.jpg");
    const QString b = QStringLiteral("https://img.example.com/b.png");
};

} // namespace

TEST_F(PreviewWindowTest, BothPreviewButtonsWriteTheGalleryOfTheListAndShowIt)
{
    // Comes back as the height of the pictures in the expected page.
    find<QLineEdit>("edt3")->setText(QStringLiteral("120"));
    for (const char* button : {"btn11", "btn10"}) {
        SCOPED_TRACE(button);
        // Each button is clicked with its own starting tab in front, index 2 or 0, so the change
        // to the preview tab is visible for both.
        find<QTabWidget>("pgc1")->setCurrentIndex(button == QByteArray("btn11") ? 2 : 0);
        wb2().navigations.clear();
        click(button);
        const QList<QByteArray> lines = previewBytes().split('\n');
        // Two pictures give two lines ending in \r\n; splitting at \n leaves an empty third part
        // and keeps the \r on the others.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines.at(0).endsWith("a.jpg\" height=120/></td></tr><tr><td height=\"30\" align=\"center\" "
                                         "bgcolor=\"#FFFFFF\" style=\"font-size:13px;color:#333;font-family:Microsoft "
                                         "YaHei\">\xB5\xDA 01 \xD5\xC5 [ 68K ] </td></tr></table>\r"))
            << lines.at(0).constData();
        EXPECT_TRUE(lines.at(1).contains("\xB5\xDA 02 \xD5\xC5 [ 2.00M ] "));
        EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
        EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
    }
}

TEST_F(PreviewWindowTest, FullSizeButtonShowsEveryPictureAtItsOwnSize)
{
    click("btn9");
    // The space between the address and the closing quote is part of the expected output, as the
    // comparison is byte for byte.
    EXPECT_EQ(previewBytes(), ("<img src=\"" + a.toLatin1() + " \"/>\r\n<img src=\"" + b.toLatin1() + " \"/>\r\n"));
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
    EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
}

TEST_F(PreviewWindowTest, ARowClickShowsItsPictureInTheSingleImagePaneWhichIsThenStyled)
{
    clickRow("lv1", 1);
    EXPECT_EQ(wb3().navigations, QStringList{previewFile()});
    EXPECT_EQ(previewBytes(), "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta "
                              "charset=\"GB2312\"></head><body><img src=\"" +
                                  b.toLatin1() + "\" width=\"350\"/></body></html>\r\n");
    EXPECT_EQ(currentTab(), QStringLiteral("ts3"));
    EXPECT_TRUE(wb2().navigations.isEmpty());

    // Styling waits for the end of the load, and each load is styled anew: the count goes from 1
    // to 2 with the second click.
    wb3().finishLoading();
    EXPECT_EQ(wb3().stylings, 1);
    clickRow("lv1", 0);
    wb3().finishLoading();
    EXPECT_EQ(wb3().stylings, 2);
    EXPECT_TRUE(previewBytes().contains(a.toLatin1()));
}

TEST_F(PreviewWindowTest, ABinRowClickShowsItsPictureToo)
{
    clickRow("lv1", 0);
    // The deletion asks first; the yes moves picture a into the bin, where it becomes row 0.
    messages.answerNext(true);
    click("btn3");
    // Drops the page shown by the click on the image list, leaving only the one from the bin.
    wb3().navigations.clear();
    clickRow("lv2", 0);
    EXPECT_EQ(wb3().navigations, QStringList{previewFile()});
    EXPECT_TRUE(previewBytes().contains(a.toLatin1()));
}

TEST_F(PreviewWindowTest, APreviewFileThatCannotBeCreatedIsReportedAndNothingIsShown)
{
    // The file from the extraction has to go before a folder can take its name, and that folder is
    // what makes creating the file fail.
    QFile::remove(previewFile());
    ASSERT_TRUE(QDir::current().mkdir(QStringLiteral("Preview.html")));
    find<QTabWidget>("pgc1")->setCurrentIndex(0);
    click("btn10");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown().first().text.startsWith(QStringLiteral("Cannot create file \"")));
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
    // A failed write stops the rest: no page is shown and the tab stays in front.
    EXPECT_TRUE(wb2().navigations.isEmpty());
    EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
}

TEST_F(PreviewWindowTest, AFailedStylingIsReportedAndTheWindowGoesOn)
{
    wb3().failStyling = true;
    wb3().finishLoading();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().caption, QStringLiteral("Webpix"));
    // A later preview must still work, so the error ended only the styling.
    click("btn10");
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
}

TEST_F(PreviewWindowTest, ALoadThatEndsWhileACommandRunsIsStyledWhenTheCommandHasEnded)
{
    // The callback runs while the command's message is up, which is a moment when the command has
    // not ended yet. The load finishes there and must not be styled.
    messages.whileShown = [&](const MessageRequest&) {
        wb3().finishLoading();
        EXPECT_EQ(wb3().stylings, 0);
    };
    click("btn2");
    finishCommand();
    // The postponed styling is made up for once the command is over. The 1 also proves that the
    // callback ran, as no load is finished anywhere else in this test.
    EXPECT_EQ(wb3().stylings, 1);
}
