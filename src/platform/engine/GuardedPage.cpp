#include "platform/engine/GuardedPage.h"

#include "common/PrintableText.h"

#include <QWebEngineSettings>

#include <utility>

namespace {

int& programWaits()
{
    static int count = 0;
    return count;
}

constexpr qsizetype kShownTextLength = 80;

} // namespace

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent, PageDialogs dialogs)
    : QWebEnginePage(profile, parent), m_dialogs(std::move(dialogs))
{
    // The engine's own pop-up blocker: window.open() and target="_blank" work only from a user's click or key.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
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
    if (shown.size() > kShownTextLength)
        shown = shown.left(kShownTextLength - 1) + QChar(0x2026);
    // The page's text is data: its escape sequences must not reach the terminal.
    shown = PrintableText(shown);
    return QStringLiteral("the page opened %1 \"%2\"; %3").arg(kind, shown, answer);
}

bool GuardedPage::answerAtOnce(const QString& line) const
{
    if (m_dialogs.answerEveryAndReport) {
        m_dialogs.answerEveryAndReport(line);
        return true;
    }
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

QWebEnginePage* GuardedPage::createWindow(WebWindowType)
{
    // Only windows the user asked for come here (see the constructor); they open in this pane.
    return this;
}

void GuardedPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    if (!answerAtOnce(dialogLine(QStringLiteral("an alert"), message, QStringLiteral("dismissed it"))))
        QWebEnginePage::javaScriptAlert(securityOrigin, message);
}

bool GuardedPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message)
{
    if (answerAtOnce(dialogLine(QStringLiteral("a confirmation"), message, QStringLiteral("answered Cancel"))))
        return false;
    return QWebEnginePage::javaScriptConfirm(securityOrigin, message);
}

bool GuardedPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                                   QString* result)
{
    if (answerAtOnce(dialogLine(QStringLiteral("a prompt"), message, QStringLiteral("answered Cancel"))))
        return false;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, message, defaultValue, result);
}
