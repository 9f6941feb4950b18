/*
 * Answers scripted routes over HTTP or TLS on worker threads while the test changes the routes and
 * reads the records. The setters edit an entry of m_routes under m_mutex; handle() records each
 * request under the same mutex, copies its route, and then holds, delays, fails or answers the
 * request from that copy. Requests held for reverse order pass the turn along through m_turns.
 * Waits inside the handlers watch m_stopping, which lets the destructor stop the server and join
 * its thread without waiting for long answers to finish.
 */
#include "support/TestHttpServer.h"

#include <QUrl>

#include <httplib.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace {

// Handler sleeps are cut into slices of this length, so even a long delay ends soon after
// m_stopping is set.
constexpr auto StopCheckInterval = std::chrono::milliseconds(10);

// Large enough that a client never sees the end of a stalled body.
constexpr size_t StalledBodyLength = 1 << 20;

// Enough workers that every connection a test opens is served at once: one waits on a connection for its life.
constexpr size_t Workers = 48;

// Counted from the moment each request starts to wait; it covers both the gathering of the group
// and the answers that go ahead of this one.
constexpr auto ReverseOrderPatience = std::chrono::seconds(10);

std::string toStd(const QString& text)
{
    return text.toStdString();
}

// The server's worker pool, counting the connections it has taken and not yet closed: each task is one connection,
// from its acceptance to its close.
class ConnectionCountingPool final : public httplib::TaskQueue
{
public:
    // The counters are held by reference and must outlive the pool. They are members of
    // TestHttpServer, whose destructor joins the listening thread before they go.
    ConnectionCountingPool(std::atomic<int>& open, std::atomic<int>& most) : m_pool(Workers), m_open(open), m_most(most)
    {
    }

