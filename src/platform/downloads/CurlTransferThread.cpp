/*
 * Passes commands to a transfer queue on a second thread and its answers back, each way through a
 * vector under its own mutex that the reader swaps for an empty one. Commands take two hops:
 * post() gathers those of one turn, send() moves them across, and runCommands() carries them out
 * on the thread. An event is posted only when a vector was empty before, so a burst costs one. The
 * constructor waits for run() to publish its context object, which send() posts to.
 */
#include "platform/downloads/CurlTransferThread.h"

#include "platform/downloads/CurlTransferQueue.h"

#include <QMetaObject>

#include <iterator>
#include <utility>

CurlTransferThread::CurlTransferThread(const DownloadLimits& limits, QObject& receiver,
                                       std::function<void()> answersWaiting)
    : m_limits(limits), m_receiver(receiver), m_answersWaiting(std::move(answersWaiting))
{
    setObjectName(QStringLiteral("webpix downloads"));
    QThread::start();
    // The commands need the thread's context object; it is there within microseconds.
    std::unique_lock lock(m_startMutex);
    m_startedCondition.wait(lock, [this] { return m_context != nullptr; });
}

CurlTransferThread::~CurlTransferThread()
{
    // run() has to return before the members go, since the queue on its stack uses the mutexes and
    // the answers until then.
    quit();
    wait();
}

void CurlTransferThread::run()
{
    // Declared ahead of the queue, so it outlives the notifiers and reads that report to it.
    QObject context;
    CurlTransferQueue transfers(m_limits, context, [this](TransferAnswer answer) { this->answer(std::move(answer)); });
    m_transfers = &transfers;
    {
        const std::lock_guard lock(m_startMutex);
        m_context = &context;
    }
    m_startedCondition.notify_one();
    exec();
    // The queue goes here, on its own thread, with its socket notifiers, timers and connections.
}

void CurlTransferThread::queue(QueuedDownload download)
{
    post(std::move(download));
}

void CurlTransferThread::cancel(TransferId id)
{
    post(id);
}

void CurlTransferThread::setPace(const DownloadPace& pace)
{
    post(pace);
}

void CurlTransferThread::post(Command command)
{
    // Tested before the push: only the first command of a turn schedules send().
    if (m_outgoing.empty())
        QMetaObject::invokeMethod(&m_receiver, [this] { send(); }, Qt::QueuedConnection);
    m_outgoing.push_back(std::move(command));
}

void CurlTransferThread::send()
{
    bool first = false;
    {
        const std::lock_guard lock(m_commandsMutex);
        // If commands are still there, the event that will fetch them is already on its way.
        first = m_commands.empty();
        std::move(m_outgoing.begin(), m_outgoing.end(), std::back_inserter(m_commands));
    }
    m_outgoing.clear();
    // One event carries every command sent before the thread comes to it.
    if (first)
        QMetaObject::invokeMethod(m_context, [this] { runCommands(); }, Qt::QueuedConnection);
}

void CurlTransferThread::runCommands()
{
    std::vector<Command> commands;
    {
        const std::lock_guard lock(m_commandsMutex);
        // The lock covers just the swap, so a slow command never blocks the thread that sends
        // more.
        commands.swap(m_commands);
    }
    for (Command& command : commands) {
        if (auto* download = std::get_if<QueuedDownload>(&command))
            m_transfers->start(std::move(*download));
        else if (const auto* id = std::get_if<TransferId>(&command))
            m_transfers->stop(*id);
        else
            m_transfers->setPace(std::get<DownloadPace>(command));
    }
}

void CurlTransferThread::answer(TransferAnswer answer)
{
    bool first = false;
    {
        const std::lock_guard lock(m_answersMutex);
        first = m_answers.empty();
        m_answers.push_back(std::move(answer));
    }
    if (first)
        QMetaObject::invokeMethod(&m_receiver, m_answersWaiting, Qt::QueuedConnection);
}

std::vector<TransferAnswer> CurlTransferThread::takeAnswers()
{
    std::vector<TransferAnswer> answers;
    const std::lock_guard lock(m_answersMutex);
    answers.swap(m_answers);
    return answers;
}
