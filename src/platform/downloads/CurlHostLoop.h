#pragma once

#include "platform/DownloadLimits.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

// libcurl's multi interface on the Qt event loop: curl names the sockets it waits for and the one timeout it wants,
// a socket notifier per socket and direction and one single-shot timer watch them, and curl_multi_socket_action runs
// whenever one of them is due. One multi handle lives as long as this object, so connections to a host are kept
// alive and reused across downloads; HTTP/2 multiplexes where a server offers it.
class CurlHostLoop final
{
public:
    // `acted` runs after each curl_multi_socket_action, with its result. The socket notifiers are children of
    // `notifierParent`, on its thread.
    CurlHostLoop(const DownloadLimits& limits, QObject& notifierParent, std::function<void(CURLMcode)> acted);
    ~CurlHostLoop();
    Q_DISABLE_COPY_MOVE(CurlHostLoop)

    // False when curl or its multi handle could not be set up: no transfer can run.
    bool isReady() const { return m_multi != nullptr; }
    // Why isReady() is false, in plain words.
    const QString& problem() const { return m_problem; }
    CURLMcode add(CURL* easy);
    // False when the multi handle would not let the handle go; it must not be used again.
    bool remove(CURL* easy);
    // The transfers that ended since the last call, each with curl's result; they are still in the multi handle.
    std::vector<std::pair<CURL*, CURLcode>> takeFinished();

    // The connections the multi handle keeps to one host and over all hosts; false when curl refused them.
    bool setConnections(const DownloadLimits& limits);

    // What a failed call of the multi interface means for the transfers it hits.
    static QString failureText(CURLMcode code);

private:
    struct SocketWatch
    {
        QSocketNotifier* read;
        QSocketNotifier* write;
    };

    static int onSocketChange(CURL*, curl_socket_t socket, int what, void* loop, void*);
    static int onTimerChange(CURLM*, long timeoutMs, void* loop);

    bool setUp(const DownloadLimits& limits);
    void watchSocket(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);

    QObject& m_notifierParent;
    const std::function<void(CURLMcode)> m_acted;
    CURLM* m_multi = nullptr;
    QString m_problem;
    QTimer m_timer; // the one timeout curl asks for
    std::unordered_map<curl_socket_t, SocketWatch> m_sockets;
};
