#pragma once

#include <QString>
#include <QtGlobal>

// Keeps two saves (two windows, two batch runs, or one of each) from writing into the same picture folder at once,
// which would mix their pictures under the same numbers. The lock is advisory and held on the folder itself, so it
// leaves no file behind; the system lets it go when its holder ends, however it ends.
class PictureFolderLock final
{
public:
    // Takes the lock on the existing folder. Throws AppError with a message for the user when another save holds it
    // or the system cannot lock it. A folder that cannot be opened at all gives no lock and no error: the save then
    // fails on its own files.
    explicit PictureFolderLock(const QString& folder);
    ~PictureFolderLock();
    Q_DISABLE_COPY_MOVE(PictureFolderLock)

    // The message when another save holds the folder.
    static QString busyMessage(const QString& folder);
    // The message when the system cannot lock the folder, with its reason.
    static QString lockFailedMessage(const QString& folder, const QString& reason);

private:
    int m_fd = -1;
};
