/*
 * Repeats write(2) from where the last call stopped until nothing remains or an error ends it.
 */
#include "common/WriteAll.h"

#include <cerrno>
#include <unistd.h>

int writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // Repeating such a write could loop for ever.
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}
