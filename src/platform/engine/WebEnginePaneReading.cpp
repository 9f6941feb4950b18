// The batch run's reading of a document beyond its <img> elements (scripts/read-pictures.js), and the pictures of the
// page's frames.
#include "platform/engine/WebEnginePane.h"

#include "common/AppError.h"
#include "platform/engine/FrameReports.h"
#include "platform/engine/LoadingReports.h"
#include "platform/engine/PaneDownloadContext.h"
#include "platform/engine/PaneScripts.h"

#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>
#include <utility>

// Both paths throw before any frame is asked when the document itself gives no list, so frame
// pictures never come back without the document's own.
QList<PictureElement> WebEnginePane::readPictures(const PictureReading& reading)
{
    if (!reading.any())
        return documentPictures();
    if (currentUrl().isEmpty())
        throw AppError(QStringLiteral("浏览页面还没有打开网页，请先跳转网址。"));
    // The inner lambda holds its own copy of `reply`, because the script's answer comes from the
    // event loop after the call that asked has returned.
    const QVariantMap answer = waitForAnswer(
                                   [this, reading](std::function<void(const QVariant&)> reply) {
                                       askPictureMap(reading, [reply](const QVariantMap& map) { reply(map); });
                                   },
                                   AnswerTimeoutMs)
                                   .toMap();
    QList<PictureElement> pictures = takePictureAnswer(answer);
    if (reading.frames)
        appendFramePictures(pictures, reading, kFrameAnswerMs);
    return pictures;
}

// Merges the frames' lists into `pictures` in the order of readFramePictures(), and builds the
// Referers in the same pass.
WebEnginePane::FrameReading WebEnginePane::appendFramePictures(QList<PictureElement>& pictures,
                                                               const PictureReading& reading, int timeoutMs)
{
    FrameReading found;
    const QList<FrameAnswer> frames = readFramePictures(reading, timeoutMs);
    found.frames = int(frames.size());
    if (frames.isEmpty())
        return found;
    // Collected before the loop appends anything: a frame's picture counted in here would pass for
    // the document's own and get no Referer of its frame.
    QSet<QString> ownAddresses;
    for (const PictureElement& picture : std::as_const(pictures))
        ownAddresses.insert(picture.src);
    QHash<QString, FrameReferer> referers;
    for (const FrameAnswer& frame : frames) {
        if (!frame.answered) {
            found.silent.append(frame);
            continue;
        }
        ++found.answered;
        found.pictures += int(frame.pictures.size());
        const QString scheme = QUrl(frame.address).scheme();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        // Taken before the frame's first picture is appended. With 10 pictures in the list, a
        // frame's thumbnail index 2 becomes 12; a negative index means no thumbnail and stays.
        const int offset = int(pictures.size());
        for (PictureElement picture : frame.pictures) {
            if (picture.thumbnail >= 0)
                picture.thumbnail += offset;
            pictures.append(picture);
            // Only a frame with an http or https address is kept as a Referer. The first frame to
            // show an address wins, and the picture's own policy goes before that of the frame's
            // document.
            if (web && !ownAddresses.contains(picture.src) && !referers.contains(picture.src)) {
                referers.insert(picture.src, FrameReferer{frame.address, frame.pictureReferrerPolicies.value(
                                                                             picture.src, frame.referrerPolicy)});
            }
        }
    }
    setPictureFrames(referers);
    return found;
}

// Frames. A page's script cannot reach into a frame of another origin, and this Qt has no API for frames: each
// frame's document gets a script of the program's own world instead, which reads its pictures when the page's
// document (the program's world there) asks, and reports them on its console, which the program reads.
struct WebEnginePane::FrameRound
{
    // Tells a page that has no frames from one whose list has not come yet; both have `frames`
    // empty.
    bool listed = false;
    QList<std::pair<QString, QString>> frames; // path, address as the page could read it
    // Keyed by path because a frame may report before the page's list arrives, and in any order.
    QHash<QString, QVariantMap> reports;       // by path
    QEventLoop loop;

    // Called after the list and after each report, since either may come last. With "0" and "0.1"
    // listed and only "0" reported, the wait goes on; an empty list ends it at once.
    void quitWhenComplete()
    {
        if (!listed)
            return;
        for (const auto& frame : std::as_const(frames)) {
            if (!reports.contains(frame.first))
                return;
        }
        loop.quit();
    }
};

