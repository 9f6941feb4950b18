/*
 * Creates and settles handles for the concrete downloaders, through Download's private members.
 */
#include "platform/Downloader.h"

#include <QPointer>

Download* Downloader::newDownload(const DownloadItem& item, std::function<void()> stop, QObject* parent)
{
    return new Download(item.address, item.path, std::move(stop), parent);
}

void Downloader::finish(Download* download, const DownloadResult& result)
{
    if (download == nullptr || download->m_done)
        return;
    // Marked done before the signal, so a receiver's cancel() or a second finish() does nothing.
    download->m_done = true;
    download->m_stop = nullptr;
    const QPointer<Download> alive(download);
    Q_EMIT download->finished(result);
    // A receiver may have deleted it, or its whole group, meanwhile.
    if (!alive.isNull())
        download->deleteLater();
}

void Downloader::forget(Download* download)
{
    // m_done stays as it is; a later cancel() still marks the handle done but finds no stop to
    // call.
    if (download != nullptr)
        download->m_stop = nullptr;
}
