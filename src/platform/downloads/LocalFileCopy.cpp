#include "platform/downloads/LocalFileCopy.h"

#include "common/FileDescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr qsizetype ChunkBytes = 256 * 1024;

QString cannotRead()
{
    return QStringLiteral("cannot read the file");
}

QString notRegular()
{
    return QStringLiteral("not a regular file");
}

bool belowSystemFolder(const QString& canonicalPath)
{
    for (const QString& root : {QStringLiteral("/proc"), QStringLiteral("/sys")}) {
        if (canonicalPath == root || canonicalPath.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The kernel's own file systems, wherever they are mounted: their files tell about the system, not pictures.
bool onSystemFileSystem(int fd)
{
    struct statfs fileSystem = {};
    if (::fstatfs(fd, &fileSystem) != 0)
        return true;
    switch (fileSystem.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

LocalFileCopy failure(const QString& reason)
{
    return {DownloadResult::failure(reason), nullptr};
}

} // namespace

LocalFileCopy CopyLocalFile(const QString& source, const QString& target, qint64 maxBytes,
                            const std::atomic<bool>& cancelled)
{
    const QByteArray name = QFile::encodeName(source);
    // Looked at before it is opened: opening a FIFO waits for a writer, opening a device may do something.
    struct stat status = {};
    if (name.isEmpty() || ::stat(name.constData(), &status) != 0)
        return failure(cannotRead());
    if (!S_ISREG(status.st_mode))
        return failure(notRegular());
    const QString canonical = QFileInfo(source).canonicalFilePath();
    if (canonical.isEmpty() || belowSystemFolder(canonical))
        return failure(notRegular());
    // O_NONBLOCK: should the path have become a FIFO meanwhile, the open does not wait for it.
    const FileDescriptor input(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (input.get() < 0)
        return failure(cannotRead());
    // What counts is the file that was opened.
    if (::fstat(input.get(), &status) != 0 || !S_ISREG(status.st_mode) || onSystemFileSystem(input.get()))
        return failure(notRegular());
    if (maxBytes > 0 && status.st_size > maxBytes)
        return failure(QStringLiteral("too large"));

    auto file = std::make_unique<PartialDownloadFile>(target);
    if (!file->isOpen())
        return failure(file->error());
    if ((status.st_mode & S_IROTH) == 0 && !file->restrictToOwner())
        return failure(file->error());
    QByteArray head;
    qint64 written = 0;
    QByteArray buffer(ChunkBytes, Qt::Uninitialized);
    for (;;) {
        if (cancelled.load())
            return failure(QStringLiteral("cancelled"));
        const ssize_t got = ::read(input.get(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure(cannotRead());
        if (got == 0)
            break;
        // A file that grows while it is read still keeps to the limit.
        if (maxBytes > 0 && written + got > maxBytes)
            return failure(QStringLiteral("too large"));
        const qsizetype missing = DownloadResult::headSize - head.size();
        if (missing > 0)
            head.append(buffer.constData(), std::min<qsizetype>(missing, got));
        if (!file->write(buffer.constData(), got))
            return failure(file->error());
        written += got;
    }
    if (!file->close())
        return failure(file->error());
    return {DownloadResult::success(std::move(head), written), std::move(file)};
}
