#include "save/PictureFolderLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

PictureFolderLock::PictureFolderLock(const QString& folder)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    int result = 0;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    m_busy = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
}

PictureFolderLock::~PictureFolderLock()
{
    // Closing the folder lets the lock go.
    if (m_fd >= 0)
        ::close(m_fd);
}
