#pragma once

#include "platform/BrowserPane.h"
#include "platform/engine/WebEnginePane.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class BatchProgress;

// How hard a read of the pictures tries before the last reported list stands in for it.
struct PictureReadBounds
{
    int attempts = 3;
    int attemptMilliseconds = 4000;
    int reportMilliseconds = 300; // how often a loading page is asked for its pictures
    int frameMilliseconds = 2000; // how long the frames of the page get to report theirs
};

// The pictures of the page a batch run loads. While the page loads, it is asked for them every few hundred
// milliseconds without waiting, so that a page whose renderer stays busy (a script that runs for long, a machine
// under load) still gives the pictures it reported last: a read that the page does not answer is tried a few times,
// and then that list stands in for it. Only answers of the document that began loading after watchLoad() count, so
// the page before it or the empty start document never stand in for the page.
class PagePictures final : public QObject
{
    Q_OBJECT

public:
    PagePictures(WebEnginePane& pane, PictureReading reading, BatchProgress& progress, PictureReadBounds bounds = {});
    Q_DISABLE_COPY_MOVE(PagePictures)

    // Call right before the pane is told to navigate; forgets the earlier page's list.
    void watchLoad();
    void stopWatching();
    // The page's document has reported its pictures at least once since watchLoad().
    bool hasReport() const { return m_lastReport.has_value(); }
    // The last report came from a document whose HTML had been read whole: it holds every picture of the page's HTML,
    // and those its scripts had added by then.
    bool hasWholeReport() const { return m_lastReport.has_value() && m_lastReportWhole; }
    // The pictures it reported last while loading (nullopt before the first report), and how long after the load
    // began they came.
    const std::optional<QList<PictureElement>>& lastReport() const { return m_lastReport; }
    double lastReportSeconds() const { return double(m_lastReportAtMs) / 1000; }
    // How long the page has left the last question unanswered; 0 when it answered them all.
    qint64 unansweredMilliseconds() const { return m_asking ? m_askedAt.elapsed() : 0; }


    // The pictures as the page holds them now, those of its frames after them when the reading asks for frames (the
    // pane must read frames, see WebEnginePane::setReadsFrames()), or, when it does not answer within the bounds, the
    // last list it reported (saying so on the progress output). Throws AppError when the page never answered.
    QList<PictureElement> read();

Q_SIGNALS:
    // The loading document reported the pictures it holds so far.
    void reported(const QList<PictureElement>& pictures);
    // The loading document's parser added these pictures (WebEnginePane::setReportsWhileLoading()).
    void appeared(const QList<PictureElement>& pictures);

private:
    void ask();
    // The second half of ask(): `parsed` tells whether the document had been read whole before the pictures were.
    void askPicturesAfterState(bool parsed, qint64 documentStartMs);
    bool fromLoadingDocument(const WebEnginePane::PictureAnswer& answer) const;
    // Appends the frames' pictures in frame order; the Referers of their downloads name their frames.
    void addFramePictures(QList<PictureElement>& pictures);

    WebEnginePane& m_pane;
    PictureReading m_reading;
    BatchProgress& m_progress;
    PictureReadBounds m_bounds;
    QTimer m_reportTimer;
    QElapsedTimer m_sinceLoad;
    QElapsedTimer m_askedAt;
    qint64 m_loadStartMs = 0; // ms since the epoch
    bool m_asking = false;
    std::optional<QList<PictureElement>> m_lastReport;
    qint64 m_lastReportAtMs = 0; // since the load began
    bool m_lastReportWhole = false;
};
