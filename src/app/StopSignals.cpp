#include "app/StopSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_pending = 0;
std::array<struct sigaction, kStopSignals.size()> g_previous;

extern "C" void onStopSignal(int signalNumber)
{
    // Only async-signal-safe calls here: the event loop does the rest.
    const int savedErrno = errno;
    if (g_pending == 0)
        g_pending = signalNumber;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    g_pending = 0;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < kStopSignals.size(); ++index) {
        sigaction(kStopSignals[index], nullptr, &g_previous[index]);
        // A signal ignored by whoever started the program stays ignored: `nohup` ignores SIGHUP so that the run
        // outlives its terminal, a shell ignores SIGINT for the jobs it starts in the background.
        if (g_previous[index].sa_handler != SIG_IGN)
            sigaction(kStopSignals[index], &action, nullptr);
    }
}

int StopSignals::pending()
{
    return g_pending;
}

StopSignals::~StopSignals()
{
    if (m_notifier == nullptr)
        return;
    for (std::size_t index = 0; index < kStopSignals.size(); ++index)
        sigaction(kStopSignals[index], &g_previous[index], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_pending = 0;
}

void StopSignals::readPipe()
{
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1) {
        if (m_received == 0) {
            m_received = number;
            Q_EMIT stopRequested(number);
        }
    }
}
