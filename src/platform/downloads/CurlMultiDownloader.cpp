#include "platform/downloads/CurlMultiDownloader.h"

#include "common/PartialDownloadFile.h"
#include "platform/downloads/DownloadRequest.h"
#include "platform/downloads/LocalFileCopy.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int DefaultTransfers = 32;

// An error page up to this size is read to its end, so that its connection serves the next request.
constexpr qint64 MostErrorPageBytes = 64 * 1024;

// Whether a call of the multi interface worked. A failure is logged with the call; the transfers it hits end with
// serviceFailure() as their reason, so that none waits for ever.
bool curlMultiOk(CURLMcode code, const char* call)
{
    if (code == CURLM_OK)
        return true;
    qWarning("webpix: %s: %s", call, curl_multi_strerror(code));
    return false;
}

QString serviceFailure(CURLMcode code)
{
    return QStringLiteral("the download service failed: %1").arg(QString::fromUtf8(curl_multi_strerror(code)));
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cookie store of one context, shared by every easy handle that runs a download of that context: each request
// and each redirect hop carries the cookies in its scope, and a cookie that a server sets reaches the later
// downloads of the same context, as in a browser. A new context gets a new store, so nothing a server set before
// survives it.
class CookieJar final
{
public:
    CookieJar() : m_share(curl_share_init())
    {
        if (m_share != nullptr)
            curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~CookieJar()
    {
        if (m_share != nullptr)
            curl_share_cleanup(m_share);
    }
    Q_DISABLE_COPY_MOVE(CookieJar)

    CURLSH* share() const { return m_share; }

private:
    CURLSH* m_share;
};

// What every download of one group's context sends, with the cookie store they share.
class CurlSession final : public DownloadSession
{
public:
    using DownloadSession::DownloadSession;
    ~CurlSession() override { curl_slist_free_all(headers); }
    Q_DISABLE_COPY_MOVE(CurlSession)

    QByteArray userAgent;
    curl_slist* headers = nullptr; // the context's own headers; null for none
    QUrl page; // the page the pictures come from, whose site decides which cookies go
    // The cookies for requests of the page's scheme: those of the page's own site, and the SameSite=None ones of
    // other sites; a request of the other scheme is another site's and gets the SameSite=None ones alone.
    std::shared_ptr<CookieJar> jar;
    std::shared_ptr<CookieJar> otherSchemeJar;

    const std::shared_ptr<CookieJar>& jarFor(const QString& address) const
    {
        const QUrl target = QUrl::fromEncoded(DownloadRequest::encodeAddress(address));
        const bool otherScheme = !page.isEmpty() && target.scheme().compare(page.scheme(), Qt::CaseInsensitive) != 0;
        return otherScheme ? otherSchemeJar : jar;
    }
};

// An easy handle with the options that stay the same for every download; kept in a pool between downloads.
struct EasyHandle
{
    CURL* curl = nullptr;
    std::shared_ptr<CookieJar> jar;
    std::array<char, CURL_ERROR_SIZE> errors{}; // curl's detailed message of the last failure

    EasyHandle() = default;
    ~EasyHandle()
    {
        // Leaves the share before the jar may go.
        if (curl != nullptr)
            curl_easy_cleanup(curl);
    }
    Q_DISABLE_COPY_MOVE(EasyHandle)

    // Only while the handle is out of the multi handle.
    void useJar(const std::shared_ptr<CookieJar>& newJar)
    {
        if (jar == newJar)
            return;
        curl_easy_setopt(curl, CURLOPT_SHARE, newJar ? newJar->share() : nullptr);
        jar = newJar;
    }
};

using TransferId = quint64;

struct Waiting
{
    TransferId id;
    QPointer<Download> handle;
    QString address;
    QString path;
    QByteArray referer; // by the session's referrer policy, unless the item gave its own
    std::shared_ptr<const CurlSession> session;
    std::shared_ptr<CookieJar> jar; // the session's cookies that go with this request
    DownloadHeadCheck headCheck;
    int attempt = 0; // tries made before this one
};

using Clock = std::chrono::steady_clock;

// A download whose last try failed for a passing reason, waiting for its next try.
struct BackingOff
{
    Waiting waiting;
    Clock::time_point due;
};

// An answer on its way out. A complete download's file replaces its target only just before the answer is emitted,
// so that a download cancelled after it ended but before it was answered leaves its target as it was too.
struct Ready
{
    TransferId id;
    QPointer<Download> handle;
    DownloadResult result;
    std::unique_ptr<PartialDownloadFile> file; // closed, complete, not yet renamed over its target
};

// A local file being read on a thread of the pool, which hands its copy to `receiver`'s thread while there is one.
struct LocalRead
{
    std::mutex mutex;
    QObject* receiver = nullptr; // guarded by the mutex; null once the copy is no longer wanted
    std::atomic<bool> cancelled = false;

    void abandon()
    {
        cancelled = true;
        const std::lock_guard lock(mutex);
        receiver = nullptr;
    }
};

struct LocalReading
{
    std::shared_ptr<LocalRead> read;
    QPointer<Download> handle;
    DownloadHeadCheck headCheck;
};

// One try of a download.
struct Transfer
{
    Waiting origin;
    std::unique_ptr<EasyHandle> easy;
    std::unique_ptr<PartialDownloadFile> file;
    QByteArray head;
    qint64 written = 0;
    qint64 maxBytes = 0;
    long refusedStatus = 0; // a final answer outside 2xx: an error page, whose body is not kept
    qint64 discarded = 0;   // of the error page
    bool statusChecked = false;
    bool headJudged = false; // the head check has seen a whole head and let the transfer go on
    QString refusal;         // why the head check stopped the transfer
    bool tooLarge = false;
    bool writeFailed = false;
    QElapsedTimer clock; // since the try began
};

size_t storeReceivedBytes(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const auto bytes = static_cast<qsizetype>(size * count);
    if (!transfer->statusChecked) {
        // The first bytes of the body: the status is final here, since curl keeps the bodies of the redirects it
        // follows to itself.
        transfer->statusChecked = true;
        long status = 0;
        curl_easy_getinfo(transfer->easy->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 0 && (status < 200 || status > 299))
            transfer->refusedStatus = status;
    }
    if (transfer->refusedStatus != 0) {
        // An error page is not the picture and nothing of it is kept; a long one ends the transfer.
        transfer->discarded += bytes;
        return transfer->discarded > MostErrorPageBytes ? 0 : static_cast<size_t>(bytes);
    }
    if (transfer->maxBytes > 0 && transfer->written + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // fewer bytes than given: curl ends the transfer
    }
    const qsizetype keep =
        DownloadResult::headSizeFor(transfer->head.isEmpty() ? QByteArrayView(data, bytes) : transfer->head);
    const qsizetype missing = keep - transfer->head.size();
    if (missing > 0)
        transfer->head.append(data, std::min(missing, bytes));
    if (missing > 0 && transfer->origin.headCheck) {
        const bool whole = transfer->head.size() >= keep;
        transfer->refusal = transfer->origin.headCheck(transfer->head, whole);
        if (!transfer->refusal.isEmpty())
            return 0; // nothing of it is written; curl ends the transfer and its connection
        transfer->headJudged = whole;
    }
    if (!transfer->file->write(data, bytes)) {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->written += bytes;
    return static_cast<size_t>(bytes);
}

// Whether a failed try may well work a moment later: the server or the way to it had a passing trouble, as opposed
// to an answer that will stay the same (404), a picture too large or a disk that is full.
bool isPassingFailure(const Transfer& transfer, CURLcode code, long status, const DownloadLimits& limits)
{
    if (transfer.tooLarge || transfer.writeFailed || !transfer.refusal.isEmpty())
        return false;
    const long answer = transfer.refusedStatus != 0 ? transfer.refusedStatus : code == CURLE_OK ? status : 0;
    if (answer != 0)
        return answer == 408 || answer == 429 || answer == 500 || answer == 502 || answer == 503 || answer == 504;
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        // No connection in time, or no bytes for a while. A try that used up the whole time a download may take
        // is not given that time again.
        return limits.totalTimeoutSeconds <= 0 || transfer.clock.elapsed() < limits.totalTimeoutSeconds * 1000 - 100;
    default:
        return false;
    }
}

QString plainReason(CURLcode code, long status, const char* detail)
{
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        if (status >= 400)
            return QStringLiteral("HTTP %1").arg(status);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("timed out");
    case CURLE_FILESIZE_EXCEEDED:
        return QStringLiteral("too large");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("not a valid address");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("unsupported protocol");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("server not found");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("could not connect to the server");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("too many redirects");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("the transfer was cut short");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("the server sent nothing");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QStringLiteral("the connection broke off");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("the server's answer is not HTTP");
    case CURLE_FILE_COULDNT_READ_FILE:
        return QStringLiteral("cannot read the file");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("the server's certificate is not trusted");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("secure connection failed");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("out of memory");
    default:
        break;
    }
    QString reason = QString::fromUtf8(curl_easy_strerror(code));
    const QString more = QString::fromUtf8(detail).trimmed();
    if (!more.isEmpty() && more != reason)
        reason += QStringLiteral(": ") + more;
    return reason;
}

// The bytes of a data: address (RFC 2397), base64 or percent-encoded, as a browser reads them.
DownloadResult decodeDataAddress(const QString& address, qint64 maxBytes, QByteArray& bytes)
{
    QByteArray text = address.toUtf8();
    const qsizetype fragment = text.indexOf('#');
    if (fragment >= 0)
        text.truncate(fragment);
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return DownloadResult::failure(QStringLiteral("not a valid address"));
    const QByteArray type = text.mid(5, comma - 5).trimmed().toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (type.endsWith(";base64")) {
        QByteArray compact;
        compact.reserve(payload.size());
        for (const char c : payload) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
                compact.append(c);
        }
        if (maxBytes > 0 && compact.size() / 4 * 3 > maxBytes + 3)
            return DownloadResult::failure(QStringLiteral("too large"));
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return DownloadResult::failure(QStringLiteral("not a valid address"));
        bytes = std::move(*decoded);
    } else {
        bytes = payload;
    }
    if (maxBytes > 0 && bytes.size() > maxBytes)
        return DownloadResult::failure(QStringLiteral("too large"));
    return DownloadResult::success();
}

} // namespace

