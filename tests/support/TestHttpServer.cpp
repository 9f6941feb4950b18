#include "support/TestHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr auto StopCheckInterval = std::chrono::milliseconds(10);

// Large enough that a client never sees the end of a stalled body.
constexpr size_t StalledBodyLength = 1 << 20;

std::string toStd(const QString& text)
{
    return text.toStdString();
}

} // namespace

TestHttpServer::TestHttpServer() : m_server(std::make_unique<httplib::Server>())
{
    // An idle kept-alive connection holds a worker until this timeout, and the destructor waits for the workers.
    m_server->set_keep_alive_timeout(1);
    // Small answers on a kept-alive connection must not wait for the client's delayed acknowledgement.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(1000);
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
    m_stopping = true; // ends stalled and slow answers, which would otherwise keep their worker busy
    m_server->stop();
    m_thread.join();
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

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

void TestHttpServer::addSetCookie(const QString& path, const QString& setCookie)
{
    const std::lock_guard lock(m_mutex);
    routeLocked(path).setCookies.append(setCookie);
}

int TestHttpServer::requestCount(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.value(path).size());
}

QList<QMap<QString, QString>> TestHttpServer::requestHeaders(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    return m_requests.value(path);
}

int TestHttpServer::connectionCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

TestHttpServer::Route& TestHttpServer::routeLocked(const QString& path)
{
    return m_routes[path];
}

void TestHttpServer::handle(const httplib::Request& request, httplib::Response& response)
{
    const QString path = QString::fromStdString(request.path);
    QMap<QString, QString> headers;
    for (const auto& [name, value] : request.headers)
        headers.insert(QString::fromStdString(name), QString::fromStdString(value));

    Route route;
    {
        const std::lock_guard lock(m_mutex);
        m_requests[path].append(headers);
        m_connections.insert(
            QStringLiteral("%1:%2").arg(QString::fromStdString(request.remote_addr)).arg(request.remote_port));
        route = m_routes.value(path);
    }

    const bool refererOk = route.refererPrefix.isEmpty() ||
                           QString::fromStdString(request.get_header_value("Referer")).startsWith(route.refererPrefix);
    const bool cookieOk =
        route.cookie.isEmpty() || QString::fromStdString(request.get_header_value("Cookie")).contains(route.cookie);
    if (!refererOk || !cookieOk) {
        response.status = 403;
        response.set_content("forbidden", "text/plain");
        return;
    }

    for (const QString& setCookie : std::as_const(route.setCookies))
        response.set_header("Set-Cookie", toStd(setCookie));

    switch (route.kind) {
    case Route::Kind::Missing:
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    case Route::Kind::Body:
        response.status = route.status;
        response.set_content(route.body.constData(), static_cast<size_t>(route.body.size()), toStd(route.contentType));
        return;
    case Route::Kind::SlowBody:
        response.status = 200;
        response.set_content_provider(static_cast<size_t>(route.body.size()), toStd(route.contentType),
                                      [this, route](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (offset > 0 && !sleepUnlessStopping(route.pauseMs))
                                              return false;
                                          const size_t chunk = std::min(length, static_cast<size_t>(route.chunkBytes));
                                          return sink.write(route.body.constData() + offset, chunk);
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

bool TestHttpServer::sleepUnlessStopping(int milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(StopCheckInterval, end - now));
    }
    return false;
}
