/*
 * Opens the window with fake panes, shell and message boxes and compares what it shows with the
 * expected texts, positions, headers and menus, most of them held in tables. Further tests make
 * the first pane fail during opening, and close the window with and without a preview file. The
 * fixture does not open the window by itself: a test changes the platform first where it needs to
 * and then calls openWindow(), because the panes are created during that call.
 */
#include "support/Eventually.h"
#include "window/WindowFixture.h"

#include "preview/PreviewFile.h"
#include "window/Gauge.h"
#include "window/ProgressCounter.h"

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>

namespace {

// Pairs an object name with the exact text that textOf() must return for it. The text is held as
// UTF-8 and decoded with fromUtf8() when compared.
struct InitialText
{
    const char* control;
    const char* text;
};

// Leading and trailing spaces are part of the expected texts, so trimming an entry breaks the
// comparison. The date in the last entry is a fixed text because date and locale come from the
// platform object, not from the machine's clock.
const InitialText kInitialTexts[] = {
    {"btn14", "返回首页"},
    {"lbl8", "    Input Url:  "},
    {"edt1", "https://shop.example.com/"},
    {"pnl11", "◎ 可按回车键跳转"},
    {"btn1", "① 跳转网址"},
    {"lbl7Greeting", "您好！"},
    {"lbl7SizeText", "提取到大于"},
    {"lbl7SizeUnit", "KB，"},
    {"lbl7CountText", "的图片数量为"},
    {"lbl7CountUnit", "张，"},
    {"lbl7Reminder", "请及时保存！"},
    {"edtdaxiao", "50"},
    {"lbl1", "0"},
    {"btn2", "② 解析图片"},
    {"lbl5", " 缩略图尺寸: "},
    {"edt3", "100"},
    {"lbl2", " px "},
    {"btn9", "看原尺寸"},
    {"btn10", "预览"},
    {"btn5", "③ 下载保存"},
    {"pnl10", "提示信息：输入网址 → 跳转 → 键盘PgDn 按钮 直到页面底部 → 击解析地址 → 预览 → 保存！"},
    {"pnl13", "图片预览"},
    {"lbl11", "图片列表："},
    {"btn3", "删除单图"},
    {"btn11", "预览"},
    {"lbl13", "点图片编号可排序"},
    {"lbl10", "图片回收站："},
    {"lbl6Text", "您选中了第"},
    {"lbl6Rest", "张，撤销数据！"},
    {"lbl9", "0"},
    {"btn4", "撤销"},
    {"btn12", "清空"},
    {"lbl12", "图片删除列表"},
    {"btn6", "删除"},
    {"stat1Panel0", "当前路径："},
    {"stat1Panel2", "202415"},
};

struct Placement
{
    const char* control;
    // Given as x, y, width, height and relative to the holder, not the window: {22, 19, 123, 35}
    // covers x 22 to 144 and y 19 to 53.
    QRect geometry;
};

// Places in the panel or bar that holds each control (the command panel, the list bar, the bin bar, the delete
// panel), whatever widget lays it out there.
const Placement kCommandPanel[] = {
    {"btn1", {22, 19, 123, 35}},  {"edtdaxiao", {83, 96, 39, 21}}, {"btn2", {22, 185, 123, 35}},
    {"g1", {22, 229, 123, 18}},   {"lbl5", {22, 270, 70, 22}},     {"edt3", {93, 270, 35, 22}},
    {"lbl2", {128, 270, 18, 22}}, {"btn9", {22, 305, 61, 30}},     {"btn10", {89, 305, 56, 30}},
    {"btn5", {22, 364, 123, 35}}, {"btn3", {106, 7, 80, 25}},      {"btn11", {192, 7, 80, 25}},
    {"btn4", {300, 5, 80, 25}},   {"btn12", {386, 5, 75, 25}},     {"pnl12", {432, 148, 201, 225}},
    {"lv3", {6, 30, 183, 150}},   {"btn6", {59, 186, 80, 25}},
};

// The panel or bar a control belongs to in the design.
QWidget* DesignParent(QWidget* control)
{
    // Plain layout containers are absent from these names, so a control can be moved into another
    // one without changing its expected place.
    static const QStringList holders{"pnl6", "pnl17", "pnl16", "pnl12"};
    QWidget* parent = control->parentWidget();
    // The nearest holder wins, so the controls of pnl12 are measured inside it. The walk starts at
    // the parent, which lets pnl12, itself an entry of the table, be measured in the holder around
    // it. With no holder above the control the result is null.
    while (parent && !holders.contains(parent->objectName()) && parent->objectName() != QLatin1String("pnl15"))
        parent = parent->parentWidget();
    return parent;
}

// A separator has an empty text and would appear as an empty entry, so comparing the result with a
// list also proves that the menu has no separators.
QStringList actionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts.append(action->text());
    return texts;
}