class CurlMultiDownloader::Engine final
{
public:
    Engine(CurlMultiDownloader& owner, DownloadLimits limits);
    ~Engine();
    Q_DISABLE_COPY_MOVE(Engine)

    std::shared_ptr<CurlSession> openSession(const DownloadContext& context);
    Download* start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item, QObject* parent);
    const DownloadLimits& limits() const { return m_limits; }

private:
    struct SocketWatch
    {
        QSocketNotifier* read;
        QSocketNotifier* write;
    };

    static int onSocketChange(CURL*, curl_socket_t socket, int what, void* engine, void*);
    static int onTimerChange(CURLM*, long timeoutMs, void* engine);

    bool setUpMulti();
    void watchSocket(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void advance();
    void collectFinished();
    void failRunning(const QString& reason);
    void startWaiting();
    void begin(Waiting waiting);
    void readLocalFile(const Waiting& waiting, const QString& source);
    void localFileRead(TransferId id, LocalFileCopy copy);
    DownloadResult conclude(Transfer& transfer, CURLcode code, long status);
    int pauseBeforeRetry(const Transfer& transfer) const;
    void retryLater(Waiting waiting, int pauseMs);
    void retryDue();
    void armRetryTimer();
    Ready saveDataAddress(const Waiting& waiting) const;
    void deliver();
    void stop(TransferId id);
    void stopAll();
    void leaveMulti(std::unique_ptr<EasyHandle> easy);
    int transfersAtOnce() const;
    std::unique_ptr<EasyHandle> takeHandle(const std::shared_ptr<CookieJar>& jar);
    void putBack(std::unique_ptr<EasyHandle> handle);
    std::unique_ptr<EasyHandle> newHandle() const;

    CurlMultiDownloader& m_owner;
    const DownloadLimits m_limits;
    CURLM* m_multi = nullptr;
    QTimer m_curlTimer;  // the one timeout curl asks for
    QTimer m_queueTimer; // starts queued downloads from the event loop, never from within start()
    QTimer m_retryTimer; // the next try of a download that failed for a passing reason
    std::unordered_map<curl_socket_t, SocketWatch> m_sockets;
    std::deque<Waiting> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_running;
    std::vector<std::unique_ptr<EasyHandle>> m_idle;
    std::deque<Ready> m_ready; // answers still to emit
    std::vector<BackingOff> m_backingOff;
    std::unordered_map<TransferId, LocalReading> m_localReads;
    TransferId m_lastId = 0;
};

