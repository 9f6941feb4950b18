#include "platform/CurlDownloader.h"
#include "platform/DownloadRequest.h"
#include "platform/PartialDownloadFile.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>
#include <utility>

static_assert(CURL_ERROR_SIZE <= 256, "the error buffer in CurlDownloader is too small");

namespace {

// Often enough for smooth repainting, rarely enough that a fast local transfer does not notice.
constexpr qint64 ResponsiveIntervalMs = 30;

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct CurlDownloader::Callbacks
{
    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        const size_t bytes = size * count;
        auto* downloader = static_cast<CurlDownloader*>(self);
        const qsizetype missing = DownloadResult::headSize - downloader->m_head.size();
        if (missing > 0)
            downloader->m_head.append(data, std::min<qsizetype>(missing, static_cast<qsizetype>(bytes)));
        downloader->m_written += static_cast<qint64>(bytes);
        // Returning fewer bytes than given makes curl end the transfer with a write error.
        return downloader->m_file->write(data, static_cast<qsizetype>(bytes)) ? bytes : 0;
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurlDownloader*>(self)->keepResponsiveIfDue() ? 0 : 1;
    }
};

CurlDownloader::CurlDownloader(std::function<void()> keepResponsive, CurlLimits limits)
    : m_keepResponsive(std::move(keepResponsive)), m_limits(limits)
{
    initialiseCurlOnce();
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
        return;

    CURL* curl = easy(m_curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer.data());
    // Timeout signals would hit the whole program; the threaded resolver keeps its timeouts without them.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A web server may send us elsewhere on the web, never into the local file system.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_limits.maxRedirects);
    // An error page is not the picture: stop at the status line and keep nothing of it.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_limits.totalTimeoutSeconds);
    // Every encoding curl knows, decoded before the bytes reach the file.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // The cookie engine, with no file to read: it picks for each request, redirect hops included, the cookies that
    // match the request's host, path and scheme, as a browser does.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
}

CurlDownloader::~CurlDownloader()
{
    if (m_curl != nullptr)
        curl_easy_cleanup(easy(m_curl));
}

const char* CurlDownloader::defaultUserAgent()
{
    return DownloadRequest::defaultUserAgent();
}

void CurlDownloader::setContext(const DownloadContext& context)
{
    // Taken over by the next transfer: a call from keepResponsive must not change the handle during a transfer.
    m_cookies = context.cookies;
    m_cookiesChanged = true;
    m_userAgent =
        context.userAgent.isEmpty() ? QByteArray(defaultUserAgent()) : DownloadRequest::headerValue(context.userAgent);
    m_referer = DownloadRequest::refererValue(context.referer);
}

DownloadResult CurlDownloader::downloadUrlToFile(const QString& address, const QString& path)
{
    // keepResponsive may paint, and a paint must not start a second transfer on the handle that is busy.
    if (m_busy)
        return DownloadResult::failure(QStringLiteral("another download is still running"));
    m_busy = true;
    DownloadResult result;
    try {
        const QByteArray encoded = DownloadRequest::encodeAddress(address);
        result = encoded.isEmpty() ? DownloadResult::failure(QStringLiteral("not a valid address: \"%1\"").arg(address))
                                   : transfer(encoded, path);
    } catch (const std::exception& error) {
        result = DownloadResult::failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        result = DownloadResult::failure(QStringLiteral("unexpected error during the download"));
    }
    m_file = nullptr;
    m_busy = false;
    return result;
}

DownloadResult CurlDownloader::transfer(const QByteArray& encodedAddress, const QString& path)
{
    if (m_curl == nullptr)
        return DownloadResult::failure(QStringLiteral("the download service could not be started"));
    // The bytes go into a file of their own beside the target and replace it only once complete, so a failed
    // download never leaves half a picture behind nor spoils a good one.
    PartialDownloadFile file(path);
    if (!file.isOpen())
        return DownloadResult::failure(file.error());
    m_file = &file;
    m_head.clear();
    m_written = 0;

    CURL* curl = easy(m_curl);
    applyContext();
    curl_easy_setopt(curl, CURLOPT_URL, encodedAddress.constData());
    m_errorBuffer.fill('\0');
    m_keepResponsiveFailed = false;
    // The interval runs on across downloads: a page of many small pictures, each fetched in a millisecond, must
    // repaint as well as one slow picture does.
    if (!m_sinceResponsive.isValid())
        m_sinceResponsive.start();

    const CURLcode code = curl_easy_perform(curl);
    m_file = nullptr;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    if (code != CURLE_OK) {
        if (code == CURLE_HTTP_RETURNED_ERROR && status >= 400)
            return DownloadResult::failure(QStringLiteral("HTTP %1").arg(status));
        if (code == CURLE_ABORTED_BY_CALLBACK && m_keepResponsiveFailed)
            return DownloadResult::failure(QStringLiteral("the download was stopped by an error in the window"));
        QString reason = QString::fromUtf8(curl_easy_strerror(code));
        const QString detail = QString::fromUtf8(m_errorBuffer.data()).trimmed();
        if (!detail.isEmpty() && detail != reason)
            reason += QStringLiteral(": ") + detail;
        return DownloadResult::failure(reason);
    }
    // A final answer outside 2xx, such as a redirect without a target, carries no picture. File addresses have no
    // status.
    if (status != 0 && (status < 200 || status > 299))
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(status));

    if (!file.commit())
        return DownloadResult::failure(file.error());
    return DownloadResult::success(std::exchange(m_head, {}), m_written);
}

void CurlDownloader::applyContext()
{
    // The handle keeps options from one download to the next, so every field is set each time, empty ones too.
    CURL* curl = easy(m_curl);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_REFERER, m_referer.isEmpty() ? nullptr : m_referer.constData());
    if (m_cookiesChanged)
        replaceCookies();
}

void CurlDownloader::replaceCookies()
{
    // Cookies that servers set during earlier downloads go as well: the engine holds what the context gives and,
    // until the next context, what the answers to this context's downloads set.
    CURL* curl = easy(m_curl);
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
    for (const DownloadCookie& cookie : std::as_const(m_cookies)) {
        const QByteArray line = DownloadRequest::cookieFileLine(cookie);
        if (!line.isEmpty())
            curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.constData());
    }
    m_cookiesChanged = false;
}

bool CurlDownloader::keepResponsiveIfDue()
{
    if (!m_keepResponsive || m_sinceResponsive.elapsed() < ResponsiveIntervalMs)
        return true;
    try {
        m_keepResponsive();
    } catch (...) {
        // An exception must not unwind through curl's C code; end the transfer instead.
        m_keepResponsiveFailed = true;
        return false;
    }
    // Counted from the end of the call, so a slow repaint cannot be followed at once by the next one.
    m_sinceResponsive.start();
    return true;
}