    // Counts a connection when it is handed over, not when a worker takes it up, so one that still
    // waits in the queue is open too.
    void enqueue(std::function<void()> connection) override
    {
        const int now = ++m_open;
        int most = m_most.load();
        // Raises the peak without a lock. When another thread has changed it, the exchange fails
        // and loads the newer value into `most`. With a peak of 3 and `now` at 5, a rival's 4
        // costs one more round, while a rival's 6 ends the loop.
        while (now > most && !m_most.compare_exchange_weak(most, now)) {
        }
        m_pool.enqueue([this, connection = std::move(connection)] {
            connection();
            --m_open;
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::atomic<int>& m_open;
    std::atomic<int>& m_most;
};

QByteArray gzip(const QByteArray& bytes)
{
    z_stream stream{};
    // 15 is zlib's largest window, 32 KB; the added 16 asks for a gzip header and trailer instead
    // of zlib's own wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    // deflateBound() gives the worst-case size for this stream, so one deflate() call with
    // Z_FINISH has room to complete. The spare bytes are cut off afterwards.
    QByteArray compressed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    compressed.truncate(static_cast<qsizetype>(stream.total_out));
    // The stream is freed before the result is checked, so the throw below leaks nothing.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib cannot compress");
    return compressed;
}

// A key and a certificate for 127.0.0.1 and localhost, signed with that key: a TLS server no client trusts.
struct SelfSignedCertificate
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{X509_new(), &X509_free};

    // The signature covers the whole certificate body, so the names, dates, key and extension must
    // all be in place before X509_sign().
    SelfSignedCertificate()
    {
        X509* cert = certificate.get();
        if (key == nullptr || cert == nullptr)
            throw std::runtime_error("OpenSSL cannot make a key");
        // The encoded version counts from zero: 2 means X.509 version 3, the one that allows
        // extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from one hour before now to seven days after. The early start keeps it valid for a
        // clock that lags a little.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509_set_pubkey(cert, key.get());
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The certificate is passed as both issuer and subject because it signs itself.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // Clients compare the host with these alternative names. url() uses the numeric address,
        // which needs an IP entry; a DNS entry would not match it.
        X509_EXTENSION* names =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        const bool extended = names != nullptr && X509_add_ext(cert, names, -1) == 1;
        // X509_add_ext() stores a copy, so this one is freed whether or not it was added; freeing
        // null does nothing.
        X509_EXTENSION_free(names);
        if (!extended || X509_sign(cert, key.get(), EVP_sha256()) == 0)
            throw std::runtime_error("OpenSSL cannot sign a certificate");
    }
};

// Both kinds come back as httplib::Server, so routing and shutdown are the same for HTTP and TLS.
std::unique_ptr<httplib::Server> newServer(TestHttpServer::Scheme scheme)
{
    if (scheme == TestHttpServer::Scheme::Http)
        return std::make_unique<httplib::Server>();
    const SelfSignedCertificate made;
    // The server takes its own references to both.
    auto server = std::make_unique<httplib::SSLServer>(made.certificate.get(), made.key.get());
    if (!server->is_valid())
        throw std::runtime_error("TestHttpServer cannot set up TLS");
    return server;
}

} // namespace

// Everything is configured before the thread starts. The port is bound on the caller's thread, so
// m_port is known on return and a failed bind throws while there is no thread to join yet.
TestHttpServer::TestHttpServer(Scheme scheme) : m_scheme(scheme), m_server(newServer(scheme))
{
    m_clock.start();
    // An idle kept-alive connection holds a worker until this timeout, and the destructor waits for the workers.
    m_server->set_keep_alive_timeout(1);
    // Small answers on a kept-alive connection must not wait for the client's delayed acknowledgement.
    m_server->set_tcp_nodelay(true);
    // The server closes a connection after this many requests. A high limit keeps a long run on
    // one connection from showing up as several in connectionCount().
    m_server->set_keep_alive_max_count(1000);
    // httplib calls this when it starts to listen and takes ownership of the returned pool.
    m_server->new_task_queue = [this] {
        return new ConnectionCountingPool(m_openConnections, m_mostConnectionsAtOnce);
    };
    // One handler takes all paths, and httplib passes HEAD requests to the GET handlers as well.
    m_server->Get(".*",
                  [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("TestHttpServer cannot listen on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing before the accept loop runs, so wait for it; connections already queue meanwhile.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer()
{
    {
        // The flag changes under the mutex so that a held request cannot check it, find it unset,
        // and then fall asleep just after the notification below.
        const std::lock_guard lock(m_mutex);
        m_stopping = true; // ends stalled, slow and held answers, which would otherwise keep their worker busy
    }
    m_turns.notify_all();
    // stop() ends the accept loop; the listening thread then shuts the pool down and waits for its
    // workers. The flag must therefore be set before the join.
    m_server->stop();
    m_thread.join();
}

QString TestHttpServer::url(const QString& path) const
{
    const QString scheme = m_scheme == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http");
    // The path goes in last, so an escape in it such as %20 is not taken for the placeholder of a
    // later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
}

// Like the other setters, this edits the path's route in place, so a delay, fault or required
// header set earlier stays in force.
void TestHttpServer::serve(const QString& path, const QByteArray& body, const QString& contentType, int status)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Body;
    route.body = body;
    route.contentType = contentType;
    route.status = status;
}

void TestHttpServer::serveSlowly(const QString& path, const QByteArray& body, int chunkBytes, int pauseMs,
                                 const QString& contentType)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::SlowBody;
    route.body = body;
    route.contentType = contentType;
    // At least one byte per chunk, since a chunk of zero would never move the offset forward.
    route.chunkBytes = qMax(1, chunkBytes);
    route.pauseMs = qMax(0, pauseMs);
}

void TestHttpServer::serveStatus(const QString& path, int status)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Status;
    route.status = status;
}

void TestHttpServer::redirect(const QString& path, const QString& toPath, int status)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Redirect;
    route.location = toPath;
    route.status = status;
}

void TestHttpServer::stall(const QString& path)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).kind = Route::Kind::Stall;
}

void TestHttpServer::serveTruncated(const QString& path, const QByteArray& body, int sentBytes)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Truncated;
    route.body = body;
    route.contentType = QStringLiteral("application/octet-stream");
    // Kept between 0 and the body's size, so the handler cannot read past the body.
    route.sentBytes = qBound(0, sentBytes, static_cast<int>(body.size()));
}

void TestHttpServer::serveChunked(const QString& path, const QByteArray& body)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Chunked;
    route.body = body;
    route.contentType = QStringLiteral("application/octet-stream");
}

QByteArray TestHttpServer::serveGzipped(const QString& path, const QByteArray& body)
{
    // Compressed before the lock is taken, so that requests under way do not wait for it.
    const QByteArray compressed = gzip(body);
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    route.kind = Route::Kind::Body;
    route.body = compressed;
    route.contentType = QStringLiteral("image/jpeg");
    route.contentEncoding = QStringLiteral("gzip");
    return compressed;
}

void TestHttpServer::delay(const QString& path, int milliseconds)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).delayMs = qMax(0, milliseconds);
}

void TestHttpServer::delayHead(const QString& path, int milliseconds)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).headDelayMs = qMax(0, milliseconds);
}