CurlMultiDownloader::Engine::Engine(CurlMultiDownloader& owner, DownloadLimits limits)
    : m_owner(owner), m_limits(limits)
{
    initialiseCurlOnce();
    m_curlTimer.setSingleShot(true);
    QObject::connect(&m_curlTimer, &QTimer::timeout, &m_curlTimer, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    m_queueTimer.setSingleShot(true);
    m_queueTimer.setInterval(0);
    QObject::connect(&m_queueTimer, &QTimer::timeout, &m_queueTimer, [this] { advance(); });
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_retryTimer, &QTimer::timeout, &m_retryTimer, [this] { retryDue(); });

    m_multi = curl_multi_init();
    if (m_multi != nullptr && !setUpMulti()) {
        // Without its callbacks the multi handle would never advance: every download then fails at once instead.
        curlMultiOk(curl_multi_cleanup(m_multi), "curl_multi_cleanup");
        m_multi = nullptr;
    }
}

CurlMultiDownloader::Engine::~Engine()
{
    // Handles that outlive the downloader never finish and no longer reach it.
    for (const Waiting& waiting : m_waiting)
        forget(waiting.handle.data());
    for (const auto& [curl, transfer] : m_running)
        forget(transfer->origin.handle.data());
    for (const Ready& ready : m_ready)
        forget(ready.handle.data());
    for (const BackingOff& waiting : m_backingOff)
        forget(waiting.waiting.handle.data());
    for (const auto& [id, reading] : m_localReads)
        forget(reading.handle.data());
    stopAll();
    if (m_multi != nullptr)
        curlMultiOk(curl_multi_cleanup(m_multi), "curl_multi_cleanup"); // closes the kept connections
    m_multi = nullptr;
    m_idle.clear();
    for (const auto& [socket, watch] : m_sockets) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlMultiDownloader::Engine::setUpMulti()
{
    const auto set = [this](CURLMoption option, auto value) {
        return curlMultiOk(curl_multi_setopt(m_multi, option, value), "curl_multi_setopt");
    };
    return set(CURLMOPT_SOCKETFUNCTION, &Engine::onSocketChange) && set(CURLMOPT_SOCKETDATA, this) &&
           set(CURLMOPT_TIMERFUNCTION, &Engine::onTimerChange) && set(CURLMOPT_TIMERDATA, this) &&
           set(CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX)) &&
           set(CURLMOPT_MAX_HOST_CONNECTIONS, long(qMax(0, m_limits.connectionsPerHost))) &&
           set(CURLMOPT_MAX_TOTAL_CONNECTIONS, long(qMax(0, m_limits.connections))) &&
           // Idle connections stay open for the next downloads, also after a command has ended.
           set(CURLMOPT_MAXCONNECTS, long(std::max({16, transfersAtOnce(), m_limits.connectionsPerHost})));
}

