/*
 * Keeps the newest picture list a loading page gave and falls back on it when the page goes
 * silent. watchLoad() starts a timer whose ticks run ask(), which queries the parsing state and
 * then the pictures; an accepted answer becomes m_lastReport. read() asks directly and waits in a
 * local event loop for an answer, an error, a timeout or a stop. Reported lists are matched
 * against m_loadStartMs, so watchLoad() has to come before both.
 */
#include "batch/PagePictures.h"

#include "batch/BatchProgress.h"
#include "common/AppError.h"
#include "common/PrintableText.h"

#include <QDateTime>
#include <QEventLoop>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace {

// Whether the document's HTML has been read whole, and which document answers.
const char* const kParsingStateScript = R"JS(
(function () {
    return { parsed: document.readyState !== "loading", start: performance.timeOrigin };
})()
)JS";

// The pane answers such a document with an error, so read() has to test for this before it treats
// the error as a failure.
bool IsPictureDocument(const WebEnginePane::PictureAnswer& answer)
{
    return !answer.error.isEmpty() && answer.contentType.startsWith(QLatin1String("image/")) &&
           !answer.documentAddress.isEmpty();
}

} // namespace

PagePictures::PagePictures(WebEnginePane& pane, PictureReading reading, BatchProgress& progress,
                           PictureReadBounds bounds)
    : m_pane(pane), m_reading(reading), m_progress(progress), m_bounds(bounds)
{
    m_reportTimer.setInterval(m_bounds.reportMilliseconds);
    connect(&m_reportTimer, &QTimer::timeout, this, &PagePictures::ask);
    connect(&m_pane, &WebEnginePane::picturesAppeared, this,
            [this](const QList<PictureElement>& pictures, qint64 documentStartMs) {
                // The timer doubles as the sign that a load is being watched: once it stops, late
                // additions are dropped.
                if (m_reportTimer.isActive() && documentStartMs + WebEnginePane::kClockSlackMs >= m_loadStartMs)
                    Q_EMIT appeared(pictures);
            });
    // A loaded page reports once more, and then no longer needs to: it answers reads at once.
    connect(&m_pane, &BrowserPane::documentComplete, this, [this] {
        if (!m_reportTimer.isActive())
            return;
        // The answer to this last question is still taken after the timer stops, since
        // askPicturesAfterState() does not look at the timer. If a question is already open, ask()
        // does nothing and that one's answer serves.
        ask();
        stopWatching();
    });
}

void PagePictures::watchLoad()
{
    m_lastReport.reset();
    m_lastReportAtMs = 0;
    m_lastReportWhole = false;
    // A question the earlier page left unanswered would otherwise keep ask() from ever asking the
    // new page.
    m_asking = false;
    m_loadStartMs = QDateTime::currentMSecsSinceEpoch();
    m_sinceLoad.start();
    m_reportTimer.start();
}

void PagePictures::stopWatching()
{
    m_reportTimer.stop();
}

// Tells the watched document from the one before it by its start time. A start up to kClockSlackMs
// before m_loadStartMs still passes, so small differences between the clocks do not reject the
// right document.
bool PagePictures::fromLoadingDocument(const WebEnginePane::PictureAnswer& answer) const
{
    return answer.error.isEmpty() && answer.documentStartMs + WebEnginePane::kClockSlackMs >= m_loadStartMs;
}

void PagePictures::ask()
{
    // A busy page answers late or never; asking again meanwhile would only queue more work for it.
    if (m_asking)
        return;
    m_asking = true;
    m_askedAt.start();
    // The state is asked first: a document whose HTML was read whole before its pictures were gave them all.
    m_pane.view()->page()->runJavaScript(QString::fromLatin1(kParsingStateScript), QWebEngineScript::ApplicationWorld,
                                         [self = QPointer<PagePictures>(this)](const QVariant& value) {
                                             // The answer comes later from the event loop, when
                                             // this object may be gone.
                                             if (!self)
                                                 return;
                                             const QVariantMap state = value.toMap();
                                             self->askPicturesAfterState(
                                                 state.value(QStringLiteral("parsed")).toBool(),
                                                 qint64(state.value(QStringLiteral("start")).toDouble()));
                                         });
}

void PagePictures::askPicturesAfterState(bool parsed, qint64 documentStartMs)
{
    m_pane.askPictures(m_reading, [self = QPointer<PagePictures>(this), parsed,
                                   documentStartMs](const WebEnginePane::PictureAnswer& answer) {
        if (!self)
            return;
        PagePictures* const pictures = self;
        // Cleared for failed and foreign answers too, so that the next tick can ask again.
        pictures->m_asking = false;
        // Before the page's document comes, the pane holds an empty one of its own.
        if (pictures->fromLoadingDocument(answer) && answer.documentAddress != QLatin1String("about:blank")) {
            pictures->m_lastReport = answer.pictures;
            pictures->m_lastReportAtMs = pictures->m_sinceLoad.elapsed();
            // A navigation may fall between the two questions. The parsing state then describes
            // another document than the pictures do, and equal start times rule that out.
            pictures->m_lastReportWhole = parsed && documentStartMs == answer.documentStartMs;
            Q_EMIT pictures->reported(answer.pictures);
        }
    });
}

