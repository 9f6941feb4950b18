#include "fakes/FakeDownloader.h"

#include <QFile>
#include <QTimer>

Downloader::Id FakeDownloader::start(const QString& address, const QString& path)
{
    m_requested.append(address);
    m_paths.append(path);
    m_contexts.append(m_context);
    const Id id = m_nextId++;
    m_pending.append(Pending{id, address, path});
    scheduleNext();
    return id;
}

void FakeDownloader::cancelAll()
{
    ++m_cancels;
    m_pending.clear();
}

void FakeDownloader::scheduleNext()
{
    if (m_held || m_scheduled || m_pending.isEmpty())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (!m_held)
            finishNext();
        scheduleNext();
    });
}

bool FakeDownloader::finishNext(int index)
{
    if (index < 0 || index >= m_pending.size())
        return false;
    const Pending download = m_pending.takeAt(index);
    Q_EMIT finished(download.id, deliver(download));
    return true;
}

void FakeDownloader::finishAll()
{
    while (finishNext())
        ;
}

DownloadResult FakeDownloader::deliver(const Pending& download)
{
    if (beforeDownload)
        beforeDownload(download.address);
    const auto found = m_content.constFind(download.address);
    if (found == m_content.constEnd())
        return DownloadResult::failure(QStringLiteral("HTTP 404"));
    QFile file(download.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DownloadResult::failure(file.errorString());
    file.write(*found);
    return DownloadResult::success(found->left(DownloadResult::headSize), found->size());
}
