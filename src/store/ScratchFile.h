#pragma once

#include <QString>
#include <QTemporaryDir>

// The one file that every size probe of a run downloads into. It lives in a private folder of its own (owner-only
// access, unpredictable name below the temporary directory, "webpix-<pid>-XXXXXX") so that no other user can plant or
// read it there. The folder and everything in it go away with this object; the program keeps one for its whole run.
// Making one first removes the folders that killed runs left (LeftoverScratchFolders.h).
class ScratchFile final
{
public:
    // Throws AppError when the private folder cannot be created or locked.
    ScratchFile();
    ~ScratchFile();
    Q_DISABLE_COPY_MOVE(ScratchFile)

    QString path() const { return m_path; }
    QString directoryPath() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_lockFd = -1;
};
