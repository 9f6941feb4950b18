#pragma once

#include "platform/engine/PageDialogBox.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEnginePage>

#include <functional>
#include <utility>

// Who answers the alerts, confirmations and prompts of a pane's pages.
struct PageDialogs
{
    // Set: the program answers every one at once and reports it here in one line, as a run without a window needs.
    // Null: the person at the window answers, except while the program waits for the page.
    std::function<void(const QString& line)> answerEveryAndReport;
};

// The page of every browser pane: it keeps a page's scripts from taking over the program.
//
// Pop-ups: a window that a page opens without the user's click is refused, as browsers' pop-up blockers do; a
// window the user asked for (a click on a link to a new window) opens in the same pane, as the program has no
// windows of its own.
//
// Dialogs (alert, confirm, prompt): a box that opened while the program waits for a page would hold the waiting
// command until somebody answers. Such dialogs are answered at once instead: an alert is dismissed, a confirmation
// and a prompt are cancelled. That happens always for a page made to answer every dialog (PageDialogs, in a run
// without a window), and otherwise while a ProgramWait exists. At other times the person answers in a box of the
// page's own (PageDialogBox), which is no modal box: the window's controls keep working meanwhile, and leaving the
// page (another address, the home page) ends it, as Cancel; the dialogs of the page left that come while the pane
// leaves it are answered at once. A command that needs the page's scripts while it asks is refused (asking()). A
// page that asks a third time within a few seconds of its last answer gets a box that offers to block its further
// dialogs; once blocked, they are answered at once until the pane leaves the page.
class GuardedPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent = nullptr, PageDialogs dialogs = {});
    ~GuardedPage() override;

    // While one exists, the program waits for a page and dialogs are answered at once.
    class ProgramWait final
    {
    public:
        ProgramWait();
        ~ProgramWait();
        Q_DISABLE_COPY_MOVE(ProgramWait)
    };

    // A dialog opens again this soon (ms) after the page's last one was answered: the page asks again and again.
    static constexpr qint64 kAskingAgainMs = 3000;
    // The dialog of such a streak that offers to block the page's further dialogs.
    static constexpr int kBlockOfferedAt = 3;

    // Ends the box the person has open, as Cancel.
    void endDialog();
    // The page waits for the person to answer its box: its scripts run no further until then.
    bool asking() const { return !m_box.isNull(); }
    // The pane is told to go elsewhere: the box ends, and the dialogs of the page's origin are answered at once until
    // a page has loaded (the page left may ask again and again until the engine has replaced it).
    void leave();

    // Sees every message the page's documents write on the console first; a message it takes (returns true for)
    // goes no further.
    void setConsoleReader(std::function<bool(const QString& message)> reader) { m_consoleReader = std::move(reader); }

    // Sees every navigation of the page and its frames, their redirect hops included, before it goes on; one it
    // returns false for does not happen. Null: every one goes on.
    using NavigationFilter = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;
    void setNavigationFilter(NavigationFilter filter) { m_navigationFilter = std::move(filter); }

    // The line reported for a dialog answered at once: its kind, its text cut to one short line, the answer given.
    static QString dialogLine(const QString& kind, const QString& text, const QString& answer);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;

private:
    // True when the dialog is to be answered at once; then `line` has been reported.
    bool answerAtOnce(const QString& line) const;
    // True when the person is not to be asked: the page's dialogs are blocked, or the pane is leaving the page.
    bool silenced(const QUrl& securityOrigin) const;
    // Shows the page's box and waits for its answer; the window goes on meanwhile.
    PageDialogAnswer ask(PageDialogQuestion question, const QUrl& securityOrigin);
    void leftThePage();

    PageDialogs m_dialogs;
    std::function<bool(const QString& message)> m_consoleReader;
    NavigationFilter m_navigationFilter;
    QPointer<PageDialogBox> m_box; // the box the person has open
    int m_streak = 0;              // dialogs that came soon after the one before
    QElapsedTimer m_sinceAnswer;   // since the last dialog was answered
    bool m_blocked = false;        // the person blocked the page's further dialogs
    QUrl m_leaving;                // the origin of the page the pane was told to leave
};