// Each attempt sends a new question and waits in the loop of the shared Answer; the first usable
// reply or error settles the call. A stop outranks an error, an error outranks a list, and
// m_lastReport is used only when none of them came.
QList<PictureElement> PagePictures::read()
{
    // One answer is enough, whichever attempt it belongs to; the state outlives this call for answers that come
    // after it gave up.
    struct Answer
    {
        std::optional<QList<PictureElement>> pictures;
        QString error;
        QEventLoop loop;
    };
    auto answer = std::make_shared<Answer>();
    // With the default bounds, 3 attempts of 4000 ms hold a silent page's read for 12 seconds. A
    // reply to the first question that arrives during the second wait ends it just as well.
    for (int attempt = 0; attempt < m_bounds.attempts && !answer->pictures && answer->error.isEmpty(); ++attempt) {
        m_pane.askPictures(m_reading,
                           [self = QPointer<PagePictures>(this), answer](const WebEnginePane::PictureAnswer& reply) {
                               if (!self || answer->pictures || !answer->error.isEmpty())
                                   return;
                               // An address that answers with a picture is a page of that one picture; any other
                               // document that is no HTML fails the read as it always did.
                               if (IsPictureDocument(reply)) {
                                   PictureElement picture;
                                   picture.name = QStringLiteral("IMG");
                                   picture.src = reply.documentAddress;
                                   answer->pictures = QList<PictureElement>{picture};
                               } else if (!reply.error.isEmpty()) {
                                   answer->error = reply.error;
                               } else if (self->fromLoadingDocument(reply)) {
                                   answer->pictures = reply.pictures;
                               } else {
                                   // A list from another document settles nothing: the loop runs
                                   // on until its timeout, and the next attempt asks again.
                                   return;
                               }
                               answer->loop.quit();
                           });
        // waitsCutShort may have fired before the connection below exists, and the loop would then
        // sit out its full time.
        if (m_pane.waitsInterrupted())
            break;
        QTimer::singleShot(m_bounds.attemptMilliseconds, &answer->loop, &QEventLoop::quit);
        QObject::connect(&m_pane, &WebEnginePane::waitsCutShort, &answer->loop, &QEventLoop::quit);
        // Timers and signals still run in here, so while the load is watched ask() can renew
        // m_lastReport during the wait.
        answer->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_pane.waitsInterrupted())
        throw AppError(QStringLiteral("stopped"));
    if (!answer->error.isEmpty())
        throw AppError(answer->error);
    if (answer->pictures) {
        // Works on a copy, as the shared Answer may still be held by callbacks of unanswered
        // attempts.
        QList<PictureElement> pictures = *answer->pictures;
        if (m_reading.frames)
            addFramePictures(pictures);
        return pictures;
    }
    if (!m_lastReport)
        throw AppError(QStringLiteral("网页没有响应，请稍后再试。"));
    // Bounds of 3 and 4000 ms give "12 seconds" here, and a report at 2340 ms reads "2.3 seconds".
    // This list is returned without the frame step, which only a direct answer goes through.
    m_progress.phase(QStringLiteral("the page did not answer within %1 seconds; taking the %2 pictures it held after "
                                    "%3 seconds of loading")
                         .arg(m_bounds.attempts * m_bounds.attemptMilliseconds / 1000)
                         .arg(m_lastReport->size())
                         .arg(double(m_lastReportAtMs) / 1000, 0, 'f', 1));
    return *m_lastReport;
}

// Leaves the list as it is for frames that stay silent and names each of them on the progress
// output, so a short result can be explained. A page without frames prints nothing.
void PagePictures::addFramePictures(QList<PictureElement>& pictures)
{
    const WebEnginePane::FrameReading found =
        m_pane.appendFramePictures(pictures, m_reading, m_bounds.frameMilliseconds);
    if (found.frames == 0)
        return;
    for (const WebEnginePane::FrameAnswer& frame : found.silent) {
        // The time is divided as a double, so 2500 ms reads "2.5" and not "2". An address comes
        // from the page and goes through PrintableText() before it is printed.
        m_progress.phase(QStringLiteral("frame %1 (%2) did not answer within %3 seconds; its pictures are left out")
                             .arg(frame.path, frame.address.isEmpty() ? QStringLiteral("of another origin")
                                                                      : PrintableText(frame.address))
                             .arg(double(m_bounds.frameMilliseconds) / 1000));
    }
    m_progress.phase(QStringLiteral("%1 of %2 frames answered with %3 pictures")
                         .arg(found.answered)
                         .arg(found.frames)
                         .arg(found.pictures));
}
