#include "batch/DownloadArchive.h"

#include "common/FileDescriptor.h"
#include "common/FileLock.h"
#include "common/SystemErrorText.h"
#include "common/WriteAll.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Holds a lock of an open file until it goes; error() tells why it could not be taken.
class HeldLock final
{
public:
    HeldLock(int fd, int operation) : m_fd(fd), m_error(lockFile(fd, operation)) {}
    // Closing the file lets the lock go too, should this fail.
    ~HeldLock()
    {
        if (m_error == 0)
            ::flock(m_fd, LOCK_UN);
    }
    Q_DISABLE_COPY_MOVE(HeldLock)

    int error() const { return m_error; }

private:
    int m_fd;
    int m_error;
};

} // namespace

QString DownloadArchive::open(const QString& path)
{
    m_path = path;
    m_addresses.clear();
    m_hashes.clear();
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0)
        return QStringLiteral("--archive: cannot open %1: %2").arg(path, systemErrorText(errno));
    QByteArray text;
    {
        const HeldLock lock(file.get(), LOCK_SH);
        if (lock.error() != 0)
            return QStringLiteral("--archive: cannot lock %1: %2").arg(path, systemErrorText(lock.error()));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return QStringLiteral("--archive: cannot read %1: %2").arg(path, systemErrorText(errno));
            if (got == 0)
                break;
            text.append(buffer, got);
        }
    }
    for (const QByteArray& line : text.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString address = object.value(QStringLiteral("address")).toString();
        const QString sha256 = object.value(QStringLiteral("sha256")).toString();
        if (!address.isEmpty())
            m_addresses.insert(address);
        if (!sha256.isEmpty())
            m_hashes.insert(sha256);
    }
    return {};
}

QString DownloadArchive::record(const QList<Entry>& entries)
{
    if (entries.isEmpty())
        return {};
    QByteArray lines;
    for (const Entry& entry : entries) {
        const QJsonObject object{{QStringLiteral("address"), entry.address}, {QStringLiteral("sha256"), entry.sha256}};
        lines += QJsonDocument(object).toJson(QJsonDocument::Compact);
        lines += '\n';
    }
    const QByteArray name = QFile::encodeName(m_path);
    const FileDescriptor file(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (file.get() < 0)
        return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemErrorText(errno));
    {
        const HeldLock lock(file.get(), LOCK_EX);
        if (lock.error() != 0)
            return QStringLiteral("--archive: cannot lock %1: %2").arg(m_path, systemErrorText(lock.error()));
        if (const int error = writeAll(file.get(), lines.constData(), lines.size()))
            return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemErrorText(error));
    }
    for (const Entry& entry : entries) {
        m_addresses.insert(entry.address);
        m_hashes.insert(entry.sha256);
    }
    return {};
}
