#pragma once

#include "common/PartialDownloadFile.h"
#include "platform/downloads/CurlHostLoop.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "platform/downloads/CurlSession.h"
#include "platform/downloads/CurlTransfer.h"
#include "platform/downloads/EasyHandlePool.h"
#include "platform/downloads/LocalFileReads.h"
#include "platform/downloads/QueuedDownload.h"

#include <QPointer>
#include <QTimer>

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

// The downloads of a CurlMultiDownloader from start() to their answer: those waiting for a place within the limits
// of connections, the tries under way, those pausing before their next try, and the answers still to give. Answers
// are given from the event loop, in the order they are ready, each complete file put in place just before.
class CurlMultiDownloader::TransferQueue final
{
public:
    TransferQueue(CurlMultiDownloader& owner, DownloadLimits limits);
    ~TransferQueue();
    Q_DISABLE_COPY_MOVE(TransferQueue)

    std::shared_ptr<CurlSession> openSession(const DownloadContext& context);
    Download* start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item, QObject* parent);
    const DownloadLimits& limits() const { return m_limits; }
    void setPace(const DownloadPace& pace);

private:
    using Clock = std::chrono::steady_clock;

    // A download whose last try failed for a passing reason, waiting for its next try.
    struct BackingOff
    {
        QueuedDownload download;
        Clock::time_point due;
    };

    // An answer on its way out. A complete download's file replaces its target only just before the answer is
    // given, so that a download cancelled after it ended but before it was answered leaves its target as it was too.
    struct Ready
    {
        TransferId id;
        QPointer<Download> handle;
        DownloadResult result;
        std::unique_ptr<PartialDownloadFile> file; // closed, complete, not yet renamed over its target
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
    Ready saveDataAddress(const QueuedDownload& download) const;
    void deliver();
    void stop(TransferId id);
    void stopAll();
    // Takes the handle out of the multi handle and back to the pool.
    void leaveMulti(std::unique_ptr<EasyHandle> easy);

    CurlMultiDownloader& m_owner;
    DownloadLimits m_limits; // the pool's and the host loop's too
    EasyHandlePool m_pool;
    CurlHostLoop m_hostLoop; // after the pool: it goes first, with the connections
    LocalFileReads m_localReads;
    QTimer m_queueTimer; // starts queued downloads from the event loop, never from within start()
    QTimer m_retryTimer; // the next try of a download that failed for a passing reason
    std::deque<QueuedDownload> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<CurlTransfer>> m_running;
    std::deque<Ready> m_ready; // answers still to give
    std::vector<BackingOff> m_backingOff;
    TransferId m_lastId = 0;
};
