#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace httplib {
class Server;
} // namespace httplib

// The HTTP server that end-to-end benchmarks download from, on 127.0.0.1. It is set up as a production web server
// would be, so that what a benchmark measures is the client: Nagle's algorithm off (otherwise every small answer on a
// kept-alive connection waits for the client's delayed acknowledgement, some 40 ms), up to 1,000 requests per
// connection, and enough workers that the connections a browser keeps open never make a download wait for one.
// The routes are fixed before serving starts, so answering takes no lock; the things recorded are a count of the
// answers of the routes marked as counted, which the route set by serveRequestCount() tells, and the span of those
// answers, which serveDownloadSpan() tells. A route may wait a
// while before it answers, standing in for a server that is some milliseconds away; the wait holds only the worker
// of that connection, so answers on other connections go on meanwhile.
class BenchHttpServer final
{
public:
    BenchHttpServer(); // throws std::runtime_error when it cannot listen
    ~BenchHttpServer();
    BenchHttpServer(const BenchHttpServer&) = delete;
    BenchHttpServer& operator=(const BenchHttpServer&) = delete;

    int port() const { return m_port; }
    QString url(const QString& path) const; // "http://127.0.0.1:<port><path>"; path as sent, already encoded

    // Only before start().
    void serve(const QString& path, const QByteArray& body, const QString& contentType,
               std::chrono::microseconds delay = std::chrono::microseconds::zero(), bool counted = false);
    // GET path answers, as text, how many requests of counted routes have been answered so far.
    void serveRequestCount(const QString& path);
    // GET path answers, as JSON, {"answers": n, "seconds": s}: the answers of counted routes since the last such
    // question, and the time from the first of their requests to the last answer; then it starts counting afresh.
    // The span of one client's downloads as the server saw them, whatever the client did before or after them;
    // requests that accept only pictures (a browser engine showing a page) are left out.
    void serveDownloadSpan(const QString& path);
    void start();

private:
    struct Route
    {
        std::string body;
        std::string contentType;
        std::chrono::microseconds delay;
        bool counted = false;
    };

    std::unique_ptr<httplib::Server> m_server;
    std::unordered_map<std::string, Route> m_routes;
    std::string m_countPath;
    std::atomic<long long> m_counted{0};
    std::string m_spanPath;
    // Of the counted answers since the span was last asked: their number, the steady clock's nanoseconds at the
    // first request and at the last answer (0: none yet).
    std::atomic<long long> m_spanAnswers{0};
    std::atomic<long long> m_spanFirstNs{0};
    std::atomic<long long> m_spanLastNs{0};
    std::thread m_thread;
    int m_port = 0;
};
