#include "batch/PageScroller.h"

#include "platform/engine/WebEnginePane.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// One step: a viewport's height down, never less than a few lines on a page that reports no viewport.
const char* const kStepScript = R"JS(
(function () {
    window.scrollBy(0, Math.max(window.innerHeight || 0, 200));
    return true;
})()
)JS";

// Where the step left the page: its whole height, and whether the viewport now touches its bottom.
const char* const kMeasureScript = R"JS(
(function () {
    var root = document.scrollingElement || document.documentElement || document.body;
    if (!root)
        return [0, true];
    var bottom = (window.scrollY || 0) + (window.innerHeight || 0);
    return [root.scrollHeight, bottom + 2 >= root.scrollHeight];
})()
)JS";

} // namespace

PageScroller::PageScroller(WebEnginePane& pane, ScrollLimits limits) : m_pane(pane), m_limits(limits) {}

int PageScroller::scrollToBottom()
{
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 lastHeight = -1;
    int stable = 0;
    int steps = 0;
    while (steps < m_limits.maxSteps && elapsed.elapsed() < m_limits.maxMilliseconds && !m_pane.waitsInterrupted()) {
        m_pane.evaluate(QString::fromLatin1(kStepScript));
        ++steps;
        settle();
        const QVariantList measure = m_pane.evaluate(QString::fromLatin1(kMeasureScript)).toList();
        const qint64 height = measure.value(0).toLongLong();
        const bool atBottom = measure.value(1).toBool();
        // A page that loads more on reaching its bottom grows a moment later; only a bottom that stays put for
        // a few rounds is the real one.
        stable = (atBottom && height == lastHeight) ? stable + 1 : 0;
        if (stable >= m_limits.stableRounds)
            break;
        lastHeight = height;
    }
    return steps;
}

void PageScroller::settle()
{
    QEventLoop loop;
    QTimer::singleShot(m_limits.settleMilliseconds, &loop, &QEventLoop::quit);
    // A run that is being stopped scrolls no further.
    QObject::connect(&m_pane, &WebEnginePane::waitsCutShort, &loop, &QEventLoop::quit);
    if (!m_pane.waitsInterrupted())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}
