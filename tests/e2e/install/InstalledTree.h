#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// This build tree installed with `cmake --install` into a fresh temporary prefix, removed again with the object.
class InstalledTree final
{
public:
    InstalledTree();
    Q_DISABLE_COPY_MOVE(InstalledTree)

    bool installed() const { return m_installed; }
    // What cmake printed, for failure messages.
    const QString& log() const { return m_log; }

    QString filePath(const QString& relativePath) const { return m_prefix.filePath(relativePath); }
    QString programPath() const;
    QString pagesDirectory() const;

    // The pictures that the installed home page shows, in page order, as absolute paths.
    QStringList homePagePictures() const;

    // Every installed file (or link) relative to the prefix, sorted.
    QStringList files() const;

private:
    QTemporaryDir m_prefix;
    bool m_installed = false;
    QString m_log;
};
