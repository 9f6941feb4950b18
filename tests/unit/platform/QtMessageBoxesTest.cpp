// The real message boxes on the offscreen platform, answered the ways a user answers them.
#include "platform/desktop/QtMessageBoxes.h"
#include "support/ModalDriver.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

enum class Answer
{
    ClickOk,
    ClickCancel,
    Enter,
    Escape,
    CloseButton,
};

struct BoxCase
{
    const char* name;
    MessageRequest request;
    Answer answer;
    // What show() must return: true for OK, and also for any way of closing a box that has no
    // Cancel.
    bool expectedOk;
};

// These requests are copied into the cases when the suite is instantiated at the end of the file.
// Objects in one file are initialised from top to bottom, so they have to stay above it.
const MessageRequest kNotice = MessageRequest::notice(QStringLiteral("图片下载完成！"));
const MessageRequest kQuestion = MessageRequest::question(QStringLiteral("确定要删除吗？"));
// The error box: the application's title as caption, the error's own text.
const MessageRequest kError{QStringLiteral("Stream write error"), QStringLiteral("Webpix"), MessageButtons::Ok,
                            MessageIcon::Error};

// Lets GoogleTest print a case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const BoxCase& boxCase)
{
    return out << boxCase.name;
}

// What the user saw of the box while it was open.
struct SeenBox
{
    QString title;
    int width = 0;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    QWidget* parent = nullptr;
};

// Copies what the checks need while the box is open, because the box may be gone by the time
// show() has returned.
SeenBox look(QMessageBox* box)
{
    // The values follow the order of SeenBox's fields; the empty braces are the list of buttons,
    // which the loop below fills.
    SeenBox seen{box->windowTitle(), box->width(), box->text(), box->icon(), {}, box->isModal(), box->parentWidget()};
    for (QAbstractButton* button : box->buttons()) {
        // A button can belong to the box and still be hidden, and the test is about what the user
        // could see and click.
        if (button->isVisible())
            seen.buttons.append(button->text());
    }
    return seen;
}

// The label has to match exactly, so a mnemonic mark such as "&" in it would count as a different
// text. Returns null when no button has the label.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

class QtMessageBoxesTest : public ::testing::TestWithParam<BoxCase>
{
protected:
    void SetUp() override
    {
        owner.resize(400, 300);
        owner.show();
        // The box is opened over this window, so the window has to be on screen first. A failed
        // assertion in SetUp() also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        boxes.setOwner(&owner);
    }

    // Declared before `boxes`, which is given a pointer to it: members are destroyed in reverse
    // order, so the owner outlives its user.
    QWidget owner;
    QtMessageBoxes boxes;
};

TEST_P(QtMessageBoxesTest, AnswersAsTheUserDidAndShowsTheButtonsOfItsKind)
{
    const BoxCase& boxCase = GetParam();
    SeenBox seen;
    bool acted = false;
    // Has to be set up before show(), which returns only with the user's answer; the function runs
    // while the box is open and acts as the user.
    ModalDriver::onNextModal([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A failed assertion here leaves only this function, not the test. `acted` then stays
        // false, and the check after show() ends the test.
        ASSERT_NE(box, nullptr);
        seen = look(box);
        acted = true;
        switch (boxCase.answer) {
        case Answer::ClickOk:
            QTest::mouseClick(buttonWithText(box, QStringLiteral("确定")), Qt::LeftButton);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(buttonWithText(box, QStringLiteral("取消")), Qt::LeftButton);
            break;
        case Answer::Enter:
            ModalDriver::pressKey(box, Qt::Key_Return);
            break;
        case Answer::Escape:
            ModalDriver::pressKey(box, Qt::Key_Escape);
            break;
        case Answer::CloseButton:
            ModalDriver::closeByTitleBar(box);
            break;
        }
        // Whatever the user did, the box must be gone; a box that stayed would hang the command.
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            // Ends the box's modal loop so that show() can return; the case is already marked as
            // failed, and the remaining cases still get to run.
            box->done(QDialog::Rejected);
        }
    });

    EXPECT_EQ(boxes.show(boxCase.request), boxCase.expectedOk);

    // Without this, a handler that never ran would leave `seen` at its defaults, and the checks
    // below would report misleading differences.
    ASSERT_TRUE(acted);
    EXPECT_EQ(seen.title, boxCase.request.caption);
    // Wide enough for the caption beside the title bar's icon and buttons, however short the text.
    QFont titleFont = owner.font();
    titleFont.setBold(true);
    // The height of the title bar serves as the width of one square item in it, and room for four
    // is asked for. With a 30 pixel bar and a caption of 80 pixels, the box must be at least 80 +
    // 4 * 30 = 200 pixels wide.
    const int button = owner.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &owner);
    EXPECT_GE(seen.width, QFontMetrics(titleFont).horizontalAdvance(seen.title) + 4 * button);
    EXPECT_EQ(seen.text, boxCase.request.text);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.parent, &owner);
    const QStringList buttons =
        boxCase.request.buttons == MessageButtons::OkCancel ? QStringList{"确定", "取消"} : QStringList{"确定"};
    // Compares order as well as labels: OK comes before Cancel, and a notice or an error box shows
    // no Cancel at all.
    EXPECT_EQ(seen.buttons, buttons);
    // Only the information and error kinds are expected to show an icon; a request with any other
    // kind must give a box without one.
    const QMessageBox::Icon icon = boxCase.request.icon == MessageIcon::Information ? QMessageBox::Information
                                   : boxCase.request.icon == MessageIcon::Error     ? QMessageBox::Critical
                                                                                    : QMessageBox::NoIcon;
    EXPECT_EQ(seen.icon, icon);
}

// A question counts as consent only when OK was chosen: Esc and the close button mean Cancel. A notice and the error
// box have one answer.
INSTANTIATE_TEST_SUITE_P(UserAnswers, QtMessageBoxesTest,
                         ::testing::Values(BoxCase{"NoticeClickOk", kNotice, Answer::ClickOk, true},
                                           BoxCase{"NoticeEnter", kNotice, Answer::Enter, true},
                                           BoxCase{"NoticeEscape", kNotice, Answer::Escape, true},
                                           BoxCase{"NoticeCloseButton", kNotice, Answer::CloseButton, true},
                                           BoxCase{"QuestionClickOk", kQuestion, Answer::ClickOk, true},
                                           BoxCase{"QuestionClickCancel", kQuestion, Answer::ClickCancel, false},
                                           BoxCase{"QuestionEnter", kQuestion, Answer::Enter, true},
                                           BoxCase{"QuestionEscape", kQuestion, Answer::Escape, false},
                                           BoxCase{"QuestionCloseButton", kQuestion, Answer::CloseButton, false},
                                           BoxCase{"ErrorBoxClickOk", kError, Answer::ClickOk, true},
                                           BoxCase{"ErrorBoxEscape", kError, Answer::Escape, true}),
                         [](const ::testing::TestParamInfo<BoxCase>& tested) {
                             // GoogleTest makes this part of the test's name, so the names in the
                             // table must be unique and use only letters, digits and underscores.
                             return std::string(tested.param.name);
                         });

} // namespace
