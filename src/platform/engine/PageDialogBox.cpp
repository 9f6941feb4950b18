/*
 * Builds the box for a page's alert, confirmation or prompt and gives the person's answer once it
 * has closed. The question decides which parts exist: the input line only for a prompt, the check
 * box only when blocking is offered. Their pointers stay null otherwise, and answer() goes by
 * that.
 */
#include "platform/engine/PageDialogBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A page may say a great deal; the box shows the start of it, so that it stays on the screen.
constexpr qsizetype kMostShownCharacters = 1000;
constexpr int kTextWidth = 420;

} // namespace

PageDialogBox::PageDialogBox(const PageDialogQuestion& question, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pageDialog"));
    setWindowTitle(question.origin.isEmpty() ? QStringLiteral("此网页显示")
                                             : question.origin + QStringLiteral(" 显示"));
    // GuardedPage::ask() reads answer() after the box has closed and deletes it itself, so closing
    // must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);

    QString text = question.text;
    // A text of 1500 characters shows its first 999 and an ellipsis.
    if (text.size() > kMostShownCharacters)
        text = text.left(kMostShownCharacters - 1) + QChar(0x2026);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("pageDialogText"));
    // The page's text is shown as it is, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(kTextWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);

    if (question.kind == PageDialogQuestion::Kind::Prompt) {
        m_value = new QLineEdit(question.defaultValue, this);
        m_value->setObjectName(QStringLiteral("pageDialogValue"));
        layout->addWidget(m_value);
    }
    if (question.offerBlocking) {
        m_block = new QCheckBox(blockingText(), this);
        m_block->setObjectName(QStringLiteral("pageDialogBlock"));
        layout->addWidget(m_block);
    }
    // An alert has no Cancel button, but Esc and the close button still reject it.
    auto* buttons = new QDialogButtonBox(question.kind == PageDialogQuestion::Kind::Alert
                                             ? QDialogButtonBox::Ok
                                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // For a prompt the person can type at once; otherwise Enter or Space presses OK.
    if (m_value)
        m_value->setFocus();
    else
        buttons->button(QDialogButtonBox::Ok)->setFocus();
}

PageDialogAnswer PageDialogBox::answer() const
{
    PageDialogAnswer answer;
    // result() is 0, the same as Rejected, until the box is accepted, so an answer read early
    // counts as Cancel.
    answer.accepted = result() == QDialog::Accepted;
    // The typed text is passed on only with OK; after Cancel the value stays empty.
    if (m_value && answer.accepted)
        answer.value = m_value->text();
    // Blocking holds however the box was closed, as the person asked for it.
    answer.blockMore = m_block && m_block->isChecked();
    return answer;
}
