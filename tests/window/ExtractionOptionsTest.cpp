/*
 * Follows the extraction options through the main window: from the store at opening, through the
 * dialog, to the hint line, the downloader's pace and the pictures listed. The store and the
 * dialog are replaced by functions that read and write members of the fixture, so a test sets
 * `stored` before open() and `answer` before triggering N16. The counters tell whether the dialog
 * was asked and whether something was stored. Where a picture did not come directly from the page,
 * the tooltip of its row is expected to name the source.
 */
#include "window/WindowFixture.h"

#include "extract/PictureRules.h"
#include "lists/ImageListModel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <optional>

namespace {

// The window whose extraction options come from, and go to, a store of the test's own, and whose options dialog
// answers as the test scripts it.
class ExtractionOptionsTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        // Calls the SetUp of WindowTest and passes over that of ExtractionWindowTest. Opening the
        // window is left to open(), so that a test can fill `stored` first.
        WindowTest::SetUp();
        platform.loadExtractionRules = [this] { return stored; };
        platform.storeExtractionRules = [this](const PictureRules& rules) {
            stored = rules;
            ++stores;
        };
        // Takes the place of the modal dialog: it notes which rules the window offered for editing
        // and returns at once with the scripted answer.
        platform.askExtractionRules = [this](const PictureRules& current, QWidget*) {
            shownRules = current;
            ++asks;
            return answer;
        };
    }

    void open()
    {
        // The window comes first, since it takes the stored rules over while opening; a later
        // change of `stored` would not test the start.
        openWindow();
        wb1().setCurrentUrl(QUrl(QStringLiteral("https://shop.example.com/gallery")));
    }

    // A gallery of two thumbnails, each linked to its full-size picture, and a logo.
    void loadGallery()
    {
        loadPage({{QStringLiteral("https://img.example.com/thumb1.jpg"), 60000},
                  {QStringLiteral("https://img.example.com/thumb2.jpg"), 60000},
                  {QStringLiteral("https://img.example.com/logo.png"), 80000}});
        // The last number is the position of the thumbnail that the link belongs to: full1 goes
        // with thumb1 at 0, full2 with thumb2 at 1. The logo at 2 has no link.
        wb1().links = {PictureElement{{}, QStringLiteral("https://img.example.com/full1.jpg"), PictureVia::Link, 0},
                       PictureElement{{}, QStringLiteral("https://img.example.com/full2.jpg"), PictureVia::Link, 1}};
        downloader.serveSize(QStringLiteral("https://img.example.com/full1.jpg"), 900000);
        downloader.serveSize(QStringLiteral("https://img.example.com/full2.jpg"), 800000);
    }

    QString toolTipOfRow(int row) const
    {
        // Column 1 holds the picture's address, and the source is named in the tooltip of that
        // cell.
        auto* view = find<QTableView>("lv1");
        return view->model()->index(row, 1).data(Qt::ToolTipRole).toString();
    }

    PictureRules stored;
    int stores = 0;
    // Without a value it stands for a dialog that was cancelled.
    std::optional<PictureRules> answer;
    PictureRules shownRules;
    int asks = 0;
};

// A new object on each call, so that the tests can use it both as input and as the expected value.
PictureRules linksOnly()
{
    PictureRules rules;
    rules.links = LinkedPictures::Only;
    return rules;
}

} // namespace

TEST_F(ExtractionOptionsTest, ByDefaultTheWindowExtractsWhatThePageShowsAndTheHintIsTheUsualOne)
{
    open();
    loadGallery();
    click("btn2");
    finishCommand();
    // The linked full-size pictures are on offer as well, but the default rules leave them alone.
    // All three shown pictures are above the limit of 50 KB, the thumbnails with 60000 bytes, or
    // about 59 KB.
    EXPECT_EQ(column("lv1", 1), (QStringList{"https://img.example.com/thumb1.jpg", "https://img.example.com/thumb2.jpg",
                                             "https://img.example.com/logo.png"}));
    EXPECT_EQ(textOf("pnl10"),
              QStringLiteral("提示信息：输入网址 → 跳转 → 键盘PgDn 按钮 直到页面底部 → 击解析地址 → 预览 → 保存！"));
}

