/*
 * Retries flock() so that a signal arriving during the wait does not count as a failed lock.
 */
#include "common/FileLock.h"

#include <cerrno>
#include <sys/file.h>

int lockFile(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}