std::shared_ptr<CurlSession> CurlMultiDownloader::Engine::openSession(const DownloadContext& context)
{
    auto session = std::make_shared<CurlSession>(context);
    session->userAgent = context.userAgent.isEmpty() ? QByteArray(DownloadRequest::defaultUserAgent())
                                                     : DownloadRequest::headerValue(context.userAgent);
    session->page = QUrl::fromEncoded(DownloadRequest::refererValue(context.referer));
    for (const RequestHeader& header : context.headers) {
        const QByteArray line = header.name + ": " + DownloadRequest::headerValue(QString::fromUtf8(header.value));
        if (curl_slist* appended = curl_slist_append(session->headers, line.constData()))
            session->headers = appended;
    }
    session->jar = std::make_shared<CookieJar>();
    session->otherSchemeJar = std::make_shared<CookieJar>();
    const auto load = [&](const std::shared_ptr<CookieJar>& jar, const auto& goes) {
        std::unique_ptr<EasyHandle> loader = takeHandle(jar);
        if (loader == nullptr)
            return;
        for (const DownloadCookie& cookie : context.cookies) {
            const QByteArray line = DownloadRequest::cookieFileLine(cookie);
            if (!line.isEmpty() && goes(cookie))
                curl_easy_setopt(loader->curl, CURLOPT_COOKIELIST, line.constData());
        }
        putBack(std::move(loader));
    };
    // curl sends a cookie only to the hosts in its scope, which are of the cookie's site: choosing the cookies by
    // their site once chooses them for every request and every redirect hop.
    load(session->jar,
         [&](const DownloadCookie& cookie) { return DownloadRequest::cookieGoesWithPage(cookie, session->page); });
    load(session->otherSchemeJar,
         [](const DownloadCookie& cookie) { return cookie.sameSite == CookieSameSite::None && cookie.secure; });
    return session;
}