TEST_F(ExtractionOptionsTest, OptionsChosenInTheDialogAreStoredNamedInTheHintAndRunThroughTheExtraction)
{
    open();
    answer = linksOnly();
    trigger("N16");
    EXPECT_EQ(asks, 1);
    // The dialog has to start from the rules in force, which are the defaults here because nothing
    // was stored.
    EXPECT_EQ(shownRules, PictureRules());
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(stored, linksOnly());
    // The pace is the number of retries and then the connections per site. It is set once at
    // opening and again after the dialog, with equal values because the answer changes neither.
    EXPECT_EQ(downloader.paces(), (QList<DownloadPace>{{3, 6}, {3, 6}}));
    EXPECT_TRUE(textOf("pnl10").endsWith(QStringLiteral("　已启用：只取链接图片"))) << textOf("pnl10").toStdString();

    loadGallery();
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1),
              (QStringList{"https://img.example.com/full1.jpg", "https://img.example.com/full2.jpg"}));
    // Sizes are rounded to the nearest 1024 bytes: 900000 / 1024 is 878.9 and gives 879K, 800000 /
    // 1024 is 781.25 and gives 781K.
    EXPECT_EQ(column("lv1", 2), (QStringList{"879K", "781K"}));
    EXPECT_TRUE(toolTipOfRow(0).endsWith(QStringLiteral("来源：链接指向的图片"))) << toolTipOfRow(0).toStdString();
    EXPECT_TRUE(textOf("pnl10").endsWith(QStringLiteral("已启用：只取链接图片")));
}

TEST_F(ExtractionOptionsTest, StoredOptionsHoldFromTheStartAndTheDialogShowsThem)
{
    // Set before open(), as if an earlier session had stored them. Retries 0 and connections 1
    // then appear as the pace {0, 1}.
    stored.lazy = true;
    stored.types = {QStringLiteral("png")};
    stored.retries = 0;
    stored.connections = 1;
    open();
    EXPECT_EQ(downloader.paces(), (QList<DownloadPace>{DownloadPace{0, 1}}));
    EXPECT_TRUE(textOf("pnl10").endsWith(QStringLiteral("已启用：懒加载、类型 png、重试 0 次、每站 1 个连接")))
        << textOf("pnl10").toStdString();

    loadGallery();
    // Gives the first element, thumb1, a lazy address, which takes the place of the one it shows.
    // Being a png it passes the type filter, while thumb2 is a jpg and drops out; the logo stays
    // with its own address and so has no source in its tooltip.
    wb1().lazyAddresses.insert(0, QStringLiteral("https://img.example.com/lazy.png"));
    downloader.serveSize(QStringLiteral("https://img.example.com/lazy.png"), 70000);
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1), (QStringList{"https://img.example.com/lazy.png", "https://img.example.com/logo.png"}));
    EXPECT_TRUE(toolTipOfRow(0).endsWith(QStringLiteral("来源：懒加载地址"))) << toolTipOfRow(0).toStdString();
    EXPECT_FALSE(toolTipOfRow(1).contains(QStringLiteral("来源")));

    // The dialog is cancelled here, as the test is just after the rules it was offered.
    answer.reset();
    trigger("N16");
    EXPECT_EQ(shownRules, stored);
}

TEST_F(ExtractionOptionsTest, ACancelledDialogChangesAndStoresNothing)
{
    stored = linksOnly();
    open();
    answer.reset();
    trigger("N16");
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(stores, 0);
    // The hint still names the stored option, so the cancelled dialog has not put the defaults in
    // force.
    EXPECT_TRUE(textOf("pnl10").endsWith(QStringLiteral("已启用：只取链接图片")));
}

TEST_F(ExtractionOptionsTest, TheOptionsCannotBeOpenedWhileACommandRuns)
{
    open();
    loadGallery();
    downloader.hold(true);
    click("btn2");
    ASSERT_TRUE(window->isBusy());
    EXPECT_FALSE(find<QAction>("N16")->isEnabled());
    // Triggered although it is greyed. The number of asks is checked after the command has ended,
    // so a dialog that was merely put off would be noticed too.
    trigger("N16");
    downloader.hold(false);
    downloader.finishAll();
    finishCommand();
    EXPECT_EQ(asks, 0);
    EXPECT_TRUE(find<QAction>("N16")->isEnabled());
}

