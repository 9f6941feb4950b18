#pragma once

#include "platform/UrlDownloader.h"

#include <QLocale>
#include <QString>

#include <optional>

// Learns a picture's size the only way the program can: by downloading it whole into the scratch file and
// measuring that file. Every probe downloads again; nothing is cached. A probe is measured before it returns,
// so probes never overlap on the shared scratch file.
class SizeProbe final
{
public:
    SizeProbe(UrlDownloader& downloader, QString scratchPath, QLocale locale = QLocale::system());
    Q_DISABLE_COPY_MOVE(SizeProbe)

    // Addresses with the file scheme are refused unless allowed: a web page must not make the program read
    // local files. The caller allows them only for a page that was itself loaded from a local file.
    void setAllowLocalFiles(bool allow) { m_allowLocalFiles = allow; }
    bool allowsLocalFiles() const { return m_allowLocalFiles; }

    // The picture's byte count, or nullopt when it could not be downloaded or measured.
    std::optional<qint64> ProbeSize(const QString& address);
    // The size text of a fresh probe, or "下载失败" when the probe failed.
    QString ProbeSizeText(const QString& address);

    QString ScratchFilePath() const { return m_scratchPath; }

private:
    bool isRefused(const QString& address) const;

    UrlDownloader& m_downloader;
    QString m_scratchPath;
    QLocale m_locale;
    bool m_allowLocalFiles = false;
};
