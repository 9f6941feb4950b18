#include "platform/downloads/LocalFileReads.h"

#include <QMetaObject>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <utility>

// A local file being read on a thread of the pool, which hands its copy to the receiver's thread while there is one.
struct LocalFileReads::Read
{
    std::mutex mutex;
    QObject* receiver = nullptr; // guarded by the mutex; null once the copy is no longer wanted
    std::atomic<bool> cancelled = false;

    void abandon()
    {
        cancelled = true;
        const std::lock_guard lock(mutex);
        receiver = nullptr;
    }
};

LocalFileReads::LocalFileReads(QObject& receiver, qint64 maxBytes, Done done)
    : m_receiver(receiver), m_maxBytes(maxBytes), m_done(std::move(done))
{
}

LocalFileReads::~LocalFileReads()
{
    stopAll();
}

void LocalFileReads::start(const QueuedDownload& download, const QString& source)
{
    auto read = std::make_shared<Read>();
    read->receiver = &m_receiver;
    m_reads.emplace(download.id, Reading{read, download.headCheck});
    QThreadPool::globalInstance()->start(
        [this, read, id = download.id, source, target = download.path, maxBytes = m_maxBytes] {
            auto copy = std::make_shared<LocalFileCopy>(CopyLocalFile(source, target, maxBytes, read->cancelled));
            const std::lock_guard lock(read->mutex);
            // This object goes before the receiver's queued calls can run: it abandons every read first.
            if (read->receiver != nullptr) {
                QMetaObject::invokeMethod(
                    read->receiver, [this, id, copy] { finished(id, std::move(*copy)); }, Qt::QueuedConnection);
            }
        });
}

void LocalFileReads::finished(TransferId id, LocalFileCopy copy)
{
    const auto found = m_reads.find(id);
    if (found == m_reads.end())
        return; // stopped meanwhile: the copy goes
    const DownloadHeadCheck check = found->second.headCheck;
    m_reads.erase(found);
    if (copy.result && check) {
        const QString refusal = check(copy.result.head, true);
        if (!refusal.isEmpty()) {
            copy.result = DownloadResult::failure(refusal);
            copy.file.reset();
        }
    }
    m_done(id, std::move(copy));
}

void LocalFileReads::stop(TransferId id)
{
    if (const auto found = m_reads.find(id); found != m_reads.end()) {
        found->second.read->abandon();
        m_reads.erase(found);
    }
}

void LocalFileReads::stopAll()
{
    for (auto& [id, reading] : std::exchange(m_reads, {}))
        reading.read->abandon();
}
