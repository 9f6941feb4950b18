#include "batch/PageSettling.h"

#include "common/AppError.h"
#include "platform/engine/PaneScripts.h"
#include "platform/engine/WebEnginePane.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// Runs in the program's own world when a document is created, before any script of the page. Elements added or
// removed anywhere, and changed picture addresses, count as change; text and style changes (clocks, animations)
// do not. The watch begins as the parser ends: what it adds is no change, and a record of every element of a long
// document would cost the engine more than the page's own work; the quiet counts from then.
const char* const kWatchScript = R"JS(
(function () {
    var watch = { changed: performance.now() };
    window.webpixDocumentChanges = watch;
    function isElement(node) {
        return node.nodeType === 1;
    }
    function observe() {
        watch.changed = performance.now();
        new MutationObserver(function (records) {
            for (var i = 0; i < records.length; ++i) {
                var record = records[i];
                if (record.type === "attributes" || Array.prototype.some.call(record.addedNodes, isElement) ||
                    Array.prototype.some.call(record.removedNodes, isElement)) {
                    watch.changed = performance.now();
                    return;
                }
            }
        }).observe(document, { childList: true, subtree: true, attributes: true,
                               attributeFilter: ["src", "srcset", "name"] });
    }
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", observe, { once: true });
    else
        observe();
})();
)JS";

// Milliseconds since the last change; -1 for a document that nothing will change: one without scripts, or one that
// is not watched.
const char* const kQuietScript = R"JS(
(function () {
    var watch = window.webpixDocumentChanges;
    if (!watch || (document.scripts.length === 0 && !document.querySelector("[onload]")))
        return -1;
    return performance.now() - watch.changed;
})()
)JS";

// Ends early when the run is being stopped.
void pause(WebEnginePane& pane, int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    QObject::connect(&pane, &WebEnginePane::waitsCutShort, &loop, &QEventLoop::quit);
    if (!pane.waitsInterrupted())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

PageSettling::PageSettling(WebEnginePane& pane, SettleLimits limits) : m_pane(pane), m_limits(limits)
{
    m_pane.view()->page()->scripts().insert(PaneScripts::atDocumentCreation(QStringLiteral("webpix-document-changes"),
                                                                            QString::fromLatin1(kWatchScript), false));
}

int PageSettling::waitUntilSettled()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < m_limits.maxMilliseconds && !m_pane.waitsInterrupted()) {
        double quiet = -1;
        try {
            quiet = m_pane.evaluate(QString::fromLatin1(kQuietScript), m_limits.answerMilliseconds).toDouble();
        } catch (const AppError&) {
            break; // a busy page is read as it is
        }
        if (quiet < 0 || quiet >= m_limits.quietMilliseconds)
            break;
        const qint64 left = m_limits.maxMilliseconds - waited.elapsed();
        pause(m_pane, int(qBound<qint64>(1, qint64(m_limits.quietMilliseconds - quiet) + 1, qMax<qint64>(left, 1))));
    }
    return int(waited.elapsed());
}
