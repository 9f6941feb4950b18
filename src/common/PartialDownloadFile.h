#pragma once

#include <QString>
#include <QtGlobal>

// The bytes of one download on their way to the target file. They go into a temporary file of their own beside the
// target, ".<name>.<pid>-<n>-<attempt>.part", created exclusively and never through a link, which replaces the target
// only once the download is complete: a failed download never leaves half a picture behind nor spoils a good one.
// Unless committed, the temporary file is removed when this object goes.
class PartialDownloadFile final
{
public:
    explicit PartialDownloadFile(const QString& target);
    ~PartialDownloadFile();
    Q_DISABLE_COPY_MOVE(PartialDownloadFile)

    bool isOpen() const { return m_fd >= 0; }
    const QString& temporaryPath() const { return m_temporaryPath; }
    // Why creating, writing or committing failed, in plain words ("no space left on device", ...).
    const QString& error() const { return m_error; }
    // The error when the disk (or the user's quota) is full; it names no file, as the failing one is temporary.
    static QString noSpaceError() { return QStringLiteral("no space left on device"); }

    // The file gets the mode rw------- instead of the user's usual one: for bytes that not everybody may read.
    bool restrictToOwner();
    bool write(const char* data, qsizetype size);
    // Ends the writing; the file stays temporary until commit().
    bool close();
    // Closes the temporary file and renames it over the target in one step: readers see the old file or the new
    // one, never a mix.
    bool commit();

private:
    void fail(const QString& what, int error);

    QString m_target;
    QString m_temporaryPath;
    QString m_error;
    int m_fd = -1;
    bool m_committed = false;
};

// Removes from `folder` (not its subfolders) the temporary files of downloads whose process no longer runs, as a
// killed run leaves them. Files of running processes, of other users and anything not named like a temporary file
// stay. Gives the number of files removed.
int removeLeftoverPartialFiles(const QString& folder);