// Asks the model, not the header view, so the texts come in model order whatever the user has done
// to the columns.
QStringList headerTexts(const QTableView* view)
{
    QStringList texts;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        texts.append(view->model()->headerData(column, Qt::Horizontal).toString());
    return texts;
}

} // namespace

TEST_F(WindowTest, OpensWithEveryControlInItsInitialState)
{
    openWindow();
    // EXPECT rather than ASSERT lets one run report every wrong control, each with its name.
    for (const InitialText& expected : kInitialTexts)
        EXPECT_EQ(textOf(expected.control), QString::fromUtf8(expected.text)) << expected.control;
    // The edit tab lays its bars out once it shows.
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    for (const Placement& expected : kCommandPanel) {
        QWidget* control = find<QWidget>(expected.control);
        // mapTo() adds up the offsets of all widgets between the control and its holder, whereas
        // geometry() would give only the place in the direct parent.
        const QRect placed(control->mapTo(DesignParent(control), QPoint(0, 0)), control->size());
        EXPECT_EQ(placed, expected.geometry) << expected.control;
    }
    // Back to the tab the window opened with, which currentTab() is compared with further down.
    find<QTabWidget>("pgc1")->setCurrentIndex(0);
    // The sentence around the size box and the count starts where the design has it, the count over its blank.
    EXPECT_EQ(find<QWidget>("lbl7")->pos(), QPoint(22, 70));
    EXPECT_EQ(find<QWidget>("lbl1")->mapTo(find<QWidget>("pnl6"), QPoint(0, 0)), QPoint(97, 125));
    // Only the horizontal place is fixed here; the height of the number within its bar is left
    // open.
    EXPECT_EQ(find<QWidget>("lbl9")->mapTo(find<QWidget>("pnl16"), QPoint(0, 0)).x(), 184);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("WebPix 网页图片采集 V5.0"));
    // The path shown is the process's working directory in the platform's notation, so the
    // expected value is computed and cannot stand in the table of texts.
    EXPECT_EQ(textOf("stat1Panel1"), QDir::toNativeSeparators(QDir::currentPath()));
    EXPECT_EQ(find<QWidget>("stat1Panel0")->width(), 100);
    EXPECT_EQ(find<QWidget>("stat1Panel1")->width(), 600);
    EXPECT_EQ(find<QWidget>("stat1Panel2")->width(), 55);
    EXPECT_EQ(find<Gauge>("g1")->text(), QStringLiteral("0%"));
    auto* counter = find<ProgressCounter>("pb1");
    EXPECT_FALSE(counter->isVisible());
    EXPECT_EQ(counter->position(), 0);
    EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
    for (const char* list : {"lv1", "lv2", "lv3"})
        EXPECT_EQ(find<QTableView>(list)->model()->rowCount(), 0) << list;

    // The address box shows the default address while the browse pane loads the home page.
    EXPECT_EQ(wb1().navigations, QStringList{settings.homePage});
    EXPECT_TRUE(wb2().navigations.isEmpty());
    EXPECT_TRUE(wb3().navigations.isEmpty());
    // Holds only on a screen with room for 850 pixels: on a 1366 × 768 one the window and its
    // minimum height shrink to 768, as SmallScreenTest expects.
    EXPECT_EQ(window->size(), QSize(1366, 850));
    EXPECT_EQ(window->minimumSize(), QSize(1360, 850));
    // Typing goes into the address box at once.
    EXPECT_TRUE(find<QWidget>("edt1")->hasFocus());
}

