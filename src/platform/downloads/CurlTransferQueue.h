#pragma once

#include "platform/DownloadLimits.h"
#include "platform/downloads/CurlHostLoop.h"
#include "platform/downloads/CurlTransfer.h"
#include "platform/downloads/EasyHandlePool.h"
#include "platform/downloads/LocalFileReads.h"
#include "platform/downloads/QueuedDownload.h"
#include "platform/downloads/TransferAnswer.h"

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The downloads of a CurlMultiDownloader from their start to their answer, on the transfer thread: those waiting for
// a place within the limits of connections, the tries under way, those pausing before their next try, and the
// answers still to hand on. Answers go to `answered` from the event loop of the thread that made the queue, in the
// order they are ready; the downloader puts each complete file in place just before it gives the answer.
class CurlTransferQueue final
{
public:
    using Answered = std::function<void(TransferAnswer answer)>;

    // The queue's socket notifiers and file reads report to `context`, which lives on the queue's thread.
    CurlTransferQueue(const DownloadLimits& limits, QObject& context, Answered answered);
    ~CurlTransferQueue();
    Q_DISABLE_COPY_MOVE(CurlTransferQueue)

    // Queues the download; it starts from the event loop, never from within this call.
    void start(QueuedDownload download);
    // Ends the download wherever it is: no answer follows, and its temporary file goes.
    void stop(TransferId id);
    // Applies to the downloads started from now on; those under way keep what they started with.
    void setPace(const DownloadPace& pace);

private:
    using Clock = std::chrono::steady_clock;

    // A download whose last try failed for a passing reason, waiting for its next try.
    struct BackingOff
    {
        QueuedDownload download;
        Clock::time_point due;
    };

    void acted(CURLMcode code);
    void advance();
    void collectFinished();
    void failRunning(const QString& reason);
    void startWaiting();
    void begin(QueuedDownload download);
    void fail(const QueuedDownload& download, const QString& reason);
    void retryLater(QueuedDownload download, int pauseMs);
    void retryDue();
    void armRetryTimer();
    TransferAnswer saveDataAddress(const QueuedDownload& download) const;
    void deliver();
    void stopAll();
    // Takes the handle out of the multi handle and back to the pool.
    void leaveMulti(std::unique_ptr<EasyHandle> easy);

    DownloadLimits m_limits; // the pool's and the host loop's too
    const Answered m_answered;
    EasyHandlePool m_pool;
    CurlHostLoop m_hostLoop; // after the pool: it goes first, with the connections
    LocalFileReads m_localReads;
    QTimer m_queueTimer; // starts queued downloads from the event loop, never from within start()
    QTimer m_retryTimer; // the next try of a download that failed for a passing reason
    std::deque<QueuedDownload> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>> m_running;
    std::deque<TransferAnswer> m_ready; // answers still to hand on
    std::vector<BackingOff> m_backingOff;
};
