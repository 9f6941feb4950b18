/*
 * Turns SIGINT and SIGTERM into a Qt signal by way of a pipe: the handler writes the signal number
 * as one byte, and the event loop reads it back where ordinary code may run. The pipe and the
 * handlers belong to the whole process, so one object at a time can own them.
 */
#include "app/batch/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

extern "C" void onStopSignal(int signalNumber)
{
    // Only async-signal-safe calls here: the event loop does the rest.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    // Without a pipe the handlers are not installed, and both signals keep their earlier effect.
    // Non-blocking ends keep the handler from hanging on a full pipe and let readPipe() stop at an
    // empty one.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

StopSignals::~StopSignals()
{
    if (m_notifier == nullptr)
        return;
    // The earlier handlers return before the pipe closes; otherwise a late signal would write to a
    // closed or reused descriptor.
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::readPipe()
{
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1) {
        // Only the first signal is announced; later bytes are still drained, or the notifier would
        // keep firing.
        if (m_received == 0) {
            m_received = number;
            Q_EMIT stopRequested(number);
        }
    }
}