// Starts a new group. A turn of -1 means that nobody may go yet; the last request to arrive sets
// the first turn. A count of 0 holds nothing.
void TestHttpServer::answerInReverseOrder(int count)
{
    const std::lock_guard lock(m_mutex);
    m_reverseCount = qMax(0, count);
    m_reverseArrived = 0;
    m_reverseNext = -1;
}

void TestHttpServer::requireReferer(const QString& path, const QString& refererPrefix)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).refererPrefix = refererPrefix;
}

void TestHttpServer::requireCookie(const QString& path, const QString& cookie)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).cookie = cookie;
}

void TestHttpServer::requireHeader(const QString& path, const QString& name, const QString& value)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).requiredHeaders.append({name, value});
}

void TestHttpServer::addSetCookie(const QString& path, const QString& setCookie)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).setCookies.append(setCookie);
}

// Faults queue up behind those already set: two with status 503 followed by one Cut give 503, 503
// and a cut answer, in that order.
void TestHttpServer::failNext(const QString& path, int count, const Fault& fault)
{
    const std::lock_guard lock(m_mutex);
    Route& route = routeLocked(path);
    for (int i = 0; i < count; ++i)
        route.faults.append(fault);
}

// value() gives an empty list for a path that was never requested and, unlike operator[], adds no
// entry.
QList<qint64> TestHttpServer::requestTimes(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return m_requestTimes.value(path);
}

void TestHttpServer::addHeader(const QString& path, const QString& name, const QString& value)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).headers.append({name, value});
}

int TestHttpServer::requestCount(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.value(path).size());
}

qint64 TestHttpServer::bytesSent(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return m_bytesSent.value(path);
}

QList<QMap<QString, QString>> TestHttpServer::requestHeaders(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return m_requests.value(path);
}

QStringList TestHttpServer::requestTargets(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return m_targets.value(path);
}

// Connections are told apart by remote address and port, so a port that a client uses again after
// closing counts once.
int TestHttpServer::connectionCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

int TestHttpServer::mostConnectionsAtOnce() const
{
    return m_mostConnectionsAtOnce.load();
}

QStringList TestHttpServer::requestOrder() const
{
    const std::lock_guard lock(m_mutex);
    return m_requestOrder;
}

QStringList TestHttpServer::answerOrder() const
{
    const std::lock_guard lock(m_mutex);
    return m_answerOrder;
}

// Creates a route of kind Missing on first use, so delay() or failNext() may come before serve().
// The caller holds m_mutex and must drop the reference with it, because a later insertion can move
// the entries.
TestHttpServer::Route& TestHttpServer::routeLocked(const QString& path)
{
    return m_routes[path];
}