TEST_F(WindowTest, TabsListsAndMenusAreLaidOutAsDesigned)
{
    openWindow();
    auto* tabs = find<QTabWidget>("pgc1");
    ASSERT_EQ(tabs->count(), 3);
    // The padding spaces are part of the tab's caption and differ from tab to tab.
    EXPECT_EQ(tabs->tabText(0), QStringLiteral(" 浏览页面      "));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("图片预览     "));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("图片编辑     "));

    EXPECT_EQ(headerTexts(find<QTableView>("lv1")), (QStringList{"  图片编号", "  图片地址", "大小"}));
    EXPECT_EQ(headerTexts(find<QTableView>("lv2")), (QStringList{"编号", "图片地址", "大小"}));
    EXPECT_EQ(headerTexts(find<QTableView>("lv3")), (QStringList{"编号", "图片", "大小"}));
    auto* lv1 = find<QTableView>("lv1");
    // The edit tab gets its final layout when it is shown, so the widths and the height are read
    // only after this switch.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(lv1->columnWidth(0), 80);
    EXPECT_EQ(lv1->columnWidth(1), 650);
    EXPECT_EQ(lv1->columnWidth(2), 80);
    EXPECT_EQ(lv1->verticalHeader()->defaultSectionSize(), 25);
    EXPECT_EQ(find<QTableView>("lv2")->height(), 150);

    auto* bar = find<QMenuBar>("mm1");
    EXPECT_EQ(actionTexts(bar->actions()), (QStringList{" 文件", " 下载地址", "  使用帮助"}));
    EXPECT_EQ(actionTexts(bar->actions().first()->menu()->actions()),
              (QStringList{"解析图片", "下载保存", "提取选项…", "退出关闭"}));
    // The second entry of the bar has no submenu, so it acts as a command of its own.
    EXPECT_EQ(bar->actions().at(1)->menu(), nullptr);
    // The two context menus differ in a single character, 此 here and 本 in the next one, so their
    // texts are not interchangeable.
    EXPECT_EQ(actionTexts(find<QMenu>("pm1")->actions()), QStringList{"删除此记录"});
    EXPECT_EQ(actionTexts(find<QMenu>("pm2")->actions()), QStringList{"删除本记录"});
    EXPECT_EQ(lv1->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(find<QTableView>("lv2")->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_NE(find<QTableView>("lv3")->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(WindowTest, AnErrorInTheCreateHandlerIsReportedAndTheWindowStillOpens)
{
    // Has to be replaced before openWindow(), which creates the panes through it.
    platform.createBrowserPane = [this](QWidget* parent, PaneKind) {
        auto* pane = new FakeBrowserPane(parent);
        // True only for the first pane, as the list is still empty then. Appending before this
        // line would leave no pane that refuses.
        pane->refuseNavigation = panes.isEmpty(); // the browse pane refuses the home page
        panes.append(pane);
        return pane;
    };
    openWindow();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().caption, QStringLiteral("Webpix"));
    EXPECT_EQ(messages.shown().first().icon, MessageIcon::Error);
    EXPECT_EQ(messages.shown().first().buttons, MessageButtons::Ok);
    EXPECT_TRUE(window->isVisible());
    // The date is filled in although the navigation failed, so the error does not leave the status
    // bar half set up.
    EXPECT_EQ(textOf("stat1Panel2"), QStringLiteral("202415"));
}

TEST_F(WindowTest, ExitCommandClosesLikeTheCloseButtonAndRemovesThePreviewFile)
{
    for (const char* way : {"menu", "close button"}) {
        SCOPED_TRACE(way);
        // Both rounds share one shell fake. Without this the second round would find the first
        // round's deletion as well and the comparison with a single entry would fail.
        shell.deletedFiles.clear();
        openWindow();
        // Written anew in each round because the previous close had it deleted.
        WritePreviewFile(previewFile(), {"<p>a page</p>"});
        if (QByteArray(way) == "menu")
            trigger("N12");
        else
            window->close();
        // Waits because the menu command need not have closed the window by the time trigger()
        // returns.
        EXPECT_EVENTUALLY(!window->isVisible());
        EXPECT_EQ(shell.deletedFiles, QStringList{previewFile()});
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

TEST_F(WindowTest, ClosingWithoutAPreviewFileMakesNoShellCall)
{
    openWindow();
    window->close();
    // Checked without waiting: with no command running, close() hides the window before it
    // returns.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shell.deletedFiles.isEmpty());
}