Download* CurlMultiDownloader::Engine::start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                                             QObject* parent)
{
    std::shared_ptr<const CurlSession> own = std::dynamic_pointer_cast<const CurlSession>(session);
    if (own == nullptr)
        own = openSession(session != nullptr ? session->context() : DownloadContext{});
    const TransferId id = ++m_lastId;
    Download* handle = newDownload(
        item, [this, id] { stop(id); }, parent);
    const QByteArray referer = item.referer ? DownloadRequest::refererValue(*item.referer)
                                            : DownloadRequest::refererFor(own->context(), item.address);
    std::shared_ptr<CookieJar> jar = own->jarFor(item.address);
    m_waiting.push_back({id, handle, item.address, item.path, referer, std::move(own), std::move(jar), item.headCheck});
    if (!m_queueTimer.isActive())
        m_queueTimer.start();
    return handle;
}

int CurlMultiDownloader::Engine::onSocketChange(CURL*, curl_socket_t socket, int what, void* engine, void*)
{
    static_cast<Engine*>(engine)->watchSocket(socket, what);
    return 0;
}

int CurlMultiDownloader::Engine::onTimerChange(CURLM*, long timeoutMs, void* engine)
{
    QTimer& timer = static_cast<Engine*>(engine)->m_curlTimer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlMultiDownloader::Engine::watchSocket(curl_socket_t socket, int what)
{
    auto found = m_sockets.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found == m_sockets.end())
            return;
        // Later, not now: this may run inside the notifier's own signal. Disabled at once, since curl may open a
        // new socket under the same number before the deletion.
        for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        m_sockets.erase(found);
        return;
    }
    if (found == m_sockets.end()) {
        const SocketWatch watch{new QSocketNotifier(socket, QSocketNotifier::Read, &m_owner),
                                new QSocketNotifier(socket, QSocketNotifier::Write, &m_owner)};
        QObject::connect(watch.read, &QSocketNotifier::activated, watch.read,
                         [this, socket] { act(socket, CURL_CSELECT_IN); });
        QObject::connect(watch.write, &QSocketNotifier::activated, watch.write,
                         [this, socket] { act(socket, CURL_CSELECT_OUT); });
        found = m_sockets.emplace(socket, watch).first;
    }
    found->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    found->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMultiDownloader::Engine::act(curl_socket_t socket, int events)
{
    if (m_multi == nullptr)
        return;
    int running = 0;
    const CURLMcode code = curl_multi_socket_action(m_multi, socket, events, &running);
    // A socket curl has already let go of is no fault of the transfers.
    if (code != CURLM_BAD_SOCKET && !curlMultiOk(code, "curl_multi_socket_action"))
        failRunning(serviceFailure(code));
    advance();
}

void CurlMultiDownloader::Engine::advance()
{
    collectFinished();
    startWaiting();
    deliver(); // last: a receiver may start, cancel or even delete the downloader
}

void CurlMultiDownloader::Engine::collectFinished()
{
    if (m_multi == nullptr)
        return;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* curl = message->easy_handle;
        const CURLcode code = message->data.result; // the message goes with the handle's removal
        const auto found = m_running.find(curl);
        if (found == m_running.end()) {
            curlMultiOk(curl_multi_remove_handle(m_multi, curl), "curl_multi_remove_handle");
            continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        m_running.erase(found);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        DownloadResult result = conclude(*transfer, code, status);
        if (!result && transfer->origin.attempt < m_limits.retries &&
            isPassingFailure(*transfer, code, status, m_limits)) {
            const int pause = pauseBeforeRetry(*transfer);
            leaveMulti(std::move(transfer->easy));
            transfer->file.reset(); // the next try starts from the first byte, in a file of its own
            retryLater(std::move(transfer->origin), pause);
            continue;
        }
        leaveMulti(std::move(transfer->easy));
        std::unique_ptr<PartialDownloadFile> complete;
        if (result)
            complete = std::move(transfer->file);
        m_ready.push_back({transfer->origin.id, transfer->origin.handle, std::move(result), std::move(complete)});
    }
}

void CurlMultiDownloader::Engine::failRunning(const QString& reason)
{
    auto running = std::exchange(m_running, {});
    for (auto& [curl, transfer] : running) {
        leaveMulti(std::move(transfer->easy));
        m_ready.push_back({transfer->origin.id, transfer->origin.handle, DownloadResult::failure(reason), nullptr});
    }
}

void CurlMultiDownloader::Engine::startWaiting()
{
    while (!m_waiting.empty() && static_cast<int>(m_running.size()) < transfersAtOnce()) {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        begin(std::move(next));
    }
}

