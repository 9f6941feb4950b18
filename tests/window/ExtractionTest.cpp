/*
 * Checks what an extraction run does to the window: which of a page's pictures reach the list lv1,
 * and what then stands in the gallery file, the message, the count, the gauge and the tabs.
 * extract() gives the page its pictures as address, size in bytes and optional name, and runs the
 * command to its end. Tests that need a run halfway hold the downloader instead, call loadPage(),
 * click btn2 and end the downloads themselves. Window, downloader and message log live on between
 * the extractions of one test, so a log is cleared before a later run is checked against it.
 */
#include "window/WindowFixture.h"

#include "lists/ImageListModel.h"
#include "window/Gauge.h"
#include "window/ProgressCounter.h"

#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

const QString kPage = QStringLiteral("https://img.example.com/");

QString picture(int number)
{
    return kPage + QStringLiteral("p%1.jpg").arg(number);
}

// One typed minimum and a page to try it on. The minimum counts in KB, the sizes in bytes;
// keptIndexes are positions in sizes, which also number the picture addresses.
struct ThresholdCase
{
    const char* minimum;
    QList<qint64> sizes;
    QList<int> keptIndexes;
};

} // namespace

TEST_F(ExtractionWindowTest, KeepsPicturesStrictlyLargerThanTheMinimum)
{
    // 50 means 50 * 1024 = 51200 bytes, so 51200 is dropped and 51201 kept. A minimum of 0 drops
    // an empty picture, while -1 lets it in because 0 is more than -1024. $10 is read as
    // hexadecimal: 16 KB, or 16384 bytes. 2097152 KB is 2^31 bytes, one more than a signed 32-bit
    // integer holds; a limit computed in 32 bits could wrap to a negative number and keep both
    // pictures.
    const ThresholdCase cases[] = {
        {"50", {51200, 51201, 10, 200000}, {1, 3}}, {"0", {0, 1, 51200}, {1, 2}},
        {"-1", {0, 1, 51200}, {0, 1, 2}},           {"$10", {16384, 16385}, {1}},
        {"2097152", {51201, 3000000}, {}},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.minimum);
        find<QLineEdit>("edtdaxiao")->setText(QString::fromLatin1(c.minimum));
        QList<PagePicture> pictures;
        for (int index = 0; index < c.sizes.size(); ++index)
            pictures.append({picture(index), c.sizes.at(index)});
        extract(pictures);

        QStringList expected;
        for (int index : c.keptIndexes)
            expected.append(picture(index));
        EXPECT_EQ(column("lv1", 1), expected);
        EXPECT_EQ(textOf("lbl1"), QString::number(c.keptIndexes.size()));
    }
}

TEST_F(ExtractionWindowTest, FillsTheListReportsTheCountAndShowsTheGallery)
{
    // No minimum is typed here, so the 50 KB quoted in the message below applies: 61440 and
    // 1572864 bytes pass it, 1000 does not.
    extract({{picture(1), 60 * 1024}, {picture(2), 1000}, {picture(3), 1536 * 1024}});

    // Captions number the rows kept, not the pictures of the page: the page's third picture
    // becomes 第 02 张.
    EXPECT_EQ(column("lv1", 0), (QStringList{"第 01 张", "第 02 张"}));
    EXPECT_EQ(column("lv1", 1), (QStringList{picture(1), picture(3)}));
    // 61440 / 1024 gives 60K; 1572864 bytes are 1.5 * 1024 * 1024 and are shown in M with two
    // decimals.
    EXPECT_EQ(column("lv1", 2), (QStringList{"60K", "1.50M"}));
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("2"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first(),
              (MessageRequest{QStringLiteral("成功解析大于 50 KB, 的图片为 2 张！"), QStringLiteral("提示信息"),
                              MessageButtons::OkCancel, MessageIcon::None}));
    EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
    const QByteArray gallery = previewBytes();
    // Each kept picture takes one line ending in CR LF, so the number of line ends is the number
    // of pictures in the gallery.
    EXPECT_EQ(gallery.count("\r\n"), 2);
    EXPECT_TRUE(gallery.contains(QByteArray(picture(3).toLatin1() + "\" height=100/>")));
    EXPECT_TRUE(gallery.contains(" 1 \xD5\xC5 [ 60K ] ")) << gallery.constData();

    // Each picture is downloaded once; the list, the gallery and a later save all use that one measurement.
    EXPECT_EQ(downloader.requestedAddresses(), (QStringList{picture(1), picture(2), picture(3)}));
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("100%"));
    // pb1 counts the pictures probed, the one that proved too small included, and so ends at 3
    // although the list has two rows.
    EXPECT_EQ(find<ProgressCounter>("pb1")->position(), 3);
}

