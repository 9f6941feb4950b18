#pragma once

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
// Dialogs (alert, confirm, prompt): a modal box runs an event loop of its own, so a box that opens while the program
// waits for a page would hold the waiting command until somebody answers. Such dialogs are answered at once instead:
// an alert is dismissed, a confirmation and a prompt are cancelled. That happens always for a page made to answer
// every dialog (PageDialogs, in a run without a window), and otherwise while a ProgramWait exists; at other times
// the dialog is shown as usual.
class GuardedPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit GuardedPage(QWebEngineProfile* profile, QObject* parent = nullptr, PageDialogs dialogs = {});

    // While one exists, the program waits for a page and dialogs are answered at once.
    class ProgramWait final
    {
    public:
        ProgramWait();
        ~ProgramWait();
        Q_DISABLE_COPY_MOVE(ProgramWait)
    };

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

    PageDialogs m_dialogs;
    std::function<bool(const QString& message)> m_consoleReader;
    NavigationFilter m_navigationFilter;
};
