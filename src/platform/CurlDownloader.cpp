#include "platform/CurlDownloader.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

static_assert(CURL_ERROR_SIZE <= 256, "the error buffer in CurlDownloader is too small");

namespace {

// Often enough for smooth repainting, rarely enough that a fast local transfer does not notice.
constexpr qint64 ResponsiveIntervalMs = 30;

// Keeps ".<name>.XXXXXX.part" below the usual 255-byte limit for file names even for Chinese names.
constexpr qsizetype MaxNameInTemporaryFile = 60;

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Addresses come as typed or as found in a page: Chinese characters and spaces must be percent-encoded before
// they go on the wire, and an address that is already encoded must stay as it is.
QByteArray encodeAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return {};
    return url.toEncoded(QUrl::RemoveFragment);
}

// A line break in a header value would let a page smuggle extra headers into the request.
QByteArray headerValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', "");
    bytes.replace('\n', "");
    return bytes;
}

// One line of the cookie-file format that curl's cookie engine reads: domain, subdomains too, path, https only,
// expiry, name, value, separated by tabs. Empty when the cookie cannot be written that way: curl would cut the line
// at a line break or misread its fields, and a cookie must reach the server whole or not at all. Such a cookie cannot
// have come from a browser anyway.
QByteArray cookieFileLine(const DownloadCookie& cookie)
{
    QString domain = cookie.domain.trimmed();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    const QString path = cookie.path.isEmpty() ? QStringLiteral("/") : cookie.path;
    // A colon in the first field makes curl take the line for a header, a leading '#' for a comment.
    if (domain.isEmpty() || domain.contains(QLatin1Char(':')) || domain.startsWith(QLatin1Char('#')) ||
        cookie.name.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    const auto breaksTheLine = [](const QString& field) {
        return std::any_of(field.cbegin(), field.cend(), [](QChar c) {
            return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull();
        });
    };
    if (breaksTheLine(domain) || breaksTheLine(path) || breaksTheLine(cookie.name) || breaksTheLine(cookie.value))
        return {};

    const auto flag = [](bool on) { return on ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE"); };
    const QByteArrayList fields = {domain.toUtf8(),
                                   flag(cookie.includeSubdomains),
                                   path.toUtf8(),
                                   flag(cookie.secure),
                                   QByteArray::number(qMax<qint64>(0, cookie.expires)),
                                   cookie.name.toUtf8(),
                                   cookie.value.toUtf8()};
    return fields.join('\t');
}

QString temporaryFileName(const QFileInfo& target, unsigned attempt)
{
    QString name = target.fileName();
    if (name.size() > MaxNameInTemporaryFile) {
        name.truncate(MaxNameInTemporaryFile);
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    static unsigned counter = 0;
    return target.absolutePath() + QStringLiteral("/.") + name +
           QStringLiteral(".%1-%2-%3.part").arg(::getpid()).arg(++counter).arg(attempt);
}

// A file of our own beside the target. O_EXCL refuses a name that exists already, a link planted there included;
// the new file gets the mode any new file of the user gets.
int createTemporaryFile(const QFileInfo& target, QString& name)
{
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        name = temporaryFileName(target, attempt);
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* data, size_t bytes)
{
    while (bytes > 0) {
        const ssize_t written = ::write(fd, data, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        bytes -= static_cast<size_t>(written);
    }
    return true;
}

// Closes and removes the temporary file unless the download has handed it over to its target.
class TemporaryFile final
{
public:
    TemporaryFile(int fd, QString name)
        : m_fd(fd)
        , m_name(std::move(name))
    {
    }
    ~TemporaryFile()
    {
        close();
        if (!m_kept)
            ::unlink(QFile::encodeName(m_name).constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    const QString& name() const { return m_name; }
    bool close()
    {
        if (m_fd < 0)
            return true;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }
    void keep() { m_kept = true; }

private:
    int m_fd;
    QString m_name;
    bool m_kept = false;
};

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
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
        return writeAll(downloader->m_targetFd, data, bytes) ? bytes : 0;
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
    // Some picture hosts turn away clients that do not look like a browser.
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0.0.0 Safari/537.36 "
           "WebPix/5.0";
}

void CurlDownloader::setContext(const DownloadContext& context)
{
    // Taken over by the next transfer: a call from keepResponsive must not change the handle during a transfer.
    m_cookies = context.cookies;
    m_cookiesChanged = true;
    m_userAgent = context.userAgent.isEmpty() ? QByteArray(defaultUserAgent()) : headerValue(context.userAgent);
    // A page address may hold Chinese characters, which a header carries only percent-encoded.
    m_referer = encodeAddress(context.referer);
    if (m_referer.isEmpty())
        m_referer = headerValue(context.referer);
}

DownloadResult CurlDownloader::downloadUrlToFile(const QString& address, const QString& path)
{
    // keepResponsive may paint, and a paint must not start a second transfer on the handle that is busy.
    if (m_busy)
        return DownloadResult::failure(QStringLiteral("another download is still running"));
    m_busy = true;
    DownloadResult result;
    try {
        const QByteArray encoded = encodeAddress(address);
        result = encoded.isEmpty() ? DownloadResult::failure(QStringLiteral("not a valid address: \"%1\"").arg(address))
                                   : transfer(encoded, path);
    } catch (const std::exception& error) {
        result = DownloadResult::failure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        result = DownloadResult::failure(QStringLiteral("unexpected error during the download"));
    }
    m_targetFd = -1;
    m_busy = false;
    return result;
}

DownloadResult CurlDownloader::transfer(const QByteArray& encodedAddress, const QString& path)
{
    if (m_curl == nullptr)
        return DownloadResult::failure(QStringLiteral("the download service could not be started"));
    if (path.isEmpty())
        return DownloadResult::failure(QStringLiteral("no file to download into"));

    // The bytes go into a file of their own beside the target and replace it only once complete, so a failed
    // download never leaves half a picture behind nor spoils a good one.
    const QFileInfo target(path);
    QString temporaryName;
    const int fd = createTemporaryFile(target, temporaryName);
    if (fd < 0) {
        const int error = errno;
        const QString folder = target.absolutePath();
        if (!QFileInfo(folder).isDir())
            return DownloadResult::failure(QStringLiteral("the folder %1 does not exist").arg(nativePath(folder)));
        return DownloadResult::failure(QStringLiteral("cannot write into the folder %1: %2")
                                           .arg(nativePath(folder), QString::fromLocal8Bit(std::strerror(error))));
    }
    TemporaryFile file(fd, temporaryName);
    m_targetFd = fd;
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
    m_targetFd = -1;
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

    if (!file.close()) {
        const int error = errno;
        return DownloadResult::failure(QStringLiteral("cannot write %1: %2")
                                           .arg(nativePath(file.name()), QString::fromLocal8Bit(std::strerror(error))));
    }

    // rename() replaces an existing target in one step: readers see the old file or the new one, never a mix.
    const QByteArray from = QFile::encodeName(file.name());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        if (target.isDir())
            return DownloadResult::failure(QStringLiteral("%1 is a folder, not a file").arg(nativePath(path)));
        return DownloadResult::failure(
            QStringLiteral("cannot replace %1: %2")
                .arg(nativePath(target.absoluteFilePath()), QString::fromLocal8Bit(std::strerror(error))));
    }
    file.keep();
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
        const QByteArray line = cookieFileLine(cookie);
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