void CurlMultiDownloader::Engine::begin(Waiting waiting)
{
    const auto fail = [&](const QString& reason) {
        m_ready.push_back({waiting.id, waiting.handle, DownloadResult::failure(reason), nullptr});
    };
    const QString address = waiting.address.trimmed();
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        m_ready.push_back(saveDataAddress(waiting));
        return;
    }
    const QByteArray encoded = DownloadRequest::encodeAddress(address);
    if (encoded.isEmpty())
        return fail(QStringLiteral("not a valid address"));
    // The fragment is gone already; a query means nothing to a local file.
    const QUrl url = QUrl::fromEncoded(encoded);
    if (url.isLocalFile())
        return readLocalFile(waiting, url.toLocalFile());
    auto transfer = std::make_unique<Transfer>();
    transfer->maxBytes = m_limits.maxBytes;
    transfer->file = std::make_unique<PartialDownloadFile>(waiting.path);
    if (!transfer->file->isOpen())
        return fail(transfer->file->error());
    transfer->easy = m_multi != nullptr ? takeHandle(waiting.jar) : nullptr;
    if (transfer->easy == nullptr)
        return fail(QStringLiteral("the download service could not be started"));

    CURL* curl = transfer->easy->curl;
    transfer->easy->errors.fill('\0');
    curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, waiting.session->userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_REFERER, waiting.referer.isEmpty() ? nullptr : waiting.referer.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, waiting.session->headers);
    // Over TLS a host may offer HTTP/2: wait for the first connection to tell, then multiplex on it instead of
    // opening more. Plain http is HTTP/1.1 here, with nothing to wait for.
    curl_easy_setopt(curl, CURLOPT_PIPEWAIT, encoded.startsWith("https:") ? 1L : 0L);
    const CURLMcode added = curl_multi_add_handle(m_multi, curl);
    if (!curlMultiOk(added, "curl_multi_add_handle")) {
        putBack(std::move(transfer->easy));
        return fail(serviceFailure(added));
    }
    transfer->clock.start();
    transfer->origin = std::move(waiting);
    m_running.emplace(curl, std::move(transfer));
}

DownloadResult CurlMultiDownloader::Engine::conclude(Transfer& transfer, CURLcode code, long status)
{
    if (!transfer.refusal.isEmpty())
        return DownloadResult::failure(transfer.refusal);
    if (transfer.refusedStatus != 0)
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(transfer.refusedStatus));
    if (transfer.tooLarge)
        return DownloadResult::failure(QStringLiteral("too large"));
    if (transfer.writeFailed)
        return DownloadResult::failure(transfer.file->error());
    if (code != CURLE_OK)
        return DownloadResult::failure(plainReason(code, status, transfer.easy->errors.data()));
    // A final answer outside 2xx, such as a redirect without a target, carries no picture. File addresses have no
    // status.
    if (status != 0 && (status < 200 || status > 299))
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(status));
    // A file shorter than a whole head is judged once it is complete.
    if (transfer.origin.headCheck && !transfer.headJudged) {
        const QString refusal = transfer.origin.headCheck(transfer.head, true);
        if (!refusal.isEmpty())
            return DownloadResult::failure(refusal);
    }
    if (!transfer.file->close())
        return DownloadResult::failure(transfer.file->error());
    return DownloadResult::success(std::move(transfer.head), transfer.written);
}

void CurlMultiDownloader::Engine::readLocalFile(const Waiting& waiting, const QString& source)
{
    // Not here: even a regular file may take its time to read (a slow or hung disk), and the event loop goes on.
    auto read = std::make_shared<LocalRead>();
    read->receiver = &m_owner;
    m_localReads.emplace(waiting.id, LocalReading{read, waiting.handle, waiting.headCheck});
    QThreadPool::globalInstance()->start(
        [this, read, id = waiting.id, source, target = waiting.path, maxBytes = m_limits.maxBytes] {
            auto copy = std::make_shared<LocalFileCopy>(CopyLocalFile(source, target, maxBytes, read->cancelled));
            const std::lock_guard lock(read->mutex);
            // The engine goes before its owner, and the owner's queued calls with it.
            if (read->receiver != nullptr) {
                QMetaObject::invokeMethod(
                    read->receiver, [this, id, copy] { localFileRead(id, std::move(*copy)); }, Qt::QueuedConnection);
            }
        });
}

