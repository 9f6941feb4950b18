#include "fakes/FakeDownloader.h"

#include <QFile>

DownloadResult FakeDownloader::downloadUrlToFile(const QString& address, const QString& path)
{
    if (beforeDownload)
        beforeDownload(address);
    m_requested.append(address);
    m_paths.append(path);
    m_contexts.append(m_context);
    const auto found = m_content.constFind(address);
    if (found == m_content.constEnd())
        return DownloadResult::failure(QStringLiteral("HTTP 404"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DownloadResult::failure(file.errorString());
    file.write(*found);
    return DownloadResult::success(found->left(DownloadResult::headSize), found->size());
}
