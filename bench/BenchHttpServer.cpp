#include "BenchHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t RequestsPerConnection = 1000;
constexpr time_t IdleConnectionSeconds = 5;
// Three browser panes keep up to six connections each, and the downloader up to six more.
constexpr size_t Workers = 32;

} // namespace

BenchHttpServer::BenchHttpServer() : m_server(std::make_unique<httplib::Server>())
{
    m_server->new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_max_count(RequestsPerConnection);
    m_server->set_keep_alive_timeout(IdleConnectionSeconds);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("BenchHttpServer cannot listen on 127.0.0.1");
}

BenchHttpServer::~BenchHttpServer()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString BenchHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void BenchHttpServer::serve(const QString& path, const QByteArray& body, const QString& contentType,
                            std::chrono::microseconds delay, bool counted)
{
    m_routes[path.toStdString()] = Route{body.toStdString(), contentType.toStdString(), delay, counted};
}

void BenchHttpServer::serveRequestCount(const QString& path)
{
    m_countPath = path.toStdString();
}

void BenchHttpServer::start()
{
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (!m_countPath.empty() && request.path == m_countPath) {
            response.set_content(std::to_string(m_counted.load()), "text/plain");
            return;
        }
        const auto route = m_routes.find(request.path);
        if (route == m_routes.end()) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        if (route->second.delay > std::chrono::microseconds::zero())
            std::this_thread::sleep_for(route->second.delay);
        response.set_content(route->second.body.data(), route->second.body.size(), route->second.contentType.c_str());
        if (route->second.counted)
            ++m_counted;
    });
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing before the accept loop runs; connections already queue meanwhile.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
