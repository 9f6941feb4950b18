/*
 * Copies one file through a fixed buffer, giving the target its final permissions only after all
 * bytes are written, and returns at the first step that fails.
 */
#include "save/FileCopy.h"

#include "common/FileDescriptor.h"
#include "common/WriteAll.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

} // namespace

std::error_code CopyFileContents(const QString& from, const QString& to)
{
    const FileDescriptor source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return lastError();
    struct stat status = {};
    if (::fstat(source.get(), &status) != 0)
        return lastError();
    // O_EXCL refuses a name that already exists, and until fchmod the new file grants its owner
    // nothing but writing.
    FileDescriptor target(
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IWUSR));
    if (target.get() < 0)
        return lastError();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return lastError();
        if (got == 0)
            break;
        if (const int error = writeAll(target.get(), buffer, got))
            return {error, std::generic_category()};
    }
    // The mask drops the file type bits: 0100644 becomes 0644. Unlike the mode given to open, this
    // one ignores the umask.
    if (::fchmod(target.get(), status.st_mode & 07777) != 0)
        return lastError();
    // Some file systems report a failed write only on closing.
    if (!target.close())
        return lastError();
    return {};
}
