/*
 * Holds back the downloads of a fake downloader so that a command stays busy while the test
 * clicks, types and looks at the window. The tests build on startHeldExtraction, which leaves the
 * window busy, and finishHeld, which lets the downloads through and waits for the end. What a test
 * does between the two must be dropped, or must work as usual where the control stays usable.
 * Checks for dropped input come after finishHeld and a run of the pending events, because input
 * that was merely queued would take effect then.
 */
#include "window/WindowFixture.h"

#include "support/PendingEvents.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace {

// These hints are compared as whole strings with the text of pnl10, so a change of wording or
// punctuation in the window has to be repeated here.
const QString kUsualHint =
    QStringLiteral("提示信息：输入网址 → 跳转 → 键盘PgDn 按钮 直到页面底部 → 击解析地址 → 预览 → 保存！");
const QString kExtractingHint = QStringLiteral("正在解析图片… 按 Esc 键停止");
const QString kSavingHint = QStringLiteral("正在保存图片… 按 Esc 键停止");

QString picture(int number)
{
    return QStringLiteral("https://img.example.com/p%1.jpg").arg(number);
}

// While a long command runs, the controls that start commands are greyed and clicks on them are dropped; the
// hint line says what runs and that Esc stops it.
class BusyWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the lines below use what it sets up. A failed ASSERT
        // in SetUp makes GoogleTest skip the test body, so no test runs without a usable folder.
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        // The scripted answer to the folder chooser; shell.chooserCalls tells the tests whether
        // the chooser was reached.
        shell.folderToChoose = target.path();
    }

    // Starts an extraction of three pictures whose downloads wait for the test.
    void startHeldExtraction()
    {
        // Holding has to be on before the click, otherwise the downloads could end by themselves
        // and the window would not stay busy.
        downloader.hold(true);
        loadPage({{picture(1), 70000}, {picture(2), 70000}, {picture(3), 70000}});
        click("btn2");
        // A fatal assertion in a helper returns from the helper alone; the test that called it
        // goes on.
        ASSERT_TRUE(window->isBusy());
    }

    void finishHeld()
    {
        // Holding is switched off before the waiting downloads are finished, so that one requested
        // as a result of them is not held in its turn and finishCommand can see the end.
        downloader.hold(false);
        downloader.finishAll();
        finishCommand();
    }

    // Each command starter: whether it can be used now.
    QStringList enabledStarters() const
    {
        // Names are added in a fixed order, buttons first and then menu actions. The tests compare
        // whole lists, so this order has to match kAllStarters.
        QStringList enabled;
        for (const char* name : {"btn1", "btn2", "btn5", "btn9", "btn10", "btn11", "btn14"}) {
            if (find<QAbstractButton>(name)->isEnabled())
                enabled.append(QLatin1String(name));
        }
        for (const char* name : {"N10", "N11", "N15", "N6"}) {
            if (find<QAction>(name)->isEnabled())
                enabled.append(QLatin1String(name));
        }
        return enabled;
    }

    // Removed with its contents when the fixture goes; GoogleTest builds a new fixture for each
    // test, so saved files do not leak from one to the next.
    QTemporaryDir target;
};

// A new starter has to be added here and in enabledStarters, at the same place in the order.
const QStringList kAllStarters =
    QStringLiteral("btn1 btn2 btn5 btn9 btn10 btn11 btn14 N10 N11 N15 N6").split(QLatin1Char(' '));

} // namespace

TEST_F(BusyWindowTest, SixClicksOnExtractGiveOneExtraction)
{
    startHeldExtraction();
    // With the click in startHeldExtraction these five make six; N10 then tries the menu as well.
    for (int more = 0; more < 5; ++more)
        QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
    trigger("N10");
    finishHeld();
    ASSERT_TRUE(RunPendingEvents()); // anything replayed would have run now

    // Three requests and a single message: a second run would show as further entries. All three
    // pictures count because 70000 bytes, about 68 KB, is above the limit of 50 KB.
    EXPECT_EQ(downloader.requestedAddresses(), (QStringList{picture(1), picture(2), picture(3)}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("成功解析大于 50 KB, 的图片为 3 张！")});
    EXPECT_FALSE(window->isBusy());
}