// An address pattern that backtracks without end: the addresses whose search the regular-expression engine gives up
// are left out and the count box names the pattern; given up in the first addresses already, the extraction ends in
// an error box that names it, before anything is downloaded.
TEST_F(ExtractionOptionsTest, AnAddressPatternThatCannotBeSearchedIsNamed)
{
    // Forty letters a that no b follows: (a+)+ can divide such a run in 2^39 ways, and the search
    // tries them until the engine reaches its match limit.
    const QString runaway = QStringLiteral("https://img.example.com/") + QString(40, QLatin1Char('a'));
    stored.addresses.exclude = QRegularExpression(QStringLiteral("(a+)+b|logo"));
    open();
    // The runaway address stands between two ordinary ones, so the extraction has to go on after
    // the failure. Two pictures are listed and the message counts one address.
    loadPage({{QStringLiteral("https://img.example.com/one.jpg"), 60000},
              {runaway + QStringLiteral("!.jpg"), 60000},
              {QStringLiteral("https://img.example.com/two.jpg"), 70000}});
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1), (QStringList{"https://img.example.com/one.jpg", "https://img.example.com/two.jpg"}));
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_TRUE(messages.texts().last().endsWith(QStringLiteral(
        "\n提取选项“地址不得包含”的表达式 (a+)+b|logo 无法在 1 个地址上完成匹配（超出正则表达式的匹配上限），"
        "这些图片已略过。")))
        << messages.texts().last().toStdString();

    messages.clear();
    // Forgets the requests of the first extraction, so that the empty list below speaks for the
    // second alone.
    downloader.clearLog();
    // Now the first three addresses all run into the limit. The extraction gives up there,
    // although the fourth could have been searched.
    loadPage({{runaway + QStringLiteral("!1.jpg"), 60000},
              {runaway + QStringLiteral("!2.jpg"), 60000},
              {runaway + QStringLiteral("!3.jpg"), 60000},
              {QStringLiteral("https://img.example.com/three.jpg"), 60000}});
    click("btn2");
    // There is no finishCommand before this: the command has already ended when the click returns.
    // The list still holds the result of the first extraction.
    EXPECT_FALSE(window->isBusy());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(
        QStringLiteral("提取选项“地址不得包含”的表达式 (a+)+b|logo 无法在网页的前 3 个地址上完成匹配")))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
    EXPECT_EQ(column("lv1", 1), (QStringList{"https://img.example.com/one.jpg", "https://img.example.com/two.jpg"}));
}

TEST_F(ExtractionOptionsTest, FramesAreReadFromThePagesLoadedOnceTheOptionIsOn)
{
    open();
    loadGallery();
    // The picture is an element of its own inside a frame, so its position is -1 where a linked
    // picture names its thumbnail. The last value is the frame's address, which the tooltip shows
    // as the source.
    wb1().framePictures = {PictureElement{{},
                                          QStringLiteral("https://ads.example.com/frame.png"),
                                          PictureVia::Element,
                                          -1,
                                          QStringLiteral("https://ads.example.com/frame.html")}};
    downloader.serveSize(QStringLiteral("https://ads.example.com/frame.png"), 70000);
    PictureRules frames;
    frames.frames = true;
    answer = frames;
    trigger("N16");
    // The option reaches the browse pane as soon as the dialog is answered, but takes effect with
    // the next page load.
    EXPECT_TRUE(wb1().readsFrames);

    // The page already loaded was loaded without the frames' reading.
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1).size(), 3);

    find<QLineEdit>("edt1")->setText(QStringLiteral("https://shop.example.com/gallery"));
    // Loads the same address again, this time with the frames being read. The frame's picture then
    // follows the three of the page as row 3.
    click("btn1");
    click("btn2");
    finishCommand();
    EXPECT_EQ(column("lv1", 1).last(), QStringLiteral("https://ads.example.com/frame.png"));
    EXPECT_TRUE(toolTipOfRow(3).endsWith(QStringLiteral("来源：框架 https://ads.example.com/frame.html")))
        << toolTipOfRow(3).toStdString();
}

TEST_F(ExtractionOptionsTest, APageWhosePicturesTheOptionsAllLeaveOutSaysSoInTheHintLine)
{
    // The page has a picture but no links, so taking linked pictures alone leaves nothing to
    // download. The command ends within the click, and the hint line speaks in place of a message
    // box.
    stored = linksOnly();
    open();
    loadPage({{QStringLiteral("https://img.example.com/logo.png"), 80000}});
    click("btn2");
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(textOf("pnl10"), QStringLiteral("提取选项排除了当前页面中的全部图片，图片列表没有改变。"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(downloader.requestedAddresses().isEmpty());
}
