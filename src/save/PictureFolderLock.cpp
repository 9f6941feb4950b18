#include "save/PictureFolderLock.h"

#include "common/AppError.h"

#include <QDir>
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
    const bool busy = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
    if (busy)
        throw AppError(busyMessage(folder));
}

PictureFolderLock::~PictureFolderLock()
{
    // Closing the folder lets the lock go.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PictureFolderLock::busyMessage(const QString& folder)
{
    return QStringLiteral("另一个保存正在向图片文件夹 \"%1\" 写入图片，请等它结束后再保存。")
        .arg(QDir::toNativeSeparators(folder));
}
