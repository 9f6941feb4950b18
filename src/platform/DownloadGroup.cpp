/*
 * Starts transfers as children of the group, sharing one session until the context changes, and
 * cancels those still unfinished.
 */
#include "platform/DownloadGroup.h"

DownloadGroup::DownloadGroup(Downloader& downloader, QObject* parent) : QObject(parent), m_downloader(downloader) {}

DownloadGroup::~DownloadGroup()
{
    cancel();
}

void DownloadGroup::setContext(const DownloadContext& context)
{
    m_context = context;
    // The next start() opens a new session from the new context.
    m_session.reset();
}

Download* DownloadGroup::start(const QString& address, const QString& path)
{
    return start(DownloadItem{address, path, std::nullopt, {}});
}

Download* DownloadGroup::start(const DownloadItem& item)
{
    if (m_session == nullptr)
        m_session = m_downloader.openSession(m_context);
    return m_downloader.start(m_session, item, this);
}

void DownloadGroup::cancel()
{
    for (Download* download : findChildren<Download*>(Qt::FindDirectChildrenOnly)) {
        if (!download->isDone()) {
            // A cancelled handle is already done, so finish() would return early and not release
            // it; deleteLater() here does.
            download->cancel();
            download->deleteLater();
        }
    }
}
