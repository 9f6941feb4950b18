#include "platform/CurlMultiDownloader.h"
#include "platform/DownloadRequest.h"
#include "platform/PartialDownloadFile.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int DefaultTransfers = 32;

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

// What every download started under one context sends.
struct Context
{
    QByteArray userAgent;
    QByteArray referer;
    std::shared_ptr<CookieJar> jar;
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

struct Waiting
{
    Downloader::Id id;
    QString address;
    QString path;
    std::shared_ptr<const Context> context; // the one of the start() call
};

// An answer on its way out. A complete download's file replaces its target only just before the answer is emitted,
// so that a download cancelled after it ended but before it was answered leaves its target as it was too.
struct Ready
{
    Downloader::Id id;
    DownloadResult result;
    std::unique_ptr<PartialDownloadFile> file; // closed, complete, not yet renamed over its target
};

struct Transfer
{
    Downloader::Id id = 0;
    std::unique_ptr<EasyHandle> handle;
    std::unique_ptr<PartialDownloadFile> file;
    QByteArray head;
    qint64 written = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t storeReceivedBytes(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const auto bytes = static_cast<qsizetype>(size * count);
    if (transfer->maxBytes > 0 && transfer->written + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // fewer bytes than given: curl ends the transfer
    }
    const qsizetype missing = DownloadResult::headSize - transfer->head.size();
    if (missing > 0)
        transfer->head.append(data, std::min(missing, bytes));
    if (!transfer->file->write(data, bytes)) {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->written += bytes;
    return static_cast<size_t>(bytes);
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

    Id start(const QString& address, const QString& path);
    void cancelAll();
    void setContext(const DownloadContext& context);
    const DownloadLimits& limits() const { return m_limits; }

private:
    struct SocketWatch
    {
        QSocketNotifier* read;
        QSocketNotifier* write;
    };

    static int onSocketChange(CURL*, curl_socket_t socket, int what, void* engine, void*);
    static int onTimerChange(CURLM*, long timeoutMs, void* engine);

    void watchSocket(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void advance();
    void collectFinished();
    void startWaiting();
    void begin(Waiting waiting);
    DownloadResult conclude(Transfer& transfer, CURLcode code);
    Ready saveDataAddress(Id id, const QString& address, const QString& path) const;
    void deliver();
    void stopAll();
    int transfersAtOnce() const;
    std::unique_ptr<EasyHandle> takeHandle(const std::shared_ptr<CookieJar>& jar);
    void putBack(std::unique_ptr<EasyHandle> handle);
    std::unique_ptr<EasyHandle> newHandle() const;

    CurlMultiDownloader& m_owner;
    const DownloadLimits m_limits;
    CURLM* m_multi = nullptr;
    QTimer m_curlTimer;  // the one timeout curl asks for
    QTimer m_queueTimer; // starts queued downloads from the event loop, never from within start()
    std::unordered_map<curl_socket_t, SocketWatch> m_sockets;
    std::deque<Waiting> m_waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_running;
    std::vector<std::unique_ptr<EasyHandle>> m_idle;
    std::shared_ptr<const Context> m_context;
    std::deque<Ready> m_ready; // answers still to emit
    Id m_lastId = 0;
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

    m_multi = curl_multi_init();
    if (m_multi != nullptr) {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocketChange);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimerChange);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(qMax(0, m_limits.connectionsPerHost)));
        curl_multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(qMax(0, m_limits.connections)));
        // Idle connections stay open for the next downloads, also after a command has ended.
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS,
                          long(std::max({16, transfersAtOnce(), m_limits.connectionsPerHost})));
    }
    setContext({});
}

CurlMultiDownloader::Engine::~Engine()
{
    stopAll();
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi); // closes the kept connections, telling onSocketChange
    m_multi = nullptr;
    m_idle.clear();
    m_context.reset();
    for (const auto& [socket, watch] : m_sockets) {
        delete watch.read;
        delete watch.write;
    }
}

Downloader::Id CurlMultiDownloader::Engine::start(const QString& address, const QString& path)
{
    const Id id = ++m_lastId;
    m_waiting.push_back({id, address, path, m_context});
    if (!m_queueTimer.isActive())
        m_queueTimer.start();
    return id;
}

void CurlMultiDownloader::Engine::cancelAll()
{
    stopAll();
}

