#include "save/PictureFolderLock.h"

#include "common/FileLock.h"
#include "common/SystemErrorText.h"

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
    const int error = lockFile(m_fd, LOCK_EX | LOCK_NB);
    if (error == 0)
        return;
    m_busy = error == EWOULDBLOCK;
    // Unlocked, a second save could mix its pictures into this one's unseen.
    if (!m_busy)
        m_failure = QStringLiteral("it cannot be locked against other saves (%1)").arg(systemErrorText(error));
    ::close(m_fd);
    m_fd = -1;
}

PictureFolderLock::~PictureFolderLock()
{
    // Closing the folder lets the lock go.
    if (m_fd >= 0)
        ::close(m_fd);
}