// Old scripts go first, so a second call leaves no duplicates and no script with an earlier token.
// find() returns a list of its own, so removing from the collection does not disturb the loops.
void WebEnginePane::setReadsFrames(bool reads)
{
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-frame-reading")))
        scripts.remove(script);
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-frame-referrer-policy-header")))
        scripts.remove(script);
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-eager-frames")))
        scripts.remove(script);
    // While this is null, takeFrameReport() claims no message and readFramePictures() returns an
    // empty list.
    m_frameReports.reset();
    if (!reads)
        return;
    m_frameReports = std::make_unique<FrameReports>();
    scripts.insert(PaneScripts::atDocumentCreation(QStringLiteral("webpix-frame-reading"),
                                                   PaneScripts::frameReports(m_frameReports->token()), true));
    scripts.insert(
        PaneScripts::atDocumentCreation(QStringLiteral("webpix-eager-frames"), PaneScripts::eagerFrames(), true));
    // A frame's referrer policy may come in its header, as the page's does.
    scripts.insert(PaneScripts::atDocumentCreation(QStringLiteral("webpix-frame-referrer-policy-header"),
                                                   PaneScripts::frameReferrerPolicyHeader(), true));
}

void WebEnginePane::stopAskingReferrerPolicyHeader()
{
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-referrer-policy-header")))
        scripts.remove(script);
}

void WebEnginePane::setReportsWhileLoading(const PictureReading& reading)
{
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    for (const QWebEngineScript& script : scripts.find(QStringLiteral("webpix-loading-reports")))
        scripts.remove(script);
    m_loadingReports.reset();
    // Comes after the removal, so a reading that gets no reports also ends those set up by an
    // earlier call.
    if (reading.shownCandidates)
        return;
    m_loadingReports = std::make_unique<LoadingReports>();
    scripts.insert(PaneScripts::atDocumentCreation(QStringLiteral("webpix-loading-reports"),
                                                   PaneScripts::loadingReports(m_loadingReports->token(), reading),
                                                   false));
}

// True means that the message was one of the program's own, even if its content was then dropped.
bool WebEnginePane::takeConsoleReport(const QString& message)
{
    return takeLoadingReport(message) || takeFrameReport(message);
}

bool WebEnginePane::takeLoadingReport(const QString& message)
{
    if (!m_loadingReports)
        return false;
    LoadingReports::Taken taken = m_loadingReports->take(message);
    // Drops what comes after the load has ended or from an earlier document. With navigate() at
    // 10000 ms and a slack of 50, a document started at 9950 still counts and one at 9949 does
    // not.
    if (!taken.report || !m_loading || taken.report->documentStartMs + kClockSlackMs < m_loadStartedMs ||
        taken.report->pictures.isEmpty())
        return taken.ours;
    // Done before the signal is queued, so that a listener that starts a download at once finds
    // the policies in place.
    m_downloadContext->addReferrerPolicies(taken.report->referrerPolicy, taken.report->pictureReferrerPolicies);
    // Out of the engine's report of the message: whoever listens may start downloads.
    QMetaObject::invokeMethod(
        this,
        [this, pictures = std::move(taken.report->pictures), start = taken.report->documentStartMs] {
            // Runs in a later turn of the event loop, and not at all if the pane is gone by then.
            // Another navigation may have begun meanwhile; `start` lets a listener notice.
            Q_EMIT picturesAppeared(pictures, start);
        },
        Qt::QueuedConnection);
    return true;
}

bool WebEnginePane::takeFrameReport(const QString& message)
{
    if (!m_frameReports)
        return false;
    const FrameReports::Taken taken = m_frameReports->take(message);
    // A report that comes when no round is open is dropped, yet still claimed. Within a round the
    // first report of a path stands.
    if (taken.report && m_frameRound) {
        const QString path = taken.report->value(QStringLiteral("path")).toString();
        if (!path.isEmpty() && !m_frameRound->reports.contains(path))
            m_frameRound->reports.insert(path, *taken.report);
        m_frameRound->quitWhenComplete();
    }
    return taken.ours;
}

