#pragma once

#include "platform/Downloader.h"

#include <QtGlobal>

#include <memory>

// Bounds that keep downloads from blocking a command for ever or filling the disk, and how many run at once.
struct DownloadLimits
{
    // Per download; zero switches a bound off.
    long connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 512; // slower than this for lowSpeedSeconds ends the transfer
    long lowSpeedSeconds = 30;
    long totalTimeoutSeconds = 600;    // a server that drips forever still ends
    qint64 maxBytes = qint64(1) << 30; // one download's bytes; past them it fails as "too large"
    long maxRedirects = 10;            // as curl takes it: 0 follows none, -1 any number

    // At once. Downloads beyond these wait, in the order they were started.
    int connectionsPerHost = 6; // open connections to one host, as browsers keep them; 0: no limit
    // Downloads under way over all hosts, and so open connections at most; 1 runs one download after another.
    // 0: no limit but `transfers`.
    int connections = 0;
    // Downloads under way, each with an open temporary file, when `connections` sets no lower bound. 0: 32.
    int transfers = 32;

    // A transfer that fails for a passing reason (no connection, a broken or stalled connection, a timeout, HTTP
    // 408, 429, 500, 502, 503, 504) is tried again up to `retries` times, each time from its first byte. The pause
    // before a retry doubles from retryBaseMs up to retryMaxMs, of which a random part is left out so that many
    // pictures do not come back at the same moment; a server's Retry-After replaces it, up to retryAfterMaxMs.
    int retries = 3;
    int retryBaseMs = 1000;
    int retryMaxMs = 30'000;
    int retryAfterMaxMs = 60'000;
};

// Downloads over http and https with libcurl's multi interface, driven by the event loop's socket notifiers
// and one timer: start() only queues, the transfers advance whenever their sockets are ready, and each handle's
// finished() is emitted from the event loop. One multi handle lives as long as the downloader, so connections to a
// picture host are kept alive and reused across downloads and commands; HTTP/2 multiplexes where a server offers it.
//
// File addresses are read on a thread of the pool (CopyLocalFile), regular files only, and answered like the others.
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

    const DownloadLimits& limits() const;

private:
    class Engine; // holds everything that needs curl.h
    std::unique_ptr<Engine> m_engine;
};