TEST_F(ExtractionWindowTest, TheGaugeAdvancesWhilePicturesAreProbed)
{
    QStringList seen;
    // The hook reads the gauge as a download begins, when only the finished ones count: before the
    // third of four, two are done and it shows 50%. That is why 100% is not among the values.
    downloader.beforeDownload = [&](const QString&) { seen.append(find<Gauge>("g1")->text()); };
    extract({{picture(1), 10}, {picture(2), 10}, {picture(3), 10}, {picture(4), 10}});
    EXPECT_EQ(seen, (QStringList{"0%", "25%", "50%", "75%"}));
}

TEST_F(ExtractionWindowTest, CaptionsHaveTwoDigitsWhileTheGalleryCountsPlainly)
{
    QList<PagePicture> pictures;
    // A hundred pictures reach captions of one, two and three digits. Two digits are a minimum
    // width: 9 is padded to 09, while 100 is not cut.
    for (int number = 1; number <= 100; ++number)
        pictures.append({picture(number), 100 * 1024});
    extract(pictures);
    const QStringList captions = column("lv1", 0);
    ASSERT_EQ(captions.size(), 100);
    EXPECT_EQ(captions.at(0), QStringLiteral("第 01 张"));
    EXPECT_EQ(captions.at(8), QStringLiteral("第 09 张"));
    EXPECT_EQ(captions.at(9), QStringLiteral("第 10 张"));
    EXPECT_EQ(captions.at(99), QStringLiteral("第 100 张"));
    // Splitting at the line feed puts picture n at index n - 1 and leaves the carriage return on
    // the line, so the checks look for a part of the line instead of comparing all of it.
    const QList<QByteArray> lines = previewBytes().split('\n');
    EXPECT_TRUE(lines.at(6).contains(">\xB5\xDA 7 \xD5\xC5 [ 100K ] </td>")) << lines.at(6).constData();
    EXPECT_TRUE(lines.at(99).contains(">\xB5\xDA 100 \xD5\xC5 [ 100K ] </td>"));
}

TEST_F(ExtractionWindowTest, TheSamePictureTwiceGivesTwoRowsAndTheNameIsNotPartOfTheAddress)
{
    // Rows are not merged by address, and the name given to the first picture shows up in neither
    // caption nor address.
    extract({{picture(1), 70000, QStringLiteral("logo")}, {picture(1), 70000}});
    EXPECT_EQ(column("lv1", 0), (QStringList{"第 01 张", "第 02 张"}));
    EXPECT_EQ(column("lv1", 1), (QStringList{picture(1), picture(1)}));
}

TEST_F(ExtractionWindowTest, AMinimumWithALeadingBlankIsQuotedAsTyped)
{
    // A blank before the number is accepted, unlike the trailing one in "50 " that the next test
    // expects to be refused.
    find<QLineEdit>("edtdaxiao")->setText(QStringLiteral(" 50"));
    extract({{picture(1), 10}});
    EXPECT_EQ(column("lv1", 1), QStringList());
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("0"));
    ASSERT_EQ(messages.shown().size(), 1);
    // Of the two blanks before 50, one belongs to the message and the other is the one typed: the
    // text is quoted, not the number read from it.
    EXPECT_EQ(messages.shown().first().text, QStringLiteral("成功解析大于  50 KB, 的图片为 0 张！"));
    // Every picture at or below the minimum: the gallery is written empty.
    EXPECT_TRUE(QFile::exists(previewFile()));
    EXPECT_EQ(previewBytes(), QByteArray());
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
}

TEST_F(ExtractionWindowTest, AnInvalidMinimumIsReportedBeforeAnyDownload)
{
    // A good extraction first, so that there is a row which the failing ones must leave in place.
    extract({{picture(1), 70000}});
    downloader.clearLog();
    messages.clear();
    // Letters, nothing at all, a fraction, a trailing blank, and a number beyond 32 bits are all
    // refused with the same message.
    for (const char* typed : {"abc", "", "1.5", "50 ", "99999999999"}) {
        SCOPED_TRACE(typed);
        find<QLineEdit>("edtdaxiao")->setText(QString::fromLatin1(typed));
        extract({{picture(2), 70000}});
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().first().text,
                  QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(typed)));
        EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
        // The minimum has to be read before the first probe; read later, picture 2 would already
        // have been requested here.
        EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
        EXPECT_EQ(column("lv1", 1), QStringList{picture(1)});
        messages.clear();
    }
}

