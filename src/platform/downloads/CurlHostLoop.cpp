#include "platform/downloads/CurlHostLoop.h"

#include <QSocketNotifier>

#include <algorithm>
#include <climits>
#include <mutex>

namespace {

// Whether a call of the multi interface worked. A failure is logged with the call; the transfers it hits end with
// failureText() as their reason, so that none waits for ever.
bool curlMultiOk(CURLMcode code, const char* call)
{
    if (code == CURLM_OK)
        return true;
    qWarning("webpix: %s: %s", call, curl_multi_strerror(code));
    return false;
}

// curl's own start, once for the program; its result stays.
CURLcode initialiseCurlOnce()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

} // namespace

CurlHostLoop::CurlHostLoop(const DownloadLimits& limits, QObject& notifierParent, std::function<void(CURLMcode)> acted)
    : m_notifierParent(notifierParent), m_acted(std::move(acted))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    const CURLcode initialised = initialiseCurlOnce();
    if (initialised != CURLE_OK) {
        m_problem = QStringLiteral("the download service could not be started: %1")
                        .arg(QString::fromUtf8(curl_easy_strerror(initialised)));
        return;
    }
    m_multi = curl_multi_init();
    if (m_multi != nullptr && !setUp(limits)) {
        // Without its callbacks the multi handle would never advance: every download then fails at once instead.
        curlMultiOk(curl_multi_cleanup(m_multi), "curl_multi_cleanup");
        m_multi = nullptr;
    }
    if (m_multi == nullptr)
        m_problem = QStringLiteral("the download service could not be started");
}

CurlHostLoop::~CurlHostLoop()
{
    if (m_multi != nullptr)
        curlMultiOk(curl_multi_cleanup(m_multi), "curl_multi_cleanup"); // closes the kept connections
    m_multi = nullptr;
    for (const auto& [socket, watch] : m_sockets) {
        delete watch.read;
        delete watch.write;
    }
}

bool CurlHostLoop::setUp(const DownloadLimits& limits)
{
    const auto set = [this](CURLMoption option, auto value) {
        return curlMultiOk(curl_multi_setopt(m_multi, option, value), "curl_multi_setopt");
    };
    return set(CURLMOPT_SOCKETFUNCTION, &CurlHostLoop::onSocketChange) && set(CURLMOPT_SOCKETDATA, this) &&
           set(CURLMOPT_TIMERFUNCTION, &CurlHostLoop::onTimerChange) && set(CURLMOPT_TIMERDATA, this) &&
           set(CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX)) && setConnections(limits);
}

bool CurlHostLoop::setConnections(const DownloadLimits& limits)
{
    const auto set = [this](CURLMoption option, long value) {
        return curlMultiOk(curl_multi_setopt(m_multi, option, value), "curl_multi_setopt");
    };
    return set(CURLMOPT_MAX_HOST_CONNECTIONS, long(qMax(0, limits.connectionsPerHost))) &&
           set(CURLMOPT_MAX_TOTAL_CONNECTIONS, long(qMax(0, limits.connections))) &&
           // Idle connections stay open for the next downloads, also after a command has ended.
           set(CURLMOPT_MAXCONNECTS, long(std::max({16, limits.transfersAtOnce(), limits.connectionsPerHost})));
}

CURLMcode CurlHostLoop::add(CURL* easy)
{
    const CURLMcode added = curl_multi_add_handle(m_multi, easy);
    curlMultiOk(added, "curl_multi_add_handle");
    return added;
}

bool CurlHostLoop::remove(CURL* easy)
{
    return curlMultiOk(curl_multi_remove_handle(m_multi, easy), "curl_multi_remove_handle");
}

std::vector<std::pair<CURL*, CURLcode>> CurlHostLoop::takeFinished()
{
    std::vector<std::pair<CURL*, CURLcode>> finished;
    if (m_multi == nullptr)
        return finished;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        // The message goes with the handle's removal: its result is taken now.
        if (message->msg == CURLMSG_DONE)
            finished.emplace_back(message->easy_handle, message->data.result);
    }
    return finished;
}

QString CurlHostLoop::failureText(CURLMcode code)
{
    return QStringLiteral("the download service failed: %1").arg(QString::fromUtf8(curl_multi_strerror(code)));
}

int CurlHostLoop::onSocketChange(CURL*, curl_socket_t socket, int what, void* loop, void*)
{
    static_cast<CurlHostLoop*>(loop)->watchSocket(socket, what);
    return 0;
}

int CurlHostLoop::onTimerChange(CURLM*, long timeoutMs, void* loop)
{
    QTimer& timer = static_cast<CurlHostLoop*>(loop)->m_timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlHostLoop::watchSocket(curl_socket_t socket, int what)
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
        const SocketWatch watch{new QSocketNotifier(socket, QSocketNotifier::Read, &m_notifierParent),
                                new QSocketNotifier(socket, QSocketNotifier::Write, &m_notifierParent)};
        QObject::connect(watch.read, &QSocketNotifier::activated, watch.read,
                         [this, socket] { act(socket, CURL_CSELECT_IN); });
        QObject::connect(watch.write, &QSocketNotifier::activated, watch.write,
                         [this, socket] { act(socket, CURL_CSELECT_OUT); });
        found = m_sockets.emplace(socket, watch).first;
    }
    found->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    found->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlHostLoop::act(curl_socket_t socket, int events)
{
    if (m_multi == nullptr)
        return;
    int running = 0;
    const CURLMcode code = curl_multi_socket_action(m_multi, socket, events, &running);
    // A socket curl has already let go of is no fault of the transfers.
    if (code != CURLM_BAD_SOCKET)
        curlMultiOk(code, "curl_multi_socket_action");
    m_acted(code);
}