void TestHttpServer::handle(const httplib::Request& request, httplib::Response& response)
{
    // A route of the path with this request's query comes before the route of the path alone.
    QString path = QString::fromStdString(request.path);
    const std::string::size_type mark = request.target.find('?');
    // Decoded because routes are given decoded. A plus sign stays a plus; it does not become a
    // space.
    const QString query = mark == std::string::npos
                              ? QString()
                              : QUrl::fromPercentEncoding(QByteArray::fromStdString(request.target.substr(mark + 1)));
    {
        const std::lock_guard lock(m_mutex);
        // For the target "/page.html?id=1" the key gains the query only if such a route exists;
        // otherwise it stays "/page.html". The records below use the same key.
        if (!query.isEmpty() && m_routes.contains(path + QLatin1Char('?') + query))
            path += QLatin1Char('?') + query;
        m_targets[path].append(QString::fromStdString(request.target));
    }
    QMap<QString, QString> headers;
    // insert() replaces, so a header that is sent several times leaves one value in the record.
    for (const auto& [name, value] : request.headers)
        headers.insert(QString::fromStdString(name), QString::fromStdString(value));

    Route route;
    std::optional<Fault> fault;
    bool held = false;
    {
        // Recording, taking a fault and copying the route share one lock, so two requests cannot
        // take the same fault, and a later change of the route does not touch an answer already
        // chosen.
        std::unique_lock lock(m_mutex);
        m_requests[path].append(headers);
        m_requestTimes[path].append(m_clock.elapsed());
        // The fault is removed from the stored route, not from the copy, or it would strike again.
        // find() avoids creating an entry for an unknown path.
        const auto live = m_routes.find(path);
        if (live != m_routes.end() && !live->faults.isEmpty())
            fault = live->faults.takeFirst();
        m_requestOrder.append(path);
        m_connections.insert(
            QStringLiteral("%1:%2").arg(QString::fromStdString(request.remote_addr)).arg(request.remote_port));
        route = m_routes.value(path);
        // With a count of 3 the requests draw tickets 0, 1 and 2. The third sets the turn to 2 and
        // goes at once; each release then lowers the turn to 1, to 0 and finally to -1, which ends
        // the group.
        if (m_reverseArrived < m_reverseCount) {
            const int ticket = m_reverseArrived++;
            if (m_reverseArrived == m_reverseCount) {
                m_reverseNext = ticket;
                m_turns.notify_all();
            }
            held = waitForTurnInReverse(lock, ticket);
        }
    }
    // Waits without the lock, so other requests go on. A false result means that the server is
    // stopping, and the scripted answer is given up.
    if (route.delayMs > 0 && !sleepUnlessStopping(route.delayMs))
        return;
    if (request.method == "HEAD" && route.headDelayMs > 0 && !sleepUnlessStopping(route.headDelayMs))
        return;
    {
        // Noted after holds and delays, which is why answerOrder() can differ from requestOrder().
        const std::lock_guard lock(m_mutex);
        m_answerOrder.append(path);
    }
    // The next held answer goes once this one has been sent whole (or has failed).
    const httplib::ContentProviderResourceReleaser releaseNext = [this, held](bool) {
        if (held)
            releaseNextInReverse();
    };
    if (held && route.kind == Route::Kind::Body && route.refererPrefix.isEmpty() && route.cookie.isEmpty() &&
        route.requiredHeaders.isEmpty()) {
        response.status = 200;
        if (!route.contentEncoding.isEmpty())
            response.set_header("Content-Encoding", toStd(route.contentEncoding));
        // httplib calls releaseNext when the transfer ends. set_content() would return before a
        // byte was sent, too early to pass the turn on. The provider runs after handle() has
        // returned, so it keeps its own copy of the route.
        response.set_content_provider(
            static_cast<size_t>(route.body.size()), toStd(route.contentType),
            [route](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(route.body.constData() + offset, length);
            },
            releaseNext);
        return;
    }
    if (held)
        releaseNextInReverse();

    if (fault && fault->kind == Fault::Kind::Status) {
        response.status = fault->status;
        if (!fault->retryAfter.isEmpty())
            response.set_header("Retry-After", toStd(fault->retryAfter));
        response.set_content(QStringLiteral("status %1").arg(fault->status).toStdString(), "text/plain");
        return;
    }
    if (fault) {
        const bool stall = fault->kind == Fault::Kind::Stall;
        // For a body of 9 bytes half is 4: the length 9 is announced, the first call writes 4
        // bytes, and the call at offset 4 ends the answer at once for Cut or after the server
        // stops for Stall.
        const size_t half = static_cast<size_t>(route.body.size() / 2);
        response.status = 200;
        response.set_content_provider(static_cast<size_t>(route.body.size()), toStd(route.contentType),
                                      [this, route, half, stall](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset < half)
                                              return sink.write(route.body.constData() + offset, half - offset);
                                          while (stall && sleepUnlessStopping(StopCheckInterval.count())) {
                                          }
                                          return false; // closes the connection short of the length
                                      });
        return;
    }

    // An empty setting turns its check off. A request without a Referer yields an empty string,
    // which fails any prefix that is set.
    const bool refererOk = route.refererPrefix.isEmpty() ||
                           QString::fromStdString(request.get_header_value("Referer")).startsWith(route.refererPrefix);
    const bool cookieOk =
        route.cookie.isEmpty() || QString::fromStdString(request.get_header_value("Cookie")).contains(route.cookie);
    const bool headersOk =
        std::all_of(route.requiredHeaders.cbegin(), route.requiredHeaders.cend(), [&](const auto& required) {
            // Presence is tested first because a missing header reads as an empty string, which
            // would pass for a required empty value.
            return request.has_header(toStd(required.first)) &&
                   QString::fromStdString(request.get_header_value(toStd(required.first))) == required.second;
        });
    if (!refererOk || !cookieOk || !headersOk) {
        response.status = 403;
        response.set_content("forbidden", "text/plain");
        return;
    }

    // set_header() adds instead of replacing, so each cookie gets a header of its own. Refused
    // requests have already returned and get none of these.
    for (const QString& setCookie : std::as_const(route.setCookies))
        response.set_header("Set-Cookie", toStd(setCookie));
    for (const auto& [name, value] : std::as_const(route.headers))
        response.set_header(toStd(name), toStd(value));

    switch (route.kind) {
    case Route::Kind::Missing:
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    case Route::Kind::Body:
        response.status = route.status;
        if (!route.contentEncoding.isEmpty())
            response.set_header("Content-Encoding", toStd(route.contentEncoding));
        response.set_content(route.body.constData(), static_cast<size_t>(route.body.size()), toStd(route.contentType));
        return;
    case Route::Kind::SlowBody:
        response.status = 200;
        response.set_content_provider(static_cast<size_t>(route.body.size()), toStd(route.contentType),
                                      [this, route, path](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (offset > 0 && !sleepUnlessStopping(route.pauseMs))
                                              return false;
                                          // httplib calls again with the next offset until the
                                          // length is reached. A body of 25 bytes in chunks of 10
                                          // goes out as 10, 10 and 5, the last one limited by
                                          // `length`.
                                          const size_t chunk = std::min(length, static_cast<size_t>(route.chunkBytes));
                                          if (!sink.write(route.body.constData() + offset, chunk))
                                              return false;
                                          // Counted after a successful write, so a chunk that the
                                          // connection refused is left out. The lock is taken per
                                          // chunk and not held during the pause.
                                          const std::lock_guard lock(m_mutex);
                                          m_bytesSent[path] += qint64(chunk);
                                          return true;
                                      });
        return;
    case Route::Kind::Status:
        response.status = route.status;
        // These answers have no body; sending one anyway would spoil the next answer on a kept-alive connection.
        if (route.status >= 200 && route.status != 204 && route.status != 304)
            response.set_content(QStringLiteral("status %1").arg(route.status).toStdString(), "text/plain");
        return;
    case Route::Kind::Redirect:
        response.set_redirect(toStd(route.location), route.status);
        return;
    case Route::Kind::Truncated:
        response.status = 200;
        response.set_content_provider(static_cast<size_t>(route.body.size()), toStd(route.contentType),
                                      [route](size_t offset, size_t, httplib::DataSink& sink) {
                                          // With 3 of 10 bytes to send, the first call writes 3
                                          // and the next, at offset 3, ends the answer. With 0
                                          // nothing is written at all.
                                          if (offset >= static_cast<size_t>(route.sentBytes))
                                              return false; // closes the connection short of the length
                                          return sink.write(route.body.constData() + offset,
                                                            static_cast<size_t>(route.sentBytes) - offset);
                                      });
        return;
    case Route::Kind::Chunked:
        response.status = 200;
        response.set_chunked_content_provider(
            toStd(route.contentType), [route](size_t offset, httplib::DataSink& sink) {
                const size_t size = static_cast<size_t>(route.body.size());
                // No length is announced, so done() has to mark the end; an empty body gets there
                // on the first call. A body of 40000 bytes goes out as 16384, 16384 and 7232.
                if (offset < size)
                    sink.write(route.body.constData() + offset, std::min<size_t>(size - offset, 16 * 1024));
                else
                    sink.done();
                return true;
            });
        return;
    case Route::Kind::Stall:
        response.status = 200;
        response.set_content_provider(StalledBodyLength, "application/octet-stream",
                                      [this](size_t, size_t, httplib::DataSink&) {
                                          while (sleepUnlessStopping(StopCheckInterval.count())) {
                                          }
                                          return false;
                                      });
        return;
    }
}

