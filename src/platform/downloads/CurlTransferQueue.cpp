/*
 * Each download sits in one of several containers, by stage: waiting, running, backing off or
 * ready to answer, with local file reads kept apart. The socket loop, both timers and a finished
 * local read lead to advance(), which collects what curl finished, fills the places that came free
 * and then hands on the answers. Failures go into the same ready queue as successes, so an answer
 * leaves through deliver(). Only tries that hold a curl handle count against the limit, and a
 * try's handle has to leave the multi handle before its transfer is destroyed.
 */
#include "platform/downloads/CurlTransferQueue.h"

#include "platform/downloads/DataAddress.h"
#include "platform/downloads/DownloadRequest.h"
#include "platform/downloads/RetrySchedule.h"

#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <utility>

// The pool and the host loop are given m_limits, the queue's own copy, instead of the caller's
// argument, so m_limits has to be declared before both.
CurlTransferQueue::CurlTransferQueue(const DownloadLimits& limits, QObject& context, Answered answered)
    : m_limits(limits), m_answered(std::move(answered)), m_pool(m_limits),
      m_hostLoop(m_limits, context, [this](CURLMcode code) { acted(code); }),
      m_localReads(context, m_limits.maxBytes,
                   [this](TransferId id, LocalFileCopy copy) {
                       m_ready.push_back({id, std::move(copy.result), std::move(copy.file)});
                       advance();
                   })
{
    m_queueTimer.setSingleShot(true);
    m_queueTimer.setInterval(0);
    QObject::connect(&m_queueTimer, &QTimer::timeout, &m_queueTimer, [this] { advance(); });
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_retryTimer, &QTimer::timeout, &m_retryTimer, [this] { retryDue(); });
}

void CurlTransferQueue::setPace(const DownloadPace& pace)
{
    // Derives a full set of limits from the new pace, but copies just the three that depend on it;
    // the others, the size limit among them, stay as the constructor got them.
    const DownloadLimits paced = DownloadLimitsFor({m_limits.maxBytes, pace.connectionsPerHost, pace.retries});
    m_limits.retries = paced.retries;
    m_limits.connectionsPerHost = paced.connectionsPerHost;
    m_limits.connections = paced.connections;
    if (m_hostLoop.isReady() && !m_hostLoop.setConnections(m_limits))
        qWarning("webpix: curl refused the connections per host; the earlier ones stay");
}

CurlTransferQueue::~CurlTransferQueue()
{
    // Runs while the pool and the host loop still exist, as the running handles have to go back to
    // them.
    stopAll();
}

void CurlTransferQueue::start(QueuedDownload download)
{
    m_waiting.push_back(std::move(download));
    // Many calls in one turn of the event loop share a single timeout, and with it one advance().
    if (!m_queueTimer.isActive())
        m_queueTimer.start();
}

void CurlTransferQueue::acted(CURLMcode code)
{
    // A bad socket means that curl does not know that one socket, so the transfers go on; any
    // other error counts against all of them.
    if (code != CURLM_OK && code != CURLM_BAD_SOCKET)
        failRunning(CurlHostLoop::failureText(code));
    advance();
}

void CurlTransferQueue::advance()
{
    // The order matters: collecting frees places that startWaiting() fills in the same round, and
    // both may add answers, so delivery comes last.
    collectFinished();
    startWaiting();
    deliver();
}

void CurlTransferQueue::collectFinished()
{
    for (const auto& [curl, code] : m_hostLoop.takeFinished()) {
        const auto found = m_running.find(curl);
        if (found == m_running.end()) {
            m_hostLoop.remove(curl);
            continue;
        }
        std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
        m_running.erase(found);
        DownloadResult result = transfer->conclude(code);
        // With 2 retries, a passing failure at attempt 0 or 1 is tried again, while one at attempt
        // 2 becomes the answer. failedInPassing() relies on the conclude() above.
        if (!result && transfer->origin().attempt < m_limits.retries && transfer->failedInPassing(m_limits)) {
            // Worked out while the transfer is still whole: takeOrigin() below moves the attempt
            // number away with the download.
            const int pause = retryPauseMs(m_limits, transfer->origin().attempt, transfer->retryAfterSeconds(),
                                           QRandomGenerator::global()->generateDouble());
            leaveMulti(transfer->takeEasy());
            transfer->takeFile().reset(); // the next try starts from the first byte, in a file of its own
            retryLater(transfer->takeOrigin(), pause);
            continue;
        }
        // curl's write callback gets the transfer as a raw pointer, so the handle leaves first.
        // After a failure the file stays in the transfer and ends with it.
        leaveMulti(transfer->takeEasy());
        std::unique_ptr<PartialDownloadFile> complete;
        if (result)
            complete = transfer->takeFile();
        m_ready.push_back({transfer->origin().id, std::move(result), std::move(complete)});
    }
}

