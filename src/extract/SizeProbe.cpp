#include "extract/SizeProbe.h"

#include "common/PartialDownloadFile.h"
#include "extract/SizeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

SizeProbe::SizeProbe(Downloader& downloader, PictureStore& store, QLocale locale, QObject* parent)
    : QObject(parent), m_downloads(downloader), m_store(store), m_locale(std::move(locale))
{
}

void SizeProbe::start(const QStringList& addresses, const QSet<QString>& checked, const DownloadHeadCheck& check)
{
    cancel();
    m_running = true;
    ++m_run;
    m_total = int(addresses.size());
    m_done = 0;
    m_positions.clear();
    for (const QString& address : addresses)
        ++m_positions[address];
    m_outstanding = int(m_positions.size());
    m_downloads.setContext(m_context);

    QList<QPair<QString, StoredPicture>> answeredAtOnce;
    QSet<QString> started;
    // In document order, so that the first pictures of the page come in first; each distinct address once.
    for (const QString& address : addresses) {
        if (started.contains(address))
            continue;
        started.insert(address);
        if (address.trimmed().isEmpty()) {
            answeredAtOnce.append({address, StoredPicture{-1, QStringLiteral("the picture has no address"), {}, {}}});
        } else if (isRefused(address)) {
            answeredAtOnce.append(
                {address, StoredPicture{-1, QStringLiteral("a web page may not use local files"), {}, {}}});
        } else {
            const QString path = m_store.newPath();
            const Download* download = m_downloads.start(
                DownloadItem{address, path, std::nullopt, checked.contains(address) ? check : DownloadHeadCheck()});
            connect(download, &Download::finished, this,
                    [this, address, path](const DownloadResult& result) { downloaded(address, path, result); });
        }
    }
    if (m_total == 0 || !answeredAtOnce.isEmpty()) {
        QTimer::singleShot(0, this, [this, run = m_run, answeredAtOnce] {
            if (run != m_run || !m_running)
                return;
            for (const auto& [address, picture] : answeredAtOnce)
                settle(address, picture);
            if (m_total == 0) {
                m_running = false;
                Q_EMIT finished();
            }
        });
    }
}

void SizeProbe::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    m_downloads.cancel();
}

void SizeProbe::downloaded(const QString& address, const QString& path, const DownloadResult& result)
{
    StoredPicture picture;
    if (result) {
        picture.path = path;
        picture.head = result.head;
        // The downloader counted what it wrote; only when it does not say is the file measured.
        picture.size = result.size >= 0 ? result.size : QFile(path).size();
    } else {
        QFile::remove(path);
        picture.failure = result.error;
        // The bytes go to the run's temporary folder first, not to the picture folder: a full disk there is told
        // apart from one where the pictures are saved.
        if (result.error == PartialDownloadFile::noSpaceError()) {
            picture.failure += QStringLiteral(" in the temporary folder %1")
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        }
    }
    settle(address, picture);
}

void SizeProbe::settle(const QString& address, const StoredPicture& picture)
{
    m_store.put(address, picture);
    const int positions = m_positions.value(address);
    for (int i = 0; i < positions; ++i)
        Q_EMIT measured(++m_done, m_total);
    if (--m_outstanding == 0 && m_running) {
        m_running = false;
        Q_EMIT finished();
    }
}

std::optional<qint64> SizeProbe::ProbeSize(const QString& address) const
{
    const StoredPicture* picture = m_store.find(address);
    if (picture == nullptr || !picture->measured())
        return std::nullopt;
    return picture->size;
}

QString SizeProbe::ProbeSizeText(const QString& address) const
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
