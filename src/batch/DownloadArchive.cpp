#include "batch/DownloadArchive.h"

#include "common/FileDescriptor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Holds a lock of an open file until it goes.
class FileLock final
{
public:
    FileLock(int fd, int operation) : m_fd(fd)
    {
        while (::flock(m_fd, operation) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { ::flock(m_fd, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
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
        return QStringLiteral("--archive: cannot open %1: %2").arg(path, systemReason(errno));
    QByteArray text;
    {
        const FileLock lock(file.get(), LOCK_SH);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return QStringLiteral("--archive: cannot read %1: %2").arg(path, systemReason(errno));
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
        return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemReason(errno));
    {
        const FileLock lock(file.get(), LOCK_EX);
        qsizetype written = 0;
        while (written < lines.size()) {
            const ssize_t put = ::write(file.get(), lines.constData() + written, size_t(lines.size() - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemReason(errno));
            written += put;
        }
    }
    for (const Entry& entry : entries) {
        m_addresses.insert(entry.address);
        m_hashes.insert(entry.sha256);
    }
    return {};
}
