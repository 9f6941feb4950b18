#pragma once

#include <QString>
#include <QtGlobal>

// Keeps two saves (two windows, two batch runs, or one of each) from writing into the same picture folder at once,
// which would mix their pictures under the same numbers. The lock is advisory and held on the folder itself, so it
// leaves no file behind; the system lets it go when its holder ends, however it ends.
class PictureFolderLock final
{
public:
    // Takes the lock on the existing folder unless another save holds it (busy()). A folder that cannot be opened
    // at all gives no lock and is not busy: the save then fails on its own files.
    explicit PictureFolderLock(const QString& folder);
    ~PictureFolderLock();
    Q_DISABLE_COPY_MOVE(PictureFolderLock)

    // Another save holds the folder; this one holds nothing.
    bool busy() const { return m_busy; }
    // Why the system would not lock the folder, in plain words; empty when it is locked, busy or could not be
    // opened. This one holds nothing then either.
    const QString& failure() const { return m_failure; }

private:
    int m_fd = -1;
    bool m_busy = false;
    QString m_failure;
};
