/*
 * Checks the ways to a new page: the go button, Enter in the address box, the home button and two
 * menu items. The browser behind wb1() records the addresses it is handed and can be told to
 * refuse them, so no page is really loaded. Each test starts on another tab than the browse tab
 * with the counter at 7, and then looks at which address was handed over, which tab is in front
 * and whether the counter was reset. Tests that try several inputs restore that start between
 * rounds.
 */
#include "window/WindowFixture.h"

#include "window/ProgressCounter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

// Holds the address box and the counter, which belong to the window; the fixture only points to
// them.
class NavigationTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openWindow();
        // Forgets whatever opening the window loaded, so that the tests can compare the whole list
        // of addresses.
        wb1().navigations.clear();
        edit = find<QLineEdit>("edt1");
        counter = find<ProgressCounter>("pb1");
        // Any value but 0 would do: it tells a reset counter from one left alone.
        counter->setPosition(7);
        showTab("ts3");
    }

    void showTab(const char* name)
    {
        find<QTabWidget>("pgc1")->setCurrentWidget(find<QWidget>(name));
    }

    QLineEdit* edit = nullptr;
    ProgressCounter* counter = nullptr;
};

// One key press and whether it should load the typed address.
struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool navigates;
};

// Return and the keypad's Enter are different key codes in Qt, so both are listed.
const KeyCase kKeys[] = {
    {"Enter", Qt::Key_Return, Qt::NoModifier, true},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
    {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, true},
    {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, true},
    {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, true},
    {"a letter", Qt::Key_A, Qt::NoModifier, false},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, false},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
};

} // namespace

TEST_F(NavigationTest, GoButtonHandsTheTypedTextUnchangedAndShowsTheBrowseTab)
{
    // Surrounding spaces, an inner space and an empty text are handed on as typed, with no
    // trimming and no refusal at this point.
    for (const char* typed : {"www.example.com", "  http://example.com/a b  ", "", "example"}) {
        SCOPED_TRACE(typed);
        wb1().navigations.clear();
        counter->setPosition(7);
        showTab("ts3");
        edit->setText(QString::fromUtf8(typed));
        click("btn1");
        EXPECT_EQ(wb1().navigations, QStringList{QString::fromUtf8(typed)});
        EXPECT_EQ(counter->position(), 0);
        EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
        EXPECT_EQ(edit->text(), QString::fromUtf8(typed));
    }
}

TEST_F(NavigationTest, OnlyEnterNavigatesWhateverTheModifiersAndTheKeyStillReachesTheBox)
{
    for (const KeyCase& keyCase : kKeys) {
        SCOPED_TRACE(keyCase.name);
        wb1().navigations.clear();
        edit->setText(QStringLiteral("www.example.org"));
        edit->setFocus();
        // Created anew in each round, so its count covers a single key press.
        QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
        QTest::keyClick(edit, keyCase.key, keyCase.modifiers);
        if (keyCase.navigates) {
            EXPECT_EQ(wb1().navigations, QStringList{QStringLiteral("www.example.org")});
            EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
        } else {
            EXPECT_TRUE(wb1().navigations.isEmpty());
        }
        if (keyCase.key == Qt::Key_Return && keyCase.modifiers == Qt::NoModifier) {
            EXPECT_EQ(returnPressed.count(), 1); // not consumed: the box handles Enter as usual
        }
        // Goes back for the next key; otherwise the browse tab would still be in front and the tab
        // check would prove nothing.
        showTab("ts3");
    }
}

TEST_F(NavigationTest, HomeShowsTheBrowseTabThenLoadsTheHomePage)
{
    click("btn14");
    EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
    EXPECT_EQ(wb1().navigations, QStringList{settings.homePage});
    // Unlike the go button, the home button leaves the counter and the typed address alone.
    EXPECT_EQ(counter->position(), 7);
    EXPECT_EQ(edit->text(), settings.defaultAddress);

    // The tab comes first: a refused home page still leaves the browse tab in front.
    showTab("ts3");
    wb1().refuseNavigation = true;
    click("btn14");
    EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
    EXPECT_EQ(messages.shown().size(), 1);
}

// Both pages go to the same browser as the others, but the tab and the counter stay untouched.
TEST_F(NavigationTest, DownloadAndHelpPagesLoadOutOfSight)
{
    showTab("ts2");
    trigger("N15");
    trigger("N6");
    EXPECT_EQ(wb1().navigations, (QStringList{settings.downloadPage, settings.helpPage}));
    EXPECT_EQ(currentTab(), QStringLiteral("ts2"));
    EXPECT_EQ(counter->position(), 7);
}

TEST_F(NavigationTest, EveryClickInTheAddressBoxSelectsItsWholeText)
{
    edit->setText(QStringLiteral("https://shop.example.com/list"));
    // The second click falls on text that is already selected, where a plain line edit would drop
    // the selection.
    for (int clickNumber = 1; clickNumber <= 2; ++clickNumber) {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
        EXPECT_EQ(edit->selectedText(), edit->text()) << "click " << clickNumber;
    }
    QTest::keyClicks(edit, QStringLiteral("new.example"));
    // Typing replaces the whole selection; had the click only set the cursor, the old address
    // would still be there.
    EXPECT_EQ(edit->text(), QStringLiteral("new.example"));
}

TEST_F(NavigationTest, ARefusedAddressShowsTheErrorAndSkipsTheLaterSteps)
{
    wb1().refuseNavigation = true;
    edit->setText(QStringLiteral("bad address"));
    click("btn1");
    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(messages.shown().size(), 1);
    const MessageRequest& error = messages.shown().first();
    EXPECT_EQ(error.caption, QStringLiteral("Webpix"));
    EXPECT_EQ(error.icon, MessageIcon::Error);
    EXPECT_EQ(error.buttons, MessageButtons::Ok);
    EXPECT_TRUE(error.text.contains(QStringLiteral("bad address")));
    // Neither the reset nor the change of tab has happened, so both come after the navigation in
    // the go button's steps.
    EXPECT_EQ(counter->position(), 7);
    EXPECT_EQ(currentTab(), QStringLiteral("ts3"));

    // The window goes on as before.
    wb1().refuseNavigation = false;
    click("btn1");
    // Exactly one entry: the refused attempt was not recorded.
    EXPECT_EQ(wb1().navigations, QStringList{QStringLiteral("bad address")});
    EXPECT_EQ(currentTab(), QStringLiteral("ts1"));
}
