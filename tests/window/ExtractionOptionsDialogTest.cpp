/*
 * Works the options dialog through key presses and mouse clicks, without the main window. Input
 * goes from the fields through the OK button to either an error text in the open dialog or a
 * PictureRules object read back with rules(). The opposite way, from given rules to the state of
 * the fields, is checked on a second dialog. Widgets are looked up by object name, so renaming one
 * in the dialog breaks these tests.
 */
#include "window/ExtractionOptionsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// Each test gets a new dialog filled with default rules, so what one test types is not seen by the
// next.
class ExtractionOptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog is shown without exec(), which would block the test in its own event loop.
        // Waiting until it is exposed makes sure that it can take the simulated input.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    template <typename Widget>
    Widget* find(const char* name) const
    {
        auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
        // Printing the name tells which widget is missing or has another type than the one asked
        // for; findChild gives null in both cases.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Replaces the field's text by way of key events. Unlike setText, this passes through a
    // validator or input mask if the field has one, so the test enters what a user could.
    void type(const char* field, const QString& text)
    {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // A click on the box itself: a check box stretched across its row turns over only where its box and text are.
    void tick(const char* name)
    {
        QCheckBox* box = find<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    void clickOk() { QTest::mouseClick(find<QPushButton>("ok"), Qt::LeftButton); }

    // Held by value and without a parent, so the fixture alone destroys it.
    ExtractionOptionsDialog dialog{PictureRules(), nullptr};
};

// One wrong entry: the object name of the field, what is typed into it and how the error has to
// begin.
struct BadField
{
    const char* field;
    QString text;
    QString message; // the start of what the dialog says
};

} // namespace

TEST_F(ExtractionOptionsDialogTest, ABadNumberOrPatternIsNamedInTheDialogWhichStaysOpen)
{
    // The limits are tried just outside their ranges: 11 where 10 is the most, 0 where 1 is the
    // least. For the two broken patterns the expected text stops before the position of the error,
    // so the test does not depend on what the expression engine reports there.
    const std::vector<BadField> cases{
        {"minWidth", QStringLiteral("abc"), QStringLiteral("最小宽度须为 0 或正整数（像素），现为“abc”。")},
        {"minHeight", QStringLiteral("-5"), QStringLiteral("最小高度须为 0 或正整数（像素），现为“-5”。")},
        {"match", QStringLiteral("(a+"), QStringLiteral("地址须包含：“(a+”不是有效的正则表达式：第 ")},
        {"exclude", QStringLiteral("[x"), QStringLiteral("地址不得包含：“[x”不是有效的正则表达式：第 ")},
        {"retries", QStringLiteral("11"), QStringLiteral("重试次数须为 0 到 10 的整数，现为“11”。")},
        {"connections", QStringLiteral("0"), QStringLiteral("每个网站的同时下载数须为 1 到 64 的整数，现为“0”。")},
    };
    for (const BadField& bad : cases) {
        // Puts the fields back to their defaults, so that the wrong entry of the round before is
        // gone and the message can concern just the field under test.
        QTest::mouseClick(find<QPushButton>("defaults"), Qt::LeftButton);
        type(bad.field, bad.text);
        clickOk();
        const QLabel* error = find<QLabel>("error");
        EXPECT_TRUE(error->isVisible()) << bad.field;
        EXPECT_TRUE(error->text().startsWith(bad.message)) << error->text().toStdString();
        EXPECT_TRUE(dialog.isVisible()) << bad.field;
        // Rejected is also the result a QDialog has before it is closed, so this shows that OK did
        // not accept the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << bad.field;
    }
}

TEST_F(ExtractionOptionsDialogTest, OkGivesTheRulesTheFieldsHold)
{
    // Photo pages are followed through the links only.
    EXPECT_FALSE(find<QCheckBox>("followPages")->isEnabled());
    // Index 2 stands for LinkedPictures::Only, as the expected rules below show. It has to be
    // chosen before followPages is ticked, because a disabled check box ignores the click.
    find<QComboBox>("links")->setCurrentIndex(2);
    EXPECT_TRUE(find<QCheckBox>("followPages")->isEnabled());
    tick("followPages");
    tick("lazy");
    tick("type_png");
    tick("type_webp");
    tick("unique");
    type("minWidth", QStringLiteral("600"));
    type("match", QStringLiteral("\\.png$"));
    type("retries", QStringLiteral("0"));
    type("connections", QStringLiteral("2"));
    clickOk();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Starts from the defaults and changes just what was entered above. The fields are compared
    // one by one, so a failure names the rule that went wrong.
    PictureRules expected;
    expected.links = LinkedPictures::Only;
    expected.followPages = true;
    expected.lazy = true;
    expected.types = {QStringLiteral("png"), QStringLiteral("webp")};
    expected.unique = true;
    expected.minWidth = 600;
    expected.addresses.match.setPattern(QStringLiteral("\\.png$"));
    expected.retries = 0;
    expected.connections = 2;
    const PictureRules& rules = dialog.rules();
    EXPECT_EQ(rules.links, expected.links);
    EXPECT_EQ(rules.followPages, expected.followPages);
    EXPECT_EQ(rules.lazy, expected.lazy);
    EXPECT_EQ(rules.types, expected.types);
    EXPECT_EQ(rules.unique, expected.unique);
    EXPECT_EQ(rules.minWidth, expected.minWidth);
    // minHeight was not touched and has to keep its default, as does the exclude pattern below;
    // this would catch a value read from the wrong field.
    EXPECT_EQ(rules.minHeight, 0);
    EXPECT_EQ(rules.addresses.match.pattern(), expected.addresses.match.pattern());
    EXPECT_TRUE(rules.addresses.exclude.pattern().isEmpty());
    EXPECT_EQ(rules.retries, expected.retries);
    EXPECT_EQ(rules.connections, expected.connections);
}

TEST_F(ExtractionOptionsDialogTest, TheDialogOpensOnTheRulesItIsGiven)
{
    // The values differ from the defaults, so a field that the dialog forgot to fill would be
    // noticed.
    PictureRules rules;
    rules.frames = true;
    rules.largestCandidates = true;
    rules.backgrounds = true;
    rules.links = LinkedPictures::Add;
    rules.followPages = true;
    rules.minHeight = 300;
    rules.addresses.exclude.setPattern(QStringLiteral("logo"));
    // This dialog is not shown: the state of its widgets can be read without that.
    // LinkedPictures::Add is index 1 in the links box.
    ExtractionOptionsDialog given(rules, nullptr);
    EXPECT_TRUE(given.findChild<QCheckBox*>(QStringLiteral("frames"))->isChecked());
    EXPECT_TRUE(given.findChild<QCheckBox*>(QStringLiteral("largest"))->isChecked());
    EXPECT_TRUE(given.findChild<QCheckBox*>(QStringLiteral("backgrounds"))->isChecked());
    EXPECT_EQ(given.findChild<QComboBox*>(QStringLiteral("links"))->currentIndex(), 1);
    EXPECT_TRUE(given.findChild<QCheckBox*>(QStringLiteral("followPages"))->isChecked());
    EXPECT_EQ(given.findChild<QLineEdit*>(QStringLiteral("minHeight"))->text(), QStringLiteral("300"));
    EXPECT_EQ(given.findChild<QLineEdit*>(QStringLiteral("exclude"))->text(), QStringLiteral("logo"));
}
