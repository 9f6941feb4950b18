#include "platform/downloads/CurlTransfer.h"

#include "platform/downloads/CurlFailureTable.h"
#include "platform/downloads/CurlOptions.h"

#include <algorithm>
#include <utility>

namespace {

// An error page up to this size is read to its end, so that its connection serves the next request.
constexpr qint64 MostErrorPageBytes = 64 * 1024;

// A try that ran this close to the whole time a download may take counts as having used it up.
constexpr qint64 TimeMarginMs = 100;

bool isRefusal(long status)
{
    return status != 0 && (status < 200 || status > 299);
}

} // namespace

CurlTransfer::CurlTransfer(QueuedDownload origin, std::unique_ptr<PartialDownloadFile> file, qint64 maxBytes)
    : m_origin(std::move(origin)), m_file(std::move(file)), m_maxBytes(maxBytes)
{
}

CurlTransfer::~CurlTransfer() = default;

QString CurlTransfer::prepare(std::unique_ptr<EasyHandle> easy, const QByteArray& encodedAddress)
{
    m_easy = std::move(easy);
    m_easy->clearErrors();
    const CurlSession& session = *m_origin.session;
    CurlOptions options(m_easy->curl());
    options.set(CURLOPT_URL, encodedAddress.constData(), "the address");
    options.set(CURLOPT_WRITEFUNCTION, &CurlTransfer::storeReceivedBytes, "where the bytes go");
    options.set(CURLOPT_WRITEDATA, this, "where the bytes go");
    options.set(CURLOPT_USERAGENT, session.userAgent().constData(), "the User-Agent");
    options.set(CURLOPT_REFERER, m_origin.referer.isEmpty() ? nullptr : m_origin.referer.constData(), "the Referer");
    options.set(CURLOPT_HTTPHEADER, session.headers(), "the request headers");
    // Over TLS a host may offer HTTP/2: wait for the first connection to tell, then multiplex on it instead of
    // opening more. Plain http is HTTP/1.1 here, with nothing to wait for.
    options.set(CURLOPT_PIPEWAIT, encodedAddress.startsWith("https:") ? 1L : 0L, "waiting for HTTP/2");
    m_clock.start();
    return options.problem();
}

size_t CurlTransfer::storeReceivedBytes(char* data, size_t size, size_t count, void* transfer)
{
    return static_cast<CurlTransfer*>(transfer)->store(data, static_cast<qsizetype>(size * count));
}

size_t CurlTransfer::store(const char* data, qsizetype bytes)
{
    if (!m_statusChecked) {
        // The first bytes of the body: the status is final here, since curl keeps the bodies of the redirects it
        // follows to itself.
        m_statusChecked = true;
        long status = 0;
        if (!readStatus(status)) {
            m_refusal = QStringLiteral("the server's answer could not be read");
            return 0;
        }
        if (isRefusal(status))
            m_refusedStatus = status;
    }
    if (m_refusedStatus != 0) {
        // An error page is not the picture and nothing of it is kept; a long one ends the transfer.
        m_discarded += bytes;
        return m_discarded > MostErrorPageBytes ? 0 : static_cast<size_t>(bytes);
    }
    if (m_maxBytes > 0 && m_written + bytes > m_maxBytes) {
        m_tooLarge = true;
        return 0; // fewer bytes than given: curl ends the transfer
    }
    const qsizetype keep = DownloadResult::headSizeFor(m_head.isEmpty() ? QByteArrayView(data, bytes) : m_head);
    const qsizetype missing = keep - m_head.size();
    if (missing > 0)
        m_head.append(data, std::min(missing, bytes));
    if (missing > 0 && m_origin.headCheck) {
        const bool whole = m_head.size() >= keep;
        m_refusal = m_origin.headCheck(m_head, whole);
        if (!m_refusal.isEmpty())
            return 0; // nothing of it is written; curl ends the transfer and its connection
        m_headJudged = whole;
    }
    if (!m_file->write(data, bytes)) {
        m_writeFailed = true;
        return 0;
    }
    m_written += bytes;
    return static_cast<size_t>(bytes);
}

bool CurlTransfer::readStatus(long& status)
{
    status = 0;
    return curl_easy_getinfo(m_easy->curl(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
}

DownloadResult CurlTransfer::conclude(CURLcode code)
{
    m_code = code;
    if (!m_refusal.isEmpty())
        return DownloadResult::failure(m_refusal);
    if (m_refusedStatus != 0)
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(m_refusedStatus));
    if (m_tooLarge)
        return DownloadResult::failure(QStringLiteral("too large"));
    if (m_writeFailed)
        return DownloadResult::failure(m_file->error());
    if (!readStatus(m_status) && code == CURLE_OK) {
        m_refusal = QStringLiteral("the server's answer could not be read");
        return DownloadResult::failure(m_refusal);
    }
    if (code != CURLE_OK)
        return DownloadResult::failure(plainFailureReason(code, m_status, m_easy->errors()));
    // A final answer outside 2xx, such as a redirect without a target, carries no picture.
    if (isRefusal(m_status))
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(m_status));
    // A file shorter than a whole head is judged once it is complete.
    if (m_origin.headCheck && !m_headJudged) {
        m_refusal = m_origin.headCheck(m_head, true);
        if (!m_refusal.isEmpty())
            return DownloadResult::failure(m_refusal);
    }
    if (!m_file->close())
        return DownloadResult::failure(m_file->error());
    return DownloadResult::success(std::move(m_head), m_written);
}

bool CurlTransfer::failedInPassing(const DownloadLimits& limits) const
{
    if (m_tooLarge || m_writeFailed || !m_refusal.isEmpty())
        return false;
    const long answer = m_refusedStatus != 0 ? m_refusedStatus : m_code == CURLE_OK ? m_status : 0;
    const bool timeWasLeft =
        limits.totalTimeoutSeconds <= 0 || m_clock.elapsed() < limits.totalTimeoutSeconds * 1000 - TimeMarginMs;
    return isPassingFailure(m_code, answer, timeWasLeft);
}

qint64 CurlTransfer::retryAfterSeconds() const
{
    // curl reads both of the header's forms, seconds and a date, as seconds from now.
    curl_off_t retryAfter = 0;
    if (m_refusedStatus == 0 || curl_easy_getinfo(m_easy->curl(), CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK)
        return 0;
    return qint64(retryAfter);
}
