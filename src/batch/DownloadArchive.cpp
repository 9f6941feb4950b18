#include "batch/DownloadArchive.h"

#include "app/StopSignals.h"
#include "common/FileDescriptor.h"
#include "common/FileLock.h"
#include "common/RegularFile.h"
#include "common/SystemErrorText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a wait for another run's lock looks again, and whether a stop signal came.
constexpr int kLockPollMs = 50;
// The torn lines a warning names by number; it counts the others.
constexpr int kNamedTornLines = 3;

// Holds a lock of an open file until it goes; error() tells why it could not be taken. Taking it waits while another
// run holds it, unless a stop signal comes (a blocking flock() is taken up again after the signal, so it is asked
// without blocking, again and again).
class HeldLock final
{
public:
    HeldLock(int fd, int operation) : m_fd(fd)
    {
        for (;;) {
            m_error = lockFile(fd, operation | LOCK_NB);
            if (m_error != EWOULDBLOCK)
                return;
            if (StopSignals::pending() != 0) {
                m_stopped = true;
                return;
            }
            ::poll(nullptr, 0, kLockPollMs);
        }
    }
    // Closing the file lets the lock go too, should this fail.
    ~HeldLock()
    {
        if (m_error == 0)
            ::flock(m_fd, LOCK_UN);
    }
    Q_DISABLE_COPY_MOVE(HeldLock)

    int error() const { return m_error; }
    // A stop signal came before the lock could be taken.
    bool stopped() const { return m_stopped; }

private:
    int m_fd;
    int m_error = 0;
    bool m_stopped = false;
};

} // namespace

QString DownloadArchive::open(const QString& path)
{
    m_path = path;
    m_addresses.clear();
    m_hashes.clear();
    m_warnings.clear();
    QString error;
    const FileDescriptor file(OpenRegularFile(path, O_RDONLY | O_CREAT, &error));
    if (file.get() < 0)
        return QStringLiteral("--archive: cannot open %1: %2").arg(path, error);
    QByteArray text;
    {
        const HeldLock lock(file.get(), LOCK_SH);
        if (lock.stopped())
            return QStringLiteral("--archive: stopped while another run held %1").arg(path);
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
    QStringList torn;
    int tornCount = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString address = object.value(QStringLiteral("address")).toString();
        const QString sha256 = object.value(QStringLiteral("sha256")).toString();
        if (address.isEmpty()) {
            if (++tornCount <= kNamedTornLines)
                torn.append(QString::number(index + 1));
            continue;
        }
        m_addresses.insert(address);
        if (!sha256.isEmpty())
            m_hashes.insert(sha256);
    }
    if (tornCount > 0) {
        m_warnings.append(
            QStringLiteral("--archive: %1 has %2 lines that are no record (torn by a run that ended "
                           "mid-write?), passed over: line %3%4")
                .arg(path)
                .arg(tornCount)
                .arg(torn.join(QStringLiteral(", ")), tornCount > kNamedTornLines ? QStringLiteral(" …") : QString()));
    }
    return {};
}

QString DownloadArchive::record(const QList<Entry>& entries)
{
    m_unrecorded = entries;
    if (entries.isEmpty())
        return {};
    QByteArray lines;
    QList<qsizetype> lineEnds; // of each entry's line in `lines`
    for (const Entry& entry : entries) {
        const QJsonObject object{{QStringLiteral("address"), entry.address}, {QStringLiteral("sha256"), entry.sha256}};
        lines += QJsonDocument(object).toJson(QJsonDocument::Compact);
        lines += '\n';
        lineEnds.append(lines.size());
    }
    QString error;
    // Read too: the last byte tells whether the last line has its end.
    const FileDescriptor file(OpenRegularFile(m_path, O_RDWR | O_APPEND | O_CREAT, &error));
    if (file.get() < 0)
        return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, error);
    const HeldLock lock(file.get(), LOCK_EX);
    if (lock.stopped())
        return QStringLiteral("--archive: stopped while another run held %1").arg(m_path);
    if (lock.error() != 0)
        return QStringLiteral("--archive: cannot lock %1: %2").arg(m_path, systemErrorText(lock.error()));
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemErrorText(errno));
    // A last line without its end (a run that ended mid-write, an editor): the new lines start on a line of their own.
    qsizetype start = 0;
    if (status.st_size > 0) {
        char last = '\n';
        if (::pread(file.get(), &last, 1, status.st_size - 1) == 1 && last != '\n') {
            lines.prepend('\n');
            start = 1;
        }
    }
    qsizetype written = 0;
    while (written < lines.size()) {
        const ssize_t put = ::write(file.get(), lines.constData() + written, size_t(lines.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int reason = put < 0 ? errno : ENOSPC;
            // What was written of an unfinished line goes again, so that the file holds whole records only.
            qsizetype whole = 0;
            qsizetype recorded = 0;
            while (recorded < lineEnds.size() && start + lineEnds.at(recorded) <= written)
                whole = start + lineEnds.at(recorded++);
            if (whole < written) {
                // Should this fail too, the torn line stays: the next run passes over it and ends it first.
                [[maybe_unused]] const int truncated = ::ftruncate(file.get(), status.st_size + whole);
            }
            for (qsizetype index = 0; index < recorded; ++index) {
                m_addresses.insert(entries.at(index).address);
                m_hashes.insert(entries.at(index).sha256);
            }
            m_unrecorded = entries.mid(recorded);
            return QStringLiteral("--archive: cannot write %1: %2").arg(m_path, systemErrorText(reason));
        }
        written += put;
    }
    for (const Entry& entry : entries) {
        m_addresses.insert(entry.address);
        m_hashes.insert(entry.sha256);
    }
    m_unrecorded.clear();
    return {};
}