void CurlTransferQueue::failRunning(const QString& reason)
{
    // Emptying the map first means that no transfer counts as running any more while the handles
    // are taken out. These downloads fail for good, even with retries left.
    auto running = std::exchange(m_running, {});
    for (auto& [curl, transfer] : running) {
        leaveMulti(transfer->takeEasy());
        fail(transfer->origin(), reason);
    }
}

void CurlTransferQueue::startWaiting()
{
    // The size is read anew each time because begin() may take no place. With 4 of 6 places in
    // use, two web downloads fill the rest, and a data: address between them is answered without
    // using one.
    while (!m_waiting.empty() && static_cast<int>(m_running.size()) < m_limits.transfersAtOnce()) {
        QueuedDownload next = std::move(m_waiting.front());
        m_waiting.pop_front();
        begin(std::move(next));
    }
}

void CurlTransferQueue::begin(QueuedDownload download)
{
    // Tested ahead of the URL encoding, which data: addresses skip; they are decoded and written
    // right here, on the calling thread.
    const QString address = download.address.trimmed();
    if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        m_ready.push_back(saveDataAddress(download));
        return;
    }
    const QByteArray encoded = DownloadRequest::encodeAddress(address);
    if (encoded.isEmpty())
        return fail(download, QStringLiteral("not a valid address"));
    // The fragment is gone already; a query means nothing to a local file.
    const QUrl url = QUrl::fromEncoded(encoded);
    if (url.isLocalFile())
        return m_localReads.start(download, url.toLocalFile());
    // Without its cookies or headers the server might answer something else than the page's picture.
    if (!download.session->problem().isEmpty())
        return fail(download, download.session->problem());
    auto file = std::make_unique<PartialDownloadFile>(download.path);
    if (!file->isOpen())
        return fail(download, file->error());
    if (!m_hostLoop.isReady())
        return fail(download, m_hostLoop.problem());
    EasyHandlePool::Taken taken = m_pool.take(download.jar);
    if (taken.handle == nullptr)
        return fail(download, taken.problem);

    // From here on `download` is moved from, so the failures below have to take the id from the
    // transfer's origin().
    auto transfer = std::make_unique<CurlTransfer>(std::move(download), std::move(file), m_limits.maxBytes);
    // A handle that refused an option of this try goes with it.
    const QString refused = transfer->prepare(std::move(taken.handle), encoded);
    if (!refused.isEmpty())
        return fail(transfer->origin(), refused);
    CURL* curl = transfer->curl();
    const CURLMcode added = m_hostLoop.add(curl);
    if (added != CURLM_OK) {
        // The multi handle never took this one, so it goes straight to the pool and not through
        // leaveMulti().
        m_pool.putBack(transfer->takeEasy());
        return fail(transfer->origin(), CurlHostLoop::failureText(added));
    }
    // Moving the pointer into the map leaves the transfer at its address, so what curl holds stays
    // valid.
    m_running.emplace(curl, std::move(transfer));
}

void CurlTransferQueue::fail(const QueuedDownload& download, const QString& reason)
{
    // Only queues the answer; the next deliver() hands it on, so callers may still be in the
    // middle of a loop.
    m_ready.push_back({download.id, DownloadResult::failure(reason), nullptr});
}

void CurlTransferQueue::retryLater(QueuedDownload download, int pauseMs)
{
    ++download.attempt;
    m_backingOff.push_back({std::move(download), Clock::now() + std::chrono::milliseconds(pauseMs)});
    armRetryTimer();
}

