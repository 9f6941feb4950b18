#include "save/PictureFolderLock.h"

#include "common/AppError.h"
#include "common/FileLock.h"
#include "common/SystemErrorText.h"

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
    const int error = lockFile(m_fd, LOCK_EX | LOCK_NB);
    if (error == 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    // Unlocked, a second save could mix its pictures into this one's unseen.
    throw AppError(error == EWOULDBLOCK ? busyMessage(folder) : lockFailedMessage(folder, systemErrorText(error)));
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

QString PictureFolderLock::lockFailedMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("无法锁定图片文件夹 \"%1\"：%2").arg(QDir::toNativeSeparators(folder), reason);
}
