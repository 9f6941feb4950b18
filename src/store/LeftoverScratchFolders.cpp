#include "store/LeftoverScratchFolders.h"

#include "common/PartialDownloadFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ProcessRuns(pid_t pid)
{
    // A process we may not signal (another user's) runs too.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Whether this user's folder `name` in the open folder `parentFd` is free to go: a folder, no link, and no process
// holds it. The lock taken here goes with the file descriptor, once the folder is gone.
int OpenIfAbandoned(int parentFd, const char* name)
{
    struct stat status = {};
    if (::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return -1;
    const int folderFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    if (::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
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
    const QByteArray parentName = QFile::encodeName(parent);
    const int parentFd = ::open(parentName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    DIR* entries = ::fdopendir(parentFd);
    if (entries == nullptr) {
        ::close(parentFd);
        return 0;
    }
    QStringList abandoned;
    QList<int> locks;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QRegularExpressionMatch match = folderName.match(name);
        if (!match.hasMatch())
            continue;
        const pid_t pid = match.captured(1).toInt();
        if (pid <= 0 || pid == ::getpid() || ProcessRuns(pid))
            continue;
        const int lock = OpenIfAbandoned(parentFd, entry->d_name);
        if (lock < 0)
            continue;
        abandoned.append(name);
        locks.append(lock);
    }
    ::closedir(entries);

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