void CurlMultiDownloader::Engine::localFileRead(TransferId id, LocalFileCopy copy)
{
    const auto found = m_localReads.find(id);
    if (found == m_localReads.end())
        return; // cancelled meanwhile: the copy goes
    const QPointer<Download> handle = found->second.handle;
    const DownloadHeadCheck check = found->second.headCheck;
    m_localReads.erase(found);
    if (copy.result && check) {
        const QString refusal = check(copy.result.head, true);
        if (!refusal.isEmpty()) {
            copy.result = DownloadResult::failure(refusal);
            copy.file.reset();
        }
    }
    m_ready.push_back({id, handle, std::move(copy.result), std::move(copy.file)});
    advance();
}

int CurlMultiDownloader::Engine::pauseBeforeRetry(const Transfer& transfer) const
{
    // A server that says when to come back (429, 503) is believed, within reason; curl reads both of the header's
    // forms, seconds and a date, as seconds from now.
    curl_off_t retryAfter = 0;
    if (transfer.refusedStatus != 0 &&
        curl_easy_getinfo(transfer.easy->curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
        return int(std::min<qint64>(qint64(retryAfter) * 1000, qMax(0, m_limits.retryAfterMaxMs)));
    const qint64 full = std::min<qint64>(qint64(qMax(0, m_limits.retryBaseMs)) << std::min(transfer.origin.attempt, 20),
                                         qMax(0, m_limits.retryMaxMs));
    // Half of the pause always, the other half by chance.
    return int(full - QRandomGenerator::global()->bounded(full / 2 + 1));
}

void CurlMultiDownloader::Engine::retryLater(Waiting waiting, int pauseMs)
{
    ++waiting.attempt;
    m_backingOff.push_back({std::move(waiting), Clock::now() + std::chrono::milliseconds(pauseMs)});
    armRetryTimer();
}

void CurlMultiDownloader::Engine::retryDue()
{
    const Clock::time_point now = Clock::now();
    std::vector<Waiting> due;
    for (auto entry = m_backingOff.begin(); entry != m_backingOff.end();) {
        if (entry->due <= now) {
            due.push_back(std::move(entry->waiting));
            entry = m_backingOff.erase(entry);
        } else {
            ++entry;
        }
    }
    // Ahead of the downloads queued since: they were started earlier. Still within the limits of connections.
    std::sort(due.begin(), due.end(), [](const Waiting& a, const Waiting& b) { return a.id > b.id; });
    for (Waiting& waiting : due)
        m_waiting.push_front(std::move(waiting));
    armRetryTimer();
    advance();
}

void CurlMultiDownloader::Engine::armRetryTimer()
{
    if (m_backingOff.empty()) {
        m_retryTimer.stop();
        return;
    }
    const auto next = std::min_element(m_backingOff.begin(), m_backingOff.end(),
                                       [](const BackingOff& a, const BackingOff& b) { return a.due < b.due; });
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->due - Clock::now()).count();
    m_retryTimer.start(int(std::clamp<qint64>(wait, 0, INT_MAX)));
}

Ready CurlMultiDownloader::Engine::saveDataAddress(const Waiting& waiting) const
{
    QByteArray bytes;
    const DownloadResult decoded = decodeDataAddress(waiting.address.trimmed(), m_limits.maxBytes, bytes);
    if (!decoded)
        return {waiting.id, waiting.handle, decoded, nullptr};
    const QByteArray head = bytes.left(DownloadResult::headSizeFor(bytes));
    if (waiting.headCheck) {
        const QString refusal = waiting.headCheck(head, true);
        if (!refusal.isEmpty())
            return {waiting.id, waiting.handle, DownloadResult::failure(refusal), nullptr};
    }
    auto file = std::make_unique<PartialDownloadFile>(waiting.path);
    if (!file->isOpen() || !file->write(bytes.constData(), bytes.size()) || !file->close())
        return {waiting.id, waiting.handle, DownloadResult::failure(file->error()), nullptr};
    return {waiting.id, waiting.handle, DownloadResult::success(head, bytes.size()), std::move(file)};
}

void CurlMultiDownloader::Engine::deliver()
{
    const QPointer<CurlMultiDownloader> alive(&m_owner);
    while (!m_ready.empty()) {
        Ready next = std::move(m_ready.front());
        m_ready.pop_front();
        if (next.handle.isNull())
            continue;
        if (next.file != nullptr && !next.file->commit())
            next.result = DownloadResult::failure(next.file->error());
        next.file.reset();
        finish(next.handle.data(), next.result);
        if (alive.isNull())
            return;
    }
}

void CurlMultiDownloader::Engine::stop(TransferId id)
{
    const auto sameId = [id](const auto& entry) { return entry.id == id; };
    std::erase_if(m_waiting, sameId);
    std::erase_if(m_ready, sameId); // a complete file not yet committed goes with it
    if (std::erase_if(m_backingOff, [id](const BackingOff& entry) { return entry.waiting.id == id; }) > 0)
        armRetryTimer();
    if (const auto local = m_localReads.find(id); local != m_localReads.end()) {
        local->second.read->abandon();
        m_localReads.erase(local);
    }
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [id](const auto& entry) { return entry.second->origin.id == id; });
    if (running != m_running.end()) {
        std::unique_ptr<Transfer> transfer = std::move(running->second);
        m_running.erase(running);
        // Removing a handle ends its transfer at once and closes a connection left in the middle of an answer.
        leaveMulti(std::move(transfer->easy));
        transfer->file.reset(); // removes the temporary file
    }
}

