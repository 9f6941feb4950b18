/*
 * Opens and reads files only when the opened descriptor proves to be a regular file, and turns
 * each refusal into words for the user. ReadRegularFile goes through OpenRegularFile, whose error
 * text it passes on, and then bounds the size twice: by the reported size and again while reading.
 */
#include "common/RegularFile.h"

#include "common/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("of another kind");
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

int OpenRegularFile(const QString& path, int flags, QString* error, int mode)
{
    // O_CLOEXEC keeps the descriptor out of programs started later by exec; `mode` matters only
    // when `flags` may create the file.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // A FIFO opened for writing without a reader, a folder opened to be written or made.
        *error = errno == ENXIO    ? QStringLiteral("is not a regular file but a FIFO")
                 : errno == EISDIR ? QStringLiteral("is not a regular file but a folder")
                                   : systemReason(errno);
        return -1;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        *error = systemReason(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        *error = QStringLiteral("is not a regular file but %1").arg(kindOf(status.st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

RegularFileText ReadRegularFile(const QString& path, qint64 maxBytes)
{
    RegularFileText read;
    const FileDescriptor file(OpenRegularFile(path, O_RDONLY, &read.error));
    if (file.get() < 0)
        return read;
    // Whole MiB, rounded down: a limit of 1.5 MiB is reported as 1.
    const QString tooLarge = QStringLiteral("is larger than %1 MiB").arg(maxBytes / (1024 * 1024));
    struct stat status = {};
    // Spares reading a file that is plainly too large. If fstat fails, the loop below still keeps
    // the limit.
    if (::fstat(file.get(), &status) == 0 && status.st_size > maxBytes) {
        read.error = tooLarge;
        return read;
    }
    // A file that grows while it is read (one the system makes up as it goes) is bounded all the same.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A signal interrupted the read before any byte came; nothing is lost by reading again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.error = systemReason(errno);
            read.bytes.clear();
            return read;
        }
        if (got == 0)
            break;
        // Tested before appending, so `bytes` never outgrows the limit; a file of exactly
        // `maxBytes` passes. The bytes read so far are cleared, so that an error never comes with
        // half a file.
        if (read.bytes.size() + got > maxBytes) {
            read.error = tooLarge;
            read.bytes.clear();
            return read;
        }
        read.bytes.append(buffer, got);
    }
    return read;
}
