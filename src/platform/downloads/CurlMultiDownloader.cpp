#include "platform/downloads/CurlMultiDownloader.h"

#include "platform/downloads/CurlTransferQueue.h"

CurlMultiDownloader::CurlMultiDownloader(DownloadLimits limits, QObject* parent)
    : Downloader(parent), m_queue(std::make_unique<TransferQueue>(*this, limits))
{
}

CurlMultiDownloader::~CurlMultiDownloader() = default;

std::shared_ptr<DownloadSession> CurlMultiDownloader::openSession(const DownloadContext& context)
{
    return m_queue->openSession(context);
}

Download* CurlMultiDownloader::start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                                     QObject* parent)
{
    return m_queue->start(session, item, parent);
}

void CurlMultiDownloader::setPace(const DownloadPace& pace)
{
    m_queue->setPace(pace);
}

const DownloadLimits& CurlMultiDownloader::limits() const
{
    return m_queue->limits();
}