TEST_F(ExtractionWindowTest, APageWithoutPicturesChangesOnlyTheTabAndTheCounter)
{
    extract({{picture(1), 70000}});
    // Counter and tab are moved off the values expected below, so that the empty page has to set
    // both itself.
    find<ProgressCounter>("pb1")->setPosition(1);
    const QByteArray gallery = previewBytes();
    messages.clear();
    wb2().navigations.clear();
    find<QTabWidget>("pgc1")->setCurrentIndex(0);

    extract({});
    EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
    EXPECT_EQ(find<ProgressCounter>("pb1")->position(), 0);
    EXPECT_EQ(column("lv1", 1), QStringList{picture(1)});
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("1"));
    // The gauge still shows the end of the earlier extraction: an empty page does not start it
    // from 0%.
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("100%"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(wb2().navigations.isEmpty());
    EXPECT_EQ(previewBytes(), gallery);
}

TEST_F(ExtractionWindowTest, APageWithoutPicturesSaysSoInTheHintLineWithoutABox)
{
    // After a stopped extraction the hint line says it stopped; a page without pictures replaces that.
    downloader.hold(true);
    // With the downloads held, btn2 leaves the command running, and Escape has something to stop.
    loadPage({{picture(1), 70000}, {picture(2), 70000}});
    click("btn2");
    QTest::keyClick(find<QTableView>("lv1"), Qt::Key_Escape);
    ASSERT_TRUE(textOf("pnl10").startsWith(QStringLiteral("已取消")));

    // The downloader is still holding, but a page without pictures requests nothing, so this run
    // ends all the same.
    extract({});
    EXPECT_EQ(textOf("pnl10"), QStringLiteral("当前页面中没有图片，图片列表没有改变。"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(window->isBusy());
}

TEST_F(ExtractionWindowTest, ADocumentThatIsNotHtmlFailsAfterShowingThePreviewTab)
{
    // The run fails on reading the document, after the tab has changed and before a picture is
    // requested.
    wb1().documentIsHtml = false;
    click("btn2");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().text, QStringLiteral("Interface not supported"));
    EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
}

TEST_F(ExtractionWindowTest, PicturesThatCannotBeDownloadedAreLeftOutAndCounted)
{
    // A size of -1 makes the download fail. The two failures take no caption number, so the page's
    // second picture becomes 第 01 张.
    extract({{picture(1), -1}, {picture(2), 70000}, {picture(3), 80000}, {picture(4), -1}});
    EXPECT_EQ(column("lv1", 0), (QStringList{"第 01 张", "第 02 张"}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"68K", "78K"}));
    ASSERT_EQ(messages.shown().size(), 1);
    // The second line of the message counts the failures; it is absent when all pictures could be
    // measured, as the single-line message of the earlier test shows.
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 2 张！\n另有 2 张图片无法下载。"));
    // The gallery captions the pictures with the sizes the list shows.
    EXPECT_TRUE(previewBytes().contains(" 1 \xD5\xC5 [ 68K ] "));
    EXPECT_TRUE(previewBytes().contains(" 2 \xD5\xC5 [ 78K ] "));
    EXPECT_FALSE(previewBytes().contains("[ \xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC ] ")); // "下载失败" in GBK
}

TEST_F(ExtractionWindowTest, LocalFilesAreReadOnlyForPagesThatAreThemselvesLocal)
{
    const PagePicture local{QStringLiteral("file:///etc/hostname"), 70000};
    // The page is not a local one yet, so the file is passed over without a request and does not
    // count as a failed download either: the count is simply 0.
    extract({local});
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("0"));

    // The same picture is accepted once the page's own address is a file address; the rule looks
    // at both.
    wb1().setCurrentUrl(QUrl::fromLocalFile(QStringLiteral("/usr/share/webpix/pages/home.html")));
    extract({local});
    EXPECT_EQ(column("lv1", 1), QStringList{local.src});
}