void CurlMultiDownloader::Engine::stopAll()
{
    m_waiting.clear();
    m_ready.clear();
    m_backingOff.clear();
    m_retryTimer.stop();
    for (auto& [id, reading] : std::exchange(m_localReads, {}))
        reading.read->abandon();
    auto running = std::exchange(m_running, {});
    for (auto& [curl, transfer] : running) {
        leaveMulti(std::move(transfer->easy));
        transfer->file.reset();
    }
}

void CurlMultiDownloader::Engine::leaveMulti(std::unique_ptr<EasyHandle> easy)
{
    // A handle that the multi handle would not let go of is not used again; its cleanup takes it out.
    if (curlMultiOk(curl_multi_remove_handle(m_multi, easy->curl), "curl_multi_remove_handle"))
        putBack(std::move(easy));
}

int CurlMultiDownloader::Engine::transfersAtOnce() const
{
    const int transfers = m_limits.transfers > 0 ? m_limits.transfers : DefaultTransfers;
    return m_limits.connections > 0 ? std::min(transfers, m_limits.connections) : transfers;
}

std::unique_ptr<EasyHandle> CurlMultiDownloader::Engine::takeHandle(const std::shared_ptr<CookieJar>& jar)
{
    std::unique_ptr<EasyHandle> handle;
    if (!m_idle.empty()) {
        handle = std::move(m_idle.back());
        m_idle.pop_back();
    } else {
        handle = newHandle();
    }
    if (handle != nullptr)
        handle->useJar(jar);
    return handle;
}

void CurlMultiDownloader::Engine::putBack(std::unique_ptr<EasyHandle> handle)
{
    if (handle != nullptr)
        m_idle.push_back(std::move(handle));
}

std::unique_ptr<EasyHandle> CurlMultiDownloader::Engine::newHandle() const
{
    auto handle = std::make_unique<EasyHandle>();
    handle->curl = curl_easy_init();
    if (handle->curl == nullptr)
        return nullptr;
    CURL* curl = handle->curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle->errors.data());
    // Timeout signals would hit the whole program; the threaded resolver keeps its timeouts without them.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Local files are read without curl (readLocalFile). A web server may send us elsewhere on the web, never into
    // the local file system.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_limits.maxRedirects);
    // No CURLOPT_FAILONERROR: it would end an error answer before its Retry-After is read. storeReceivedBytes
    // keeps nothing of an error page instead.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_limits.totalTimeoutSeconds);
    // Every encoding curl can decode is asked for (""), and an answer is saved decoded, as a browser shows it.
    // storeReceivedBytes counts the decoded bytes, so that a small compressed answer that unfolds past the limit
    // ends as "too large" once its decoded bytes pass it, with no more than that on the disk.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Refused before the transfer when the server announces the length (of the encoded answer, if encoded);
    // storeReceivedBytes counts the rest.
    if (m_limits.maxBytes > 0)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &storeReceivedBytes);
    // The cookie engine, with no file to read; its store is the context's jar (useJar).
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    return handle;
}

CurlMultiDownloader::CurlMultiDownloader(DownloadLimits limits, QObject* parent)
    : Downloader(parent), m_engine(std::make_unique<Engine>(*this, limits))
{
}

CurlMultiDownloader::~CurlMultiDownloader() = default;

std::shared_ptr<DownloadSession> CurlMultiDownloader::openSession(const DownloadContext& context)
{
    return m_engine->openSession(context);
}

Download* CurlMultiDownloader::start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                                     QObject* parent)
{
    return m_engine->start(session, item, parent);
}

const DownloadLimits& CurlMultiDownloader::limits() const
{
    return m_engine->limits();
}
