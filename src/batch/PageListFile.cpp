/*
 * Reads a whole page list through poll() in short slices, so that a silent writer cannot keep a
 * stop signal from being noticed. Each round looks for the signal, waits for data and reads once,
 * until a read of zero bytes marks the end.
 */
#include "batch/PageListFile.h"

#include "app/StopSignals.h"
#include "common/AppError.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// How often a wait for the writer of a pipe looks whether a stop signal came.
constexpr int kWaitSliceMs = 100;

AppError unreadable(const QString& fromFile, int error)
{
    return AppError(QStringLiteral("cannot read the page addresses from %1: %2")
                        .arg(fromFile, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

QByteArray ReadPageList(const QString& fromFile)
{
    const bool standardInput = fromFile == QLatin1String("-");
    // Without O_NONBLOCK, opening a FIFO would wait for its writer.
    const int fd = standardInput ? STDIN_FILENO
                                 : ::open(QFile::encodeName(fromFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw unreadable(fromFile, errno);
    // Closes the opened file on the throwing ways out too; standard input belongs to the process
    // and stays open.
    struct Closer
    {
        int fd;
        bool owned;
        ~Closer()
        {
            if (owned)
                ::close(fd);
        }
    } closer{fd, !standardInput};

    QByteArray text;
    char buffer[65536];
    for (;;) {
        if (StopSignals::pending() != 0)
            throw AppError(QStringLiteral("stopped"));
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kWaitSliceMs);
        if (polled < 0 && errno != EINTR)
            throw unreadable(fromFile, errno);
        // Covers a slice that ran out and a poll() broken off by a signal; both go back to the
        // stop check.
        if (polled <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // The non-blocking descriptor may have nothing to give after all, which is no failure.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            throw unreadable(fromFile, errno);
        if (got == 0)
            return text;
        text.append(buffer, got);
    }
}
