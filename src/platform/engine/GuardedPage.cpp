/*
 * Answers the dialogs of a page's scripts and passes its navigations and console messages through
 * the filters set on it. Each dialog first goes to answerAtOnce(), then to silenced(), and only if
 * both let it through does ask() open a box and wait in an event loop of its own. Other code runs
 * during that wait: leave(), a new load or the destructor may end the box, and the page itself may
 * be deleted. The streak and the blocking last until the next load starts, the origin being left
 * until a load finishes.
 */
#include "platform/engine/GuardedPage.h"

#include "common/PrintableText.h"

#include <QEventLoop>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace {

// One count for all pages. It is a number and no flag, so that when two waits overlap, the end of
// one leaves the other in force.
int& programWaits()
{
    static int count = 0;
    return count;
}

// "127.0.0.1:8080" for a web page; empty for a local one.
QString shownOrigin(const QUrl& origin)
{
    if (origin.scheme() != QLatin1String("http") && origin.scheme() != QLatin1String("https"))
        return {};
    // port() is -1 when the address names no port; then the host stands alone.
    return origin.port() > 0 ? origin.host() + QLatin1Char(':') + QString::number(origin.port()) : origin.host();
}

constexpr qsizetype kShownTextLength = 80;

} // namespace

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent, PageDialogs dialogs)
    : QWebEnginePage(profile, parent), m_dialogs(std::move(dialogs))
{
    // The engine's own pop-up blocker: window.open() and target="_blank" work only from a user's click or key.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::loadStarted, this, &GuardedPage::leftThePage);
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_leaving.clear(); });
}

GuardedPage::~GuardedPage()
{
    endDialog();
}

GuardedPage::ProgramWait::ProgramWait()
{
    ++programWaits();
}

GuardedPage::ProgramWait::~ProgramWait()
{
    --programWaits();
}

QString GuardedPage::dialogLine(const QString& kind, const QString& text, const QString& answer)
{
    QString shown = text.simplified();
    // The ellipsis counts towards the limit: a text of 100 characters keeps its first 79 and the
    // ellipsis makes 80.
    if (shown.size() > kShownTextLength)
        shown = shown.left(kShownTextLength - 1) + QChar(0x2026);
    // The page's text is data: its escape sequences must not reach the terminal.
    shown = PrintableText(shown);
    // All three go in by one arg() call, so a "%3" in the page's text is left as it stands;
    // chained calls would replace it.
    return QStringLiteral("the page opened %1 \"%2\"; %3").arg(kind, shown, answer);
}

bool GuardedPage::answerAtOnce(const QString& line) const
{
    if (m_dialogs.answerEveryAndReport) {
        m_dialogs.answerEveryAndReport(line);
        return true;
    }
    // During a wait the dialog is answered without its line being reported anywhere; only the
    // callback above gets it.
    return programWaits() > 0;
}

void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                           const QString& sourceId)
{
    if (m_consoleReader && m_consoleReader(message))
        return;
    // The page writes what it likes: its escape sequences must not retitle, clear or colour the terminal.
    QWebEnginePage::javaScriptConsoleMessage(level, PrintableText(message), lineNumber, PrintableText(sourceId));
}

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_navigationFilter && !m_navigationFilter(url, type, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType)
{
    // Only windows the user asked for come here (see the constructor); they open in this pane.
    return this;
}

void GuardedPage::endDialog()
{
    // reject() emits finished(), which ends the loop in ask(). m_box is not reset here: it turns
    // null when ask() deletes the box.
    if (m_box)
        m_box->reject();
}

void GuardedPage::leave()
{
    // Read from url(), so this has to be called while the page being left is still the current
    // one. Only scheme, host and port are kept, the parts silenced() compares.
    m_leaving = url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    endDialog();
}

bool GuardedPage::silenced(const QUrl& securityOrigin) const
{
    if (m_blocked)
        return true;
    return !m_leaving.isEmpty() && securityOrigin.scheme() == m_leaving.scheme() &&
           securityOrigin.host() == m_leaving.host() && securityOrigin.port() == m_leaving.port();
}

// Runs at the start of every load, so the next page begins with no streak and no blocking.
// m_leaving stays, as the old page's scripts may still ask until the load has finished.
void GuardedPage::leftThePage()
{
    endDialog();
    m_streak = 0;
    m_sinceAnswer.invalidate();
    m_blocked = false;
}

PageDialogAnswer GuardedPage::ask(PageDialogQuestion question, const QUrl& securityOrigin)
{
    // The timer is invalid until a first answer. Dialogs that each come 1000 ms after the last
    // answer count 1, 2, 3, and the third offers blocking; a pause of 3000 ms or more starts again
    // at 1.
    const bool again = m_sinceAnswer.isValid() && m_sinceAnswer.elapsed() < kAskingAgainMs;
    m_streak = again ? m_streak + 1 : 1;
    question.origin = shownOrigin(securityOrigin);
    question.offerBlocking = m_streak >= kBlockOfferedAt;
    QWebEngineView* view = QWebEngineView::forPage(this);
    // The box outlives nothing it shows: the window, or this page, may go while it waits.
    QPointer<PageDialogBox> box = new PageDialogBox(question, view ? view->window() : nullptr);
    const QPointer<GuardedPage> alive(this);
    m_box = box;
    QEventLoop loop;
    connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    // A box deleted along with its window may never emit finished(); without this connection the
    // loop would go on waiting.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    // The window's controls work on meanwhile, as a browser's do while a tab waits for a dialog's answer.
    loop.exec();
    // A box that is gone counts as Cancel: the default answer is not accepted.
    const PageDialogAnswer answer = box ? box->answer() : PageDialogAnswer{};
    delete box;
    // The page may have been deleted during the loop, so no member may be touched before this
    // check.
    if (!alive)
        return answer;
    m_sinceAnswer.start();
    if (answer.blockMore)
        m_blocked = true;
    return answer;
}

void GuardedPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    // answerAtOnce() comes first, so that a callback hears of silenced dialogs too.
    if (answerAtOnce(dialogLine(QStringLiteral("an alert"), message, QStringLiteral("dismissed it"))) ||
        silenced(securityOrigin))
        return;
    ask(PageDialogQuestion{PageDialogQuestion::Kind::Alert, {}, message, {}, false}, securityOrigin);
}

bool GuardedPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message)
{
    if (answerAtOnce(dialogLine(QStringLiteral("a confirmation"), message, QStringLiteral("answered Cancel"))) ||
        silenced(securityOrigin))
        return false;
    return ask(PageDialogQuestion{PageDialogQuestion::Kind::Confirm, {}, message, {}, false}, securityOrigin).accepted;
}

bool GuardedPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                                   QString* result)
{
    if (answerAtOnce(dialogLine(QStringLiteral("a prompt"), message, QStringLiteral("answered Cancel"))) ||
        silenced(securityOrigin))
        return false;
    const PageDialogAnswer answer =
        ask(PageDialogQuestion{PageDialogQuestion::Kind::Prompt, {}, message, defaultValue, false}, securityOrigin);
    // After Cancel, `result` is left as the caller set it.
    if (answer.accepted && result)
        *result = answer.value;
    return answer.accepted;
}
