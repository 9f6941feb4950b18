#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// A small HTTP server on 127.0.0.1 for tests and benchmarks. It listens on a free port from construction to
// destruction and answers GET (and HEAD) from a table of scripted routes; any other path gets 404. Paths are given
// decoded, as "/图 片.jpg", and match the request's percent-decoded path. Keep-alive is on, so a client that reuses
// its connection shows up as one connection in connectionCount(). Up to 48 connections are served at once. A path
// given with a query ("/page.html?id=1", decoded) answers only requests with that query, before the path alone; the
// requests it answers are counted under it.
class TestHttpServer final
{
public:
    enum class Scheme
    {
        Http,
        // TLS with a certificate for 127.0.0.1 and localhost that the server signs itself when it starts, so that
        // no client trusts it.
        Https,
    };

    explicit TestHttpServer(Scheme scheme = Scheme::Http); // throws std::runtime_error when it cannot listen
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" (https for a TLS server), path as given (not encoded)
    QString url(const QString& path) const;

    // status: a page of another status than 200 with a body of its own, like a server's "not found" page.
    void serve(const QString& path, const QByteArray& body,
               const QString& contentType = QStringLiteral("application/octet-stream"), int status = 200);
    // Sends the body in chunks of chunkBytes with a pause of pauseMs before each chunk after the first.
    void serveSlowly(const QString& path, const QByteArray& body, int chunkBytes, int pauseMs,
                     const QString& contentType = QStringLiteral("application/octet-stream"));
    void serveStatus(const QString& path, int status);
    // toPath may be a path on this server or a whole address.
    void redirect(const QString& path, const QString& toPath, int status = 302);
    // Sends the headers of a large body and then nothing, until the server stops.
    void stall(const QString& path);
    // Announces the length of body, sends its first sentBytes and closes the connection.
    void serveTruncated(const QString& path, const QByteArray& body, int sentBytes);
    // Sends the body in chunks, without announcing its length.
    void serveChunked(const QString& path, const QByteArray& body);
    // Sends body gzip-compressed with "Content-Encoding: gzip", whatever the client asks for; gives the bytes sent.
    QByteArray serveGzipped(const QString& path, const QByteArray& body);
    // The route's answers wait this long before they start.
    void delay(const QString& path, int milliseconds);
    // The route's answers to HEAD requests alone wait this long before they start (as long as the server runs).
    void delayHead(const QString& path, int milliseconds);
    // Holds the next `count` requests (any path) until all of them have come, then answers them from the last that
    // came to the first, each after the answer before it has been sent whole. Held requests that stay fewer than
    // `count` are answered after 10 s, so that a test that fails does not hang.
    void answerInReverseOrder(int count);

    // Hot-link protection: 403 unless the Referer starts with refererPrefix and the Cookie header contains cookie.
    // Either check may be set alone; both keep the route's answer otherwise.
    void requireReferer(const QString& path, const QString& refererPrefix);
    void requireCookie(const QString& path, const QString& cookie);
    // 403 unless the request's header `name` is `value` exactly; may be set for several headers.
    void requireHeader(const QString& path, const QString& name, const QString& value);
    // Adds a Set-Cookie header, e.g. "sid=42; Path=/", to the route's answers; once per cookie.
    void addSetCookie(const QString& path, const QString& setCookie);
    // Adds a header of any other kind to the route's answers, e.g. "Referrer-Policy: no-referrer".
    void addHeader(const QString& path, const QString& name, const QString& value);

    // What goes wrong with a request, as with a flaky server.
    struct Fault
    {
        enum class Kind
        {
            Status, // an answer with `status` and a short text body, and Retry-After when `retryAfter` is set
            Cut,    // announces the route's whole body, sends its first half and closes the connection
            Stall,  // announces the route's whole body, sends its first half, then nothing until the server stops
        };
        Kind kind = Kind::Status;
        int status = 503;
        QString retryAfter;
    };
    // The next `count` requests of the path go wrong as `fault` says; the ones after them get the route's answer.
    void failNext(const QString& path, int count, const Fault& fault);

    int requestCount(const QString& path) const;
    // The body bytes of the path's answers sent by serveSlowly() that the connection took, over all its requests.
    qint64 bytesSent(const QString& path) const;
    // When each request of the path came, in milliseconds since the server started.
    QList<qint64> requestTimes(const QString& path) const;
    QList<QMap<QString, QString>> requestHeaders(const QString& path) const; // one map per request, in order
    QStringList requestTargets(const QString& path) const; // each request's target as sent, query included
    int connectionCount() const;                           // distinct client connections so far
    int mostConnectionsAtOnce() const; // the largest number of client connections that were open at the same time
    QStringList requestOrder() const;  // the paths of all requests, in the order they came
    QStringList answerOrder() const;   // the same, in the order their answers started

private:
    struct Route
    {
        enum class Kind
        {
            Missing,
            Body,
            SlowBody,
            Status,
            Redirect,
            Stall,
            Truncated,
            Chunked
        };
        Kind kind = Kind::Missing;
        QByteArray body;
        QString contentType;
        int status = 200;
        QString location;
        int chunkBytes = 0;
        int pauseMs = 0;
        int delayMs = 0;
        int headDelayMs = 0;
        int sentBytes = 0;
        QString contentEncoding;
        QString refererPrefix;
        QString cookie;
        QList<std::pair<QString, QString>> requiredHeaders;
        QStringList setCookies;
        QList<Fault> faults; // for the next requests, first first
        QList<std::pair<QString, QString>> headers;
    };

    Route& routeLocked(const QString& path);
    void handle(const httplib::Request& request, httplib::Response& response);
    bool sleepUnlessStopping(int milliseconds) const;
    bool waitForTurnInReverse(std::unique_lock<std::mutex>& lock, int ticket);
    void releaseNextInReverse();

    Scheme m_scheme;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    int m_port = 0;
    std::atomic<int> m_openConnections{0};
    std::atomic<int> m_mostConnectionsAtOnce{0};

    mutable std::mutex m_mutex; // guards everything below; handlers run on the server's worker threads
    QHash<QString, Route> m_routes;
    QHash<QString, QList<QMap<QString, QString>>> m_requests;
    QHash<QString, QStringList> m_targets;
    QHash<QString, QList<qint64>> m_requestTimes;
    QHash<QString, qint64> m_bytesSent;
    QElapsedTimer m_clock;
    QSet<QString> m_connections;
    QStringList m_requestOrder;
    QStringList m_answerOrder;
    std::condition_variable m_turns; // held requests wait here for their turn
    int m_reverseCount = 0;          // of the current reverse-order group
    int m_reverseArrived = 0;
    int m_reverseNext = -1; // the ticket whose answer goes next
};