QList<WebEnginePane::FrameAnswer> WebEnginePane::readFramePictures(const PictureReading& reading, int timeoutMs)
{
    if (!m_frameReports)
        return {};
    // The signal that cuts waits short has already been sent, so a wait begun now would run its
    // full time.
    if (m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));
    // Shared with the script's callback, which may run after the time is up and this function has
    // returned.
    auto round = std::make_shared<FrameRound>();
    m_frameRound = round;
    const QString ask = PaneScripts::askFrames(m_frameReports->beginRound(), reading);
    // Runs on return and on throw. The null check is needed because setReadsFrames() may have
    // dropped the reports while the loop ran.
    const auto endRound = qScopeGuard([this] {
        m_frameRound.reset();
        if (m_frameReports)
            m_frameReports->endRound();
    });
    // Captures the round and not the pane, so a late list touches nothing else. A script that
    // fails gives an invalid value, which reads as an empty list.
    m_view->page()->runJavaScript(ask, QWebEngineScript::ApplicationWorld, [round](const QVariant& value) {
        for (const QVariant& item : value.toList()) {
            const QVariantList fields = item.toList();
            round->frames.append({fields.value(0).toString(), fields.value(1).toString()});
        }
        round->listed = true;
        round->quitWhenComplete();
    });
    {
        const GuardedPage::ProgramWait wait;
        // The loop is the timer's context, so a timer that outlasts the round does nothing.
        QTimer::singleShot(timeoutMs, &round->loop, &QEventLoop::quit);
        connect(this, &WebEnginePane::waitsCutShort, &round->loop, &QEventLoop::quit);
        round->quitWhenComplete();
        // quit() has no effect on a loop that is not running yet, so a round already complete must
        // not enter it. Running out of time is no error: what has arrived is used.
        if (!round->listed || round->reports.size() < round->frames.size())
            round->loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_waitsInterrupted)
        throw AppError(QStringLiteral("stopped"));

    QList<FrameAnswer> answers;
    // Follows the page's list and not the order of arrival; a report whose path is not listed is
    // left out.
    for (const auto& [path, listedAddress] : std::as_const(round->frames)) {
        FrameAnswer frame;
        frame.path = path;
        frame.address = listedAddress;
        const auto report = round->reports.constFind(path);
        if (report == round->reports.cend()) {
            answers.append(frame);
            continue;
        }
        frame.answered = true;
        // The frame's own word replaces the listed address, which is empty where the page could
        // not read it.
        frame.address = report->value(QStringLiteral("address")).toString();
        frame.referrerPolicy = report->value(QStringLiteral("referrerPolicy")).toString();
        const QString error = report->value(QStringLiteral("error")).toString();
        // A frame of type "image/png" yields one picture with the frame's own address. Any other
        // error leaves the frame answered, without pictures.
        if (error == QLatin1String("nothtml") &&
            report->value(QStringLiteral("type")).toString().startsWith(QLatin1String("image/"))) {
            // A frame that shows a picture alone.
            PictureElement picture;
            picture.name = QStringLiteral("IMG");
            picture.src = frame.address;
            picture.frame = frame.address;
            frame.pictures.append(picture);
        }
        if (error.isEmpty()) {
            // Caught here so that one frame's unusable report does not cost the others theirs.
            try {
                frame.pictures = picturesFromAnswer(*report);
            } catch (const AppError&) {
                frame.pictures.clear(); // a report without pictures: the frame holds none to read
            }
            // Error handlers are run in the page's own document only: a frame's noted elements live in the frame.
            for (PictureElement& picture : frame.pictures) {
                picture.frame = frame.address;
                picture.fallback = -1;
            }
            for (const QVariant& item : report->value(QStringLiteral("pictures")).toList()) {
                const QVariantList fields = item.toList();
                const QString src = fields.value(1).toString();
                const QString policy = fields.value(2).toString();
                // For an address shown several times the first policy named counts: after "" and
                // "origin", a later "no-referrer" is ignored.
                if (!policy.isEmpty() && !frame.pictureReferrerPolicies.contains(src))
                    frame.pictureReferrerPolicies.insert(src, policy);
            }
        }
        answers.append(frame);
    }
    return answers;
}