void CurlTransferQueue::retryDue()
{
    const Clock::time_point now = Clock::now();
    std::vector<QueuedDownload> due;
    for (auto entry = m_backingOff.begin(); entry != m_backingOff.end();) {
        if (entry->due <= now) {
            due.push_back(std::move(entry->download));
            entry = m_backingOff.erase(entry);
        } else {
            ++entry;
        }
    }
    // Ahead of the downloads queued since: they were started earlier. Still within the limits of connections.
    std::sort(due.begin(), due.end(), [](const QueuedDownload& a, const QueuedDownload& b) { return a.id > b.id; });
    // push_front() turns the order round, hence the descending sort: ids 7, 5, 3 end up at the
    // front as 3, 5, 7.
    for (QueuedDownload& download : due)
        m_waiting.push_front(std::move(download));
    // Downloads not yet due still need the timer, which fires once per start.
    armRetryTimer();
    advance();
}

void CurlTransferQueue::armRetryTimer()
{
    if (m_backingOff.empty()) {
        m_retryTimer.stop();
        return;
    }
    // One timer serves all pauses, so it is set for the earliest.
    const auto next = std::min_element(m_backingOff.begin(), m_backingOff.end(),
                                       [](const BackingOff& a, const BackingOff& b) { return a.due < b.due; });
    // Rounded up, so that 0.4 ms left becomes 1 ms; rounding down would give 0 and wake the timer
    // before anything is due. A time already past is clamped to 0, and a wait cut to INT_MAX is
    // simply set again by retryDue().
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->due - Clock::now()).count();
    m_retryTimer.start(int(std::clamp<qint64>(wait, 0, INT_MAX)));
}

TransferAnswer CurlTransferQueue::saveDataAddress(const QueuedDownload& download) const
{
    QByteArray bytes;
    const DownloadResult decoded = decodeDataAddress(download.address.trimmed(), m_limits.maxBytes, bytes);
    if (!decoded)
        return {download.id, decoded, nullptr};
    // The check comes before the file is created, so a refused picture writes nothing to disk.
    const QByteArray head = bytes.left(DownloadResult::headSizeFor(bytes));
    if (download.headCheck) {
        const QString refusal = download.headCheck(head, true);
        if (!refusal.isEmpty())
            return {download.id, DownloadResult::failure(refusal), nullptr};
    }
    auto file = std::make_unique<PartialDownloadFile>(download.path);
    // Stops at the first step that fails, whose error becomes the answer; the file object then
    // ends here instead of being handed on.
    if (!file->isOpen() || !file->write(bytes.constData(), bytes.size()) || !file->close())
        return {download.id, DownloadResult::failure(file->error()), nullptr};
    return {download.id, DownloadResult::success(head, bytes.size()), std::move(file)};
}

void CurlTransferQueue::deliver()
{
    while (!m_ready.empty()) {
        // Taken out of the queue before the callback runs, so a call back into the queue finds it
        // consistent.
        TransferAnswer next = std::move(m_ready.front());
        m_ready.pop_front();
        m_answered(std::move(next));
    }
}

void CurlTransferQueue::stop(TransferId id)
{
    const auto sameId = [id](const auto& entry) { return entry.id == id; };
    // The id is looked for at every stage, and an unknown one changes nothing. The running
    // transfers are keyed by handle, so they are searched one by one.
    std::erase_if(m_waiting, sameId);
    std::erase_if(m_ready, sameId); // a complete file not yet committed goes with it
    if (std::erase_if(m_backingOff, [id](const BackingOff& entry) { return entry.download.id == id; }) > 0)
        armRetryTimer();
    m_localReads.stop(id);
    const auto running = std::find_if(m_running.begin(), m_running.end(),
                                      [id](const auto& entry) { return entry.second->origin().id == id; });
    if (running != m_running.end()) {
        std::unique_ptr<CurlTransfer> transfer = std::move(running->second);
        m_running.erase(running);
        // Removing a handle ends its transfer at once and closes a connection left in the middle of an answer; the
        // temporary file goes with the transfer.
        leaveMulti(transfer->takeEasy());
    }
}

void CurlTransferQueue::stopAll()
{
    m_waiting.clear();
    m_ready.clear();
    m_backingOff.clear();
    m_retryTimer.stop();
    m_localReads.stopAll();
    auto running = std::exchange(m_running, {});
    for (auto& [curl, transfer] : running)
        leaveMulti(transfer->takeEasy());
}

void CurlTransferQueue::leaveMulti(std::unique_ptr<EasyHandle> easy)
{
    // A handle that the multi handle would not let go of is not used again; its cleanup takes it out.
    if (m_hostLoop.remove(easy->curl()))
        m_pool.putBack(std::move(easy));
}
