/*
 * Queues downloads on a transfer thread and gives their results back through Download handles.
 * start() files each handle under a fresh id that travels with the request; deliverAnswers() finds
 * the handle again by that id, commits the file and finishes the handle. m_handles is the record
 * of what is still to be answered: stop() takes an id out, and an answer whose id is gone is
 * dropped.
 */
#include "platform/downloads/CurlMultiDownloader.h"

#include "platform/downloads/CurlSession.h"
#include "platform/downloads/CurlTransferThread.h"
#include "platform/downloads/DownloadRequest.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <utility>

namespace {

// Answers are given for this long at most before the event loop gets its turn again (painting, input, the page).
constexpr qint64 kDeliverySliceMs = 8;

} // namespace

CurlMultiDownloader::CurlMultiDownloader(DownloadLimits limits, QObject* parent)
    : Downloader(parent), m_limits(limits),
      m_thread(std::make_unique<CurlTransferThread>(m_limits, *this, [this] { deliverAnswers(); }))
{
}

CurlMultiDownloader::~CurlMultiDownloader()
{
    // Handles that outlive the downloader never finish and no longer reach it.
    for (const auto& [id, handle] : m_handles)
        forget(handle.data());
    m_handles.clear();
    m_thread.reset();
}

std::shared_ptr<DownloadSession> CurlMultiDownloader::openSession(const DownloadContext& context)
{
    return std::make_shared<CurlSession>(context);
}

Download* CurlMultiDownloader::start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                                     QObject* parent)
{
    std::shared_ptr<const CurlSession> own = std::dynamic_pointer_cast<const CurlSession>(session);
    // A session of another kind, or none, still works: its context, or an empty one, gets a
    // CurlSession for this download alone.
    if (own == nullptr)
        own = std::make_shared<CurlSession>(session != nullptr ? session->context() : DownloadContext{});
    const quint64 id = ++m_lastId;
    Download* handle = newDownload(
        item, [this, id] { stop(id); }, parent);
    m_handles.emplace(id, handle);
    const QByteArray referer = item.referer ? DownloadRequest::refererValue(*item.referer)
                                            : DownloadRequest::refererFor(own->context(), item.address);
    // Chosen before the next statement, which moves the session away.
    std::shared_ptr<CookieJar> jar = own->jarFor(item.address);
    m_thread->queue({id, item.address, item.path, referer, std::move(own), std::move(jar), item.headCheck});
    return handle;
}

void CurlMultiDownloader::setPace(const DownloadPace& pace)
{
    m_thread->setPace(pace);
}

void CurlMultiDownloader::stop(quint64 id)
{
    // An id already answered or stopped is no longer in the map, so a late stop does nothing.
    if (m_handles.erase(id) > 0)
        m_thread->cancel(id);
}

void CurlMultiDownloader::deliverAnswers()
{
    std::vector<TransferAnswer> arrived = m_thread->takeAnswers();
    // With all earlier answers given, the new batch replaces the list. Otherwise it goes behind
    // them: with 5 answers, 3 of them given, 2 new ones make 7 and the loop goes on at index 3.
    if (m_nextAnswer == m_answers.size()) {
        m_answers = std::move(arrived);
        m_nextAnswer = 0;
    } else {
        std::move(arrived.begin(), arrived.end(), std::back_inserter(m_answers));
    }
    const QPointer<CurlMultiDownloader> alive(this);
    QElapsedTimer slice;
    slice.start();
    while (m_nextAnswer < m_answers.size()) {
        if (slice.elapsed() >= kDeliverySliceMs) {
            QMetaObject::invokeMethod(this, &CurlMultiDownloader::deliverAnswers, Qt::QueuedConnection);
            return;
        }
        // The index moves on and the answer leaves the list before any receiver runs, so a nested
        // call of this method cannot give it twice.
        TransferAnswer answer = std::move(m_answers[m_nextAnswer++]);
        const auto found = m_handles.find(answer.id);
        if (found == m_handles.end())
            continue; // cancelled on its way: a complete file goes unused, and the target stays as it was
        const QPointer<Download> handle = found->second;
        m_handles.erase(found);
        // Only a download that is still wanted reaches its target, and a commit that fails turns
        // its result into a failure.
        if (answer.file != nullptr && !answer.file->commit())
            answer.result = DownloadResult::failure(answer.file->error());
        answer.file.reset();
        finish(handle.data(), answer.result);
        // A receiver may have deleted the downloader.
        if (alive.isNull())
            return;
    }
}
