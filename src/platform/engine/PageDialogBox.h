#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// What a page asks the person at the window with alert(), confirm() or prompt().
struct PageDialogQuestion
{
    enum class Kind
    {
        Alert,
        Confirm,
        Prompt,
    };
    Kind kind = Kind::Alert;
    QString origin; // who asks, as the caption names it ("127.0.0.1:8080"); empty for a local page
    QString text;
    QString defaultValue; // of a prompt
    // The page asks again and again: the box offers to block its further dialogs, as browsers do.
    bool offerBlocking = false;
};

struct PageDialogAnswer
{
    bool accepted = false; // OK; Cancel, Esc, the close button and a dialog ended by the program are not
    QString value;         // a prompt's text
    bool blockMore = false;
};

// The box of a page's dialog. It is no modal box: the window's own controls keep working while it is open (the
// page waits for its answer, as a browser's tab does), and leaving the page ends it.
class PageDialogBox final : public QDialog
{
    Q_OBJECT

public:
    PageDialogBox(const PageDialogQuestion& question, QWidget* parent);

    PageDialogAnswer answer() const;

    // Its texts, for the person and for the tests that find it.
    static QString blockingText() { return QStringLiteral("阻止此页面创建更多对话框"); }

private:
    QLineEdit* m_value = nullptr;
    QCheckBox* m_block = nullptr;
};