void CurlMultiDownloader::Engine::setContext(const DownloadContext& context)
{
    auto next = std::make_shared<Context>();
    next->userAgent = context.userAgent.isEmpty() ? QByteArray(DownloadRequest::defaultUserAgent())
                                                  : DownloadRequest::headerValue(context.userAgent);
    next->referer = DownloadRequest::refererValue(context.referer);
    next->jar = std::make_shared<CookieJar>();
    m_context = next;

    // Downloads of the earlier context that still run keep its store until they end; idle handles move now, so
    // that the earlier store goes as soon as nothing uses it.
    std::unique_ptr<EasyHandle> loader = takeHandle(next->jar);
    if (loader != nullptr) {
        for (const DownloadCookie& cookie : context.cookies) {
            const QByteArray line = DownloadRequest::cookieFileLine(cookie);
            if (!line.isEmpty())
                curl_easy_setopt(loader->curl, CURLOPT_COOKIELIST, line.constData());
        }
        putBack(std::move(loader));
    }
    for (const std::unique_ptr<EasyHandle>& handle : m_idle)
        handle->useJar(next->jar);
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
    curl_multi_socket_action(m_multi, socket, events, &running);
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
        curl_multi_remove_handle(m_multi, curl);
        const auto found = m_running.find(curl);
        if (found == m_running.end())
            continue;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        m_running.erase(found);
        DownloadResult result = conclude(*transfer, code);
        putBack(std::move(transfer->handle));
        std::unique_ptr<PartialDownloadFile> complete;
        if (result)
            complete = std::move(transfer->file);
        m_ready.push_back({transfer->id, std::move(result), std::move(complete)});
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
        m_ready.push_back({waiting.id, DownloadResult::failure(reason), nullptr});
    };
    const QString address = waiting.address.trimmed();
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        m_ready.push_back(saveDataAddress(waiting.id, address, waiting.path));
        return;
    }
    const QByteArray encoded = DownloadRequest::encodeAddress(address);
    if (encoded.isEmpty())
        return fail(QStringLiteral("not a valid address"));
    auto transfer = std::make_unique<Transfer>();
    transfer->id = waiting.id;
    transfer->maxBytes = m_limits.maxBytes;
    transfer->file = std::make_unique<PartialDownloadFile>(waiting.path);
    if (!transfer->file->isOpen())
        return fail(transfer->file->error());
    transfer->handle = m_multi != nullptr ? takeHandle(waiting.context->jar) : nullptr;
    if (transfer->handle == nullptr)
        return fail(QStringLiteral("the download service could not be started"));

    CURL* curl = transfer->handle->curl;
    const Context& context = *waiting.context;
    transfer->handle->errors.fill('\0');
    curl_easy_setopt(curl, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, context.userAgent.constData());
    curl_easy_setopt(curl, CURLOPT_REFERER, context.referer.isEmpty() ? nullptr : context.referer.constData());
    // Over TLS a host may offer HTTP/2: wait for the first connection to tell, then multiplex on it instead of
    // opening more. Plain http is HTTP/1.1 here, with nothing to wait for.
    curl_easy_setopt(curl, CURLOPT_PIPEWAIT, encoded.startsWith("https:") ? 1L : 0L);
    if (curl_multi_add_handle(m_multi, curl) != CURLM_OK) {
        putBack(std::move(transfer->handle));
        return fail(QStringLiteral("the download service could not be started"));
    }
    m_running.emplace(curl, std::move(transfer));
}

DownloadResult CurlMultiDownloader::Engine::conclude(Transfer& transfer, CURLcode code)
{
    long status = 0;
    curl_easy_getinfo(transfer.handle->curl, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.tooLarge)
        return DownloadResult::failure(QStringLiteral("too large"));
    if (transfer.writeFailed)
        return DownloadResult::failure(transfer.file->error());
    if (code != CURLE_OK)
        return DownloadResult::failure(plainReason(code, status, transfer.handle->errors.data()));
    // A final answer outside 2xx, such as a redirect without a target, carries no picture. File addresses have no
    // status.
    if (status != 0 && (status < 200 || status > 299))
        return DownloadResult::failure(QStringLiteral("HTTP %1").arg(status));
    if (!transfer.file->close())
        return DownloadResult::failure(transfer.file->error());
    return DownloadResult::success(std::move(transfer.head), transfer.written);
}

Ready CurlMultiDownloader::Engine::saveDataAddress(Id id, const QString& address, const QString& path) const
{
    QByteArray bytes;
    const DownloadResult decoded = decodeDataAddress(address, m_limits.maxBytes, bytes);
    if (!decoded)
        return {id, decoded, nullptr};
    auto file = std::make_unique<PartialDownloadFile>(path);
    if (!file->isOpen() || !file->write(bytes.constData(), bytes.size()) || !file->close())
        return {id, DownloadResult::failure(file->error()), nullptr};
    return {id, DownloadResult::success(bytes.left(DownloadResult::headSize), bytes.size()), std::move(file)};
}

void CurlMultiDownloader::Engine::deliver()
{
    const QPointer<CurlMultiDownloader> alive(&m_owner);
    while (!m_ready.empty()) {
        Ready next = std::move(m_ready.front());
        m_ready.pop_front();
        if (next.file != nullptr && !next.file->commit())
            next.result = DownloadResult::failure(next.file->error());
        next.file.reset();
        Q_EMIT m_owner.finished(next.id, next.result);
        if (alive.isNull())
            return;
    }
}

void CurlMultiDownloader::Engine::stopAll()
{
    m_waiting.clear();
    m_ready.clear();
    // Removing a handle ends its transfer at once and closes a connection left in the middle of an answer.
    auto running = std::exchange(m_running, {});
    for (auto& [curl, transfer] : running) {
        curl_multi_remove_handle(m_multi, curl);
        transfer->file.reset(); // removes the temporary file
        putBack(std::move(transfer->handle));
    }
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
    if (handle == nullptr)
        return;
    handle->useJar(m_context->jar);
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
    // The saved bytes are the bytes sent: no encoding is asked for (no CURLOPT_ACCEPT_ENCODING), and one that a
    // server sends anyway is not decoded, so a small compressed answer cannot unfold into a huge file.
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Refused before the transfer when the server announces the length; storeReceivedBytes counts the rest.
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

Downloader::Id CurlMultiDownloader::start(const QString& address, const QString& path)
{
    return m_engine->start(address, path);
}

void CurlMultiDownloader::cancelAll()
{
    m_engine->cancelAll();
}

void CurlMultiDownloader::setContext(const DownloadContext& context)
{
    m_engine->setContext(context);
}

const DownloadLimits& CurlMultiDownloader::limits() const
{
    return m_engine->limits();
}