TEST_F(ExtractionWindowTest, TheRecycleBinAndTheDeleteListSurviveAnExtraction)
{
    extract({{picture(1), 70000}, {picture(2), 70000}});
    // Extraction leaves the preview tab in front; the lists must be showing before their rows can
    // be clicked.
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* lv1 = find<QTableView>("lv1");
    lv1->model()->setData(lv1->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    // This click does two things: it selects row 0 for the single delete by btn3, and it copies
    // the row checked just before into the delete list lv3. Checking after the click would leave
    // lv3 empty.
    QTest::mouseClick(lv1->viewport(), Qt::LeftButton, {}, lv1->visualRect(lv1->model()->index(0, 1)).center());
    messages.answerNext(true);
    click("btn3");
    ASSERT_EQ(column("lv2", 1), QStringList{picture(1)});
    ASSERT_EQ(column("lv3", 1), QStringList{picture(2)});

    extract({{picture(5), 70000}});
    EXPECT_EQ(column("lv1", 1), QStringList{picture(5)});
    EXPECT_EQ(column("lv2", 1), QStringList{picture(1)});
    EXPECT_EQ(column("lv3", 1), QStringList{picture(2)});
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("0"));
    // New rows carry no check mark.
    EXPECT_EQ(lv1->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(ExtractionWindowTest, ClosingDuringExtractionWaitsUntilItHasEnded)
{
    // The callback runs while the completion message is open, which is still inside the command.
    // The close request must be remembered there and carried out later, not dropped.
    messages.whileShown = [&](const MessageRequest&) {
        window->close();
        EXPECT_TRUE(window->isVisible());
    };
    extract({{picture(1), 70000}});
    // By the time extract() returns, the postponed close has happened and has taken the preview
    // file with it.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shell.deletedFiles, QStringList{previewFile()});
    EXPECT_FALSE(QFile::exists(previewFile()));
}

TEST_F(ExtractionWindowTest, PictureRequestsLookLikeTheBrowsePagesOwn)
{
    DownloadContext context;
    context.referer = QStringLiteral("https://shop.example.com/list");
    context.userAgent = QStringLiteral("Mozilla/5.0 test engine");
    wb1().context = context;
    extract({{picture(1), 70000}});
    EXPECT_EQ(downloader.context().referer, context.referer);
    EXPECT_EQ(downloader.context().userAgent, context.userAgent);

    downloader.clearLog();
    shell.folderToChoose = workDir.path();
    // Its bytes are kept; a picture that is not is downloaded with the context.
    auto* images = qobject_cast<ImageListModel*>(find<QTableView>("lv1")->model());
    ASSERT_NE(images, nullptr);
    // This row goes straight into the model, so no extraction has fetched its picture and saving
    // must download it. Picture 1 was fetched above and is not requested again.
    images->appendRows({{QStringLiteral("第 02 张"), picture(2), QStringLiteral("68K"), false}});
    click("btn5");
    finishCommand();
    EXPECT_EQ(downloader.requestedAddresses(), QStringList{picture(2)});
    EXPECT_EQ(downloader.context().referer, context.referer);
}

TEST_F(ExtractionWindowTest, TheOrderPicturesComeInChangesNothingOfTheResult)
{
    // The page mixes the cases that order could upset: an address used twice, one picture below
    // the minimum, one just above it with 52000 bytes, and one that fails.
    const QList<PagePicture> pictures{{picture(1), 60000}, {picture(2), 1000},  {picture(3), 90000},
                                      {picture(1), 60000}, {picture(4), 52000}, {picture(5), -1}};
    extract(pictures);
    const QStringList captions = column("lv1", 0);
    const QStringList addresses = column("lv1", 1);
    const QStringList sizes = column("lv1", 2);
    const QByteArray gallery = previewBytes();
    const QList<MessageRequest> shown = messages.shown();
    ASSERT_EQ(addresses, (QStringList{picture(1), picture(3), picture(1), picture(4)}));

    // Again, with the pictures coming back last first.
    messages.clear();
    downloader.hold(true);
    loadPage(pictures);
    click("btn2");
    // Ending the last pending download each time brings the results back in reverse. The loop
    // stops when finishNext() reports that there was none left to end.
    while (downloader.finishNext(downloader.pendingCount() - 1))
        ;
    finishCommand();

    EXPECT_EQ(column("lv1", 0), captions);
    EXPECT_EQ(column("lv1", 1), addresses);
    EXPECT_EQ(column("lv1", 2), sizes);
    EXPECT_EQ(previewBytes(), gallery);
    // Comparing whole messages covers the count of failed downloads too, not just the number kept.
    EXPECT_EQ(messages.shown(), shown);
}