// True once the whole time has passed, false when the server is stopping. The steady clock keeps a
// change of the system time from stretching or cutting the sleep.
bool TestHttpServer::sleepUnlessStopping(int milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        // The last slice is cut to what remains: 25 ms become about 10, 10 and 5.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(StopCheckInterval, end - now));
    }
    return false;
}

// The caller holds the lock; the wait gives it up while sleeping, so that the rest of the group
// can arrive, and has it again on return. A timeout or a stop gives false, and handle() then
// treats the request as not held.
bool TestHttpServer::waitForTurnInReverse(std::unique_lock<std::mutex>& lock, int ticket)
{
    const auto deadline = std::chrono::steady_clock::now() + ReverseOrderPatience;
    const bool myTurn = m_turns.wait_until(lock, deadline, [&] { return m_stopping || m_reverseNext == ticket; });
    return myTurn && !m_stopping;
}

void TestHttpServer::releaseNextInReverse()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_reverseNext >= 0)
            --m_reverseNext;
        // Once ticket 0 is done the turn falls below zero and the group is cleared, so later
        // requests are not held.
        if (m_reverseNext < 0)
            m_reverseCount = m_reverseArrived = 0;
    }
    // Each waiter looks for its own ticket, so all are woken; waking just one could pick a request
    // whose turn has not come.
    m_turns.notify_all();
}
