#include "extract/SizeProbe.h"

#include "common/AppError.h"
#include "extract/SizeText.h"

#include <QFile>

#include <utility>

SizeProbe::SizeProbe(UrlDownloader& downloader, QString scratchPath, QLocale locale)
    : m_downloader(downloader), m_scratchPath(std::move(scratchPath)), m_locale(std::move(locale))
{
}

std::optional<qint64> SizeProbe::ProbeSize(const QString& address)
{
    if (isRefused(address))
        return std::nullopt;

    // Remove the earlier picture first: whatever the downloader does, it can then never be
    // measured as this one.
    QFile::remove(m_scratchPath);
    const DownloadResult download = m_downloader.downloadUrlToFile(address, m_scratchPath);
    if (!download)
        return std::nullopt;
    // The downloader counted the bytes it put into the scratch file; only when it does not say is the file measured.
    if (download.size >= 0)
        return download.size;
    try {
        return FileSizeOf(m_scratchPath);
    } catch (const AppError&) {
        // Reported as downloaded but nothing readable arrived: as good as a failed download.
        return std::nullopt;
    }
}

QString SizeProbe::ProbeSizeText(const QString& address)
{
    if (const std::optional<qint64> size = ProbeSize(address))
        return FormatSizeText(*size, m_locale);
    return QStringLiteral("下载失败");
}

bool SizeProbe::isRefused(const QString& address) const
{
    if (m_allowLocalFiles)
        return false;
    // Compared as text rather than through QUrl so that a malformed address, which QUrl may give no scheme,
    // cannot slip past; leading blanks are skipped because a download service may well ignore them.
    return address.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}
