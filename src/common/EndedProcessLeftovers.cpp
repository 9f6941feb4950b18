/*
 * Scans one folder for entries whose name carries the number of a process that has ended, and
 * hands each to the caller's function.
 */
#include "common/EndedProcessLeftovers.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Signal 0 delivers nothing and only tests for existence. A refusal for lack of permission still
// means that the process runs.
bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

void forEachLeftoverOfEndedProcess(const QString& folder, const QRegularExpression& name, mode_t type,
                                   const std::function<void(int folderFd, const char* entry)>& take)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    // From here the stream owns the descriptor and closedir() closes it, so `take` must not.
    DIR* entries = ::fdopendir(folderFd);
    if (entries == nullptr) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QRegularExpressionMatch match = name.match(QFile::decodeName(entry->d_name));
        if (!match.hasMatch())
            continue;
        const pid_t pid = match.captured(1).toInt();
        // A number that cannot be read is 0, which kill() would take as the caller's own process
        // group.
        if (pid <= 0 || processRuns(pid))
            continue;
        struct stat status = {};
        if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            (status.st_mode & S_IFMT) != type || status.st_uid != ::geteuid())
            continue;
        take(folderFd, entry->d_name);
    }
    ::closedir(entries);
}