TEST_F(BusyWindowTest, ClicksOnTheOtherCommandsDuringAnExtractionAreDroppedNotReplayed)
{
    startHeldExtraction();
    for (const char* name : {"btn5", "btn9", "btn10", "btn11", "btn1", "btn14"})
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    for (const char* name : {"N11", "N15", "N6"})
        trigger(name);
    // The address box stays enabled during a command, so Return does reach it, unlike the clicks
    // on greyed buttons. The check of wb1 below shows that no navigation came of it.
    find<QLineEdit>("edt1")->setFocus();
    QTest::keyClick(find<QLineEdit>("edt1"), Qt::Key_Return);
    finishHeld();
    ASSERT_TRUE(RunPendingEvents());

    EXPECT_EQ(shell.chooserCalls, 0) << "no folder chooser after the extraction";
    EXPECT_EQ(wb1().navigations, QStringList{settings.homePage}) << "no navigation";
    // Only the extraction's own gallery was shown.
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(BusyWindowTest, CommandStartersAreGreyedWhileACommandRunsAndComeBackAtItsEnd)
{
    // The state before the command is checked too, so that the empty list during it can be put
    // down to the command.
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);

    startHeldExtraction();
    EXPECT_EQ(enabledStarters(), QStringList());
    EXPECT_EQ(textOf("pnl10"), kExtractingHint);
    // The rest of the window stays usable: tabs, the address box, the lists.
    auto* tabs = find<QTabWidget>("pgc1");
    // Index 2 is the third tab, whose page is ts3. The click goes to the middle of its rectangle,
    // as a user's would.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(currentTab(), QStringLiteral("ts3"));
    EXPECT_TRUE(find<QLineEdit>("edt1")->isEnabled());
    EXPECT_TRUE(find<QTableView>("lv1")->isEnabled());
    EXPECT_TRUE(find<QAction>("N12")->isEnabled());
    finishHeld();
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);

    // Drops the extraction's message, so that the check at the end sees what the save said and
    // nothing else.
    messages.clear();
    // finishHeld switched holding off, so it is set again before the save is started.
    downloader.hold(true);
    click("btn5");
    ASSERT_TRUE(window->isBusy());
    EXPECT_EQ(enabledStarters(), QStringList());
    EXPECT_EQ(textOf("pnl10"), kSavingHint);
    // A second click during the save; chooserCalls staying at 1 shows that it was dropped.
    QTest::mouseClick(find<QAbstractButton>("btn5"), Qt::LeftButton);
    finishHeld();
    ASSERT_TRUE(RunPendingEvents());
    EXPECT_EQ(shell.chooserCalls, 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("图片下载完成！")});
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);
}

TEST_F(BusyWindowTest, EscStillStopsTheCommandAndTheStartersComeBack)
{
    startHeldExtraction();
    // One of the three downloads is let through first, so the command is stopped halfway and not
    // at its very start.
    ASSERT_TRUE(downloader.finishNext());
    find<QLineEdit>("edt1")->setFocus();
    // Esc goes to the address box, which shows that a text field with the focus does not swallow
    // it.
    QTest::keyClick(find<QLineEdit>("edt1"), Qt::Key_Escape);

    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(enabledStarters(), kAllStarters);
    // After a stop the line tells of the stop instead of going back to the usual hint; the next
    // command replaces it.
    EXPECT_EQ(textOf("pnl10"), QStringLiteral("已取消：图片解析已停止，图片列表没有改变。"));
    // The next extraction starts from a click as usual and says so again.
    downloader.hold(false);
    click("btn2");
    EXPECT_EQ(textOf("pnl10"), kExtractingHint);
    finishCommand();
    EXPECT_EQ(textOf("pnl10"), kUsualHint);
}

// Qt takes the focus from a widget that is disabled, so greying the button loses it. The window
// has to give it back when the button is enabled again.
TEST_F(BusyWindowTest, TheButtonThatStartedTheCommandHasTheFocusAgainAtItsEnd)
{
    auto* extract = find<QAbstractButton>("btn2");
    extract->setFocus();
    startHeldExtraction();
    EXPECT_FALSE(extract->hasFocus());
    finishHeld();
    EXPECT_TRUE(extract->hasFocus());
}

// When the focused widget is disabled, Qt passes the focus to the next one in the tab order. If
// that were a text field, keys meant for the button would change a setting, for example 100 into
// 1009.
TEST_F(BusyWindowTest, ACommandStartedFromTheKeyboardLeavesNoBoxForTheNextKeysToTypeInto)
{
    // The order matters: btn5 saves the list that the extraction started by btn2 has left.
    for (const char* starter : {"btn2", "btn5"}) {
        SCOPED_TRACE(starter);
        auto* button = find<QAbstractButton>(starter);
        button->setFocus();
        downloader.hold(true);
        // The name is wrapped in a QByteArray to compare its characters; == on two char pointers
        // would compare addresses.
        if (QByteArray(starter) == "btn2")
            loadPage({{picture(1), 70000}, {picture(2), 70000}});
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(window->isBusy());

        QWidget* focus = window->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(qobject_cast<QLineEdit*>(focus), nullptr) << focus->objectName().toStdString() << " has the focus";
        // The key goes to whatever has the focus now, and the three fields must still hold their
        // starting texts.
        QTest::keyClicks(focus, QStringLiteral("9"));
        EXPECT_EQ(textOf("edt3"), QStringLiteral("100"));
        EXPECT_EQ(textOf("edtdaxiao"), QStringLiteral("50"));
        EXPECT_EQ(textOf("edt1"), settings.defaultAddress);

        finishHeld();
        EXPECT_TRUE(button->hasFocus());
    }
}

TEST_F(BusyWindowTest, ACommandStartedFromTheMenuLeavesTheFocusInTheList)
{
    auto* list = find<QTableView>("lv1");
    // The list is on the page ts3, and a widget on a hidden page cannot have the focus.
    find<QTabWidget>("pgc1")->setCurrentWidget(find<QWidget>("ts3"));
    list->setFocus();
    downloader.hold(true);
    loadPage({{picture(1), 70000}});
    trigger("N10");
    ASSERT_TRUE(window->isBusy());
    // The page is brought to the front again after the start, because the focus check needs the
    // list to be visible.
    find<QTabWidget>("pgc1")->setCurrentWidget(find<QWidget>("ts3"));
    EXPECT_TRUE(list->hasFocus());
    finishHeld();
    EXPECT_TRUE(list->hasFocus());
}
