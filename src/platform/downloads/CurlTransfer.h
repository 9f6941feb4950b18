#pragma once

#include "common/PartialDownloadFile.h"
#include "platform/DownloadLimits.h"
#include "platform/DownloadTypes.h"
#include "platform/downloads/EasyHandle.h"
#include "platform/downloads/QueuedDownload.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <curl/curl.h>

#include <memory>

// One try of a download on an easy handle. The bytes curl gives go into the download's temporary file, as long as
// the head check lets them and within the size limit; an answer outside 2xx is an error page, of which nothing is
// kept.
class CurlTransfer final
{
public:
    CurlTransfer(QueuedDownload origin, std::unique_ptr<PartialDownloadFile> file, qint64 maxBytes);
    ~CurlTransfer();
    Q_DISABLE_COPY_MOVE(CurlTransfer)

    // Sets this try's options on `easy`, which it keeps: the address (encoded already), where the bytes go, what the
    // request sends. Gives why curl refused one, or an empty text; the handle then goes with this object.
    QString prepare(std::unique_ptr<EasyHandle> easy, const QByteArray& encodedAddress);

    const QueuedDownload& origin() const { return m_origin; }
    QueuedDownload takeOrigin() { return std::move(m_origin); }
    CURL* curl() const { return m_easy->curl(); }
    std::unique_ptr<EasyHandle> takeEasy() { return std::move(m_easy); }
    // The temporary file, complete and closed after a conclude() that succeeded.
    std::unique_ptr<PartialDownloadFile> takeFile() { return std::move(m_file); }

    // The answer of the try, which curl ended with `code`.
    DownloadResult conclude(CURLcode code);
    // After a conclude() that failed: whether the try may well work a moment later (CurlFailureTable.h).
    bool failedInPassing(const DownloadLimits& limits) const;
    // After a conclude(): the pause the server asked for with an error answer, in seconds from now; 0 for none.
    qint64 retryAfterSeconds() const;

private:
    static size_t storeReceivedBytes(char* data, size_t size, size_t count, void* transfer);
    size_t store(const char* data, qsizetype bytes);
    // The HTTP status of the final answer (0 for none); false when curl could not tell it.
    bool readStatus(long& status);

    QueuedDownload m_origin;
    std::unique_ptr<EasyHandle> m_easy;
    std::unique_ptr<PartialDownloadFile> m_file;
    QByteArray m_head;
    qint64 m_written = 0;
    qint64 m_maxBytes = 0;
    long m_refusedStatus = 0; // a final answer outside 2xx: an error page, whose body is not kept
    qint64 m_discarded = 0;   // of the error page
    bool m_statusChecked = false;
    bool m_headJudged = false; // the head check has seen a whole head and let the transfer go on
    QString m_refusal;         // why the head check, or the answer itself, stopped the transfer
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    CURLcode m_code = CURLE_OK; // as conclude() was given it
    long m_status = 0;          // of the final answer, read by conclude()
    QElapsedTimer m_clock;      // since the try began
};
