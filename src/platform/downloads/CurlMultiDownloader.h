#pragma once

#include "platform/DownloadLimits.h"
#include "platform/Downloader.h"

#include <memory>

// Downloads over http and https with libcurl's multi interface, driven by the event loop (CurlHostLoop): start()
// only queues, the transfers advance whenever their sockets are ready, and each handle's finished() is emitted from
// the event loop. Connections to a picture host are kept alive and reused across downloads and commands.
//
// File addresses are read on a thread of the pool (LocalFileReads), regular files only, and answered like the others.
// Compressed answers are decoded as browsers decode them, and the decoded bytes count against the size limit.
// A failed transfer that may well work a moment later is tried again by its handle (DownloadLimits): the caller
// sees one finished(), with the last attempt's result. `data:` addresses are decoded here, without a transfer, and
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

    const DownloadLimits& limits() const;

private:
    class TransferQueue; // everything that needs curl.h
    std::unique_ptr<TransferQueue> m_queue;
};
