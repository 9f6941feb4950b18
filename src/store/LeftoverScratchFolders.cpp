#include "store/LeftoverScratchFolders.h"

#include "common/EndedProcessLeftovers.h"
#include "common/FileLock.h"
#include "common/PartialDownloadFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether no process holds the folder `name` in the open folder `parentFd`: gives the folder open and locked, or -1.
// A lock that cannot be taken for any reason counts as held: the folder stays. The lock goes with the file
// descriptor, once the folder is gone.
int lockIfAbandoned(int parentFd, const char* name)
{
    const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    if (lockFile(folderFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(folderFd);
        return -1;
    }
    return folderFd;
}

} // namespace

QString ScratchFolderPrefix(qint64 pid)
{
    return QStringLiteral("webpix-%1-").arg(pid);
}

int RemoveLeftoverScratchFolders(const QString& parent)
{
    static const QRegularExpression folderName(QStringLiteral("^webpix-([0-9]{1,9})-[A-Za-z0-9]+$"));
    QStringList abandoned;
    QList<int> locks;
    forEachLeftoverOfEndedProcess(parent, folderName, S_IFDIR, [&](int parentFd, const char* name) {
        const int lock = lockIfAbandoned(parentFd, name);
        if (lock < 0)
            return;
        abandoned.append(QFile::decodeName(name));
        locks.append(lock);
    });

    int removed = 0;
    for (const QString& name : std::as_const(abandoned)) {
        if (QDir(parent + QLatin1Char('/') + name).removeRecursively())
            ++removed;
    }
    for (const int lock : std::as_const(locks))
        ::close(lock);
    removeLeftoverPartialFiles(parent);
    return removed;
}
