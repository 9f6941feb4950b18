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
    // Binding here rather than in start() fixes the port early, so url() gives usable addresses
    // while pages and configurations are still being built.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("BenchHttpServer cannot listen on 127.0.0.1");
}

BenchHttpServer::~BenchHttpServer()
{
    // The thread is joinable only after start(). Without stop() first, join() would wait on an
    // accept loop that never returns.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString BenchHttpServer::url(const QString& path) const
{
    // The path is inserted last, so an escape in it such as %20 is not taken for a placeholder.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void BenchHttpServer::serve(const QString& path, const QByteArray& body, const QString& contentType,
                            std::chrono::microseconds delay, bool counted)
{
    // Registering a path again replaces its earlier route.
    m_routes[path.toStdString()] = Route{body.toStdString(), contentType.toStdString(), delay, counted};
}

void BenchHttpServer::serveRequestCount(const QString& path)
{
    m_countPath = path.toStdString();
}

void BenchHttpServer::serveDownloadSpan(const QString& path)
{
    m_spanPath = path.toStdString();
}

namespace {

long long SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void BenchHttpServer::start()
{
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (!m_countPath.empty() && request.path == m_countPath) {
            response.set_content(std::to_string(m_counted.load()), "text/plain");
            return;
        }
        if (!m_spanPath.empty() && request.path == m_spanPath) {
            const long long answers = m_spanAnswers.exchange(0);
            const long long first = m_spanFirstNs.exchange(0);
            const long long last = m_spanLastNs.exchange(0);
            // For example, 2,000,000,000 and 2,500,000,000 ns give 0.5 seconds; with no answers
            // the result is 0.
            const double seconds = answers > 0 && last > first ? double(last - first) / 1e9 : 0.0;
            response.set_content("{\"answers\": " + std::to_string(answers) +
                                     ", \"seconds\": " + std::to_string(seconds) + "}",
                                 "application/json");
            return;
        }
        // find() and not operator[], which would insert unknown paths into a map that other
        // workers are reading.
        const auto route = m_routes.find(request.path);
        if (route == m_routes.end()) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        // A browser engine showing the page asks for its pictures with an Accept of its own; the span is of the
        // downloads of the program and of curl.
        const bool spanned =
            route->second.counted && request.get_header_value("Accept").find("image/") == std::string::npos;
        if (spanned) {
            long long none = 0;
            // Stores only while the value is still 0, so later requests leave the first time
            // alone. Taken before the delay, so the wait counts in the span.
            m_spanFirstNs.compare_exchange_strong(none, SteadyNanoseconds());
        }
        if (route->second.delay > std::chrono::microseconds::zero())
            std::this_thread::sleep_for(route->second.delay);
        response.set_content(route->second.body.data(), route->second.body.size(), route->second.contentType.c_str());
        if (route->second.counted)
            ++m_counted;
        if (spanned) {
            ++m_spanAnswers;
            const long long now = SteadyNanoseconds();
            long long last = m_spanLastNs.load();
            // Keeps the latest time when workers finish together: a failed exchange reloads last.
            // If 120 is stored before a worker brings 100, that worker stops and 120 stays.
            while (last < now && !m_spanLastNs.compare_exchange_weak(last, now)) {
            }
        }
    });
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing before the accept loop runs; connections already queue meanwhile.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
