#pragma once

#include "platform/DownloadLimits.h"
#include "platform/Downloader.h"

#include <QPointer>

#include <memory>
#include <unordered_map>
#include <vector>

class CurlTransferThread;
struct TransferAnswer;

// Downloads over http and https with libcurl's multi interface, on a thread of its own with its own event loop
// (CurlTransferThread): start() only queues, the transfers advance whenever their sockets are ready however long
// this thread is busy, and each handle's finished() is emitted from this thread's event loop. Connections to a
// picture host are kept alive and reused across downloads and commands.
//
// File addresses are read on a thread of the pool (LocalFileReads), regular files only, and answered like the others.
// Compressed answers are decoded as browsers decode them, and the decoded bytes count against the size limit.
// A failed transfer that may well work a moment later is tried again by its handle (DownloadLimits): the caller
// sees one finished(), with the last attempt's result. `data:` addresses are decoded without a transfer, and
// answered from the event loop like the others.
class CurlMultiDownloader final : public Downloader
{
    Q_OBJECT

public:
    explicit CurlMultiDownloader(DownloadLimits limits = {}, QObject* parent = nullptr);
    ~CurlMultiDownloader() override;
    Q_DISABLE_COPY_MOVE(CurlMultiDownloader)

    std::shared_ptr<DownloadSession> openSession(const DownloadContext& context) override;
    Download* start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                    QObject* parent) override;

    void setPace(const DownloadPace& pace) override;

private:
    void stop(quint64 id);
    // Gives the answers the transfer thread has sent, a slice of the event loop's time at a time.
    void deliverAnswers();

    const DownloadLimits m_limits;
    std::unordered_map<quint64, QPointer<Download>> m_handles; // the downloads still to answer, by id
    quint64 m_lastId = 0;
    std::vector<TransferAnswer> m_answers; // taken from the thread, from m_nextAnswer on still to give
    size_t m_nextAnswer = 0;
    std::unique_ptr<CurlTransferThread> m_thread; // last: it goes first, and no answer comes after it
};
