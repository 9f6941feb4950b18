#pragma once

#include "platform/DownloadLimits.h"
#include "platform/downloads/QueuedDownload.h"
#include "platform/downloads/TransferAnswer.h"

#include <QObject>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <variant>
#include <vector>

class CurlTransferQueue;

// The transfer queue on a thread of its own, with its own event loop: curl's sockets are serviced there, so a window
// that takes its time to paint never holds up a connection. Calls go to the thread as queued commands, in the order
// they were made, those of one turn of the caller's event loop together (a command that cancels a group's downloads
// one by one never lets the thread start a download the same turn cancels); answers come back through the event
// loop of `receiver`'s thread, many in one event.
class CurlTransferThread final : public QThread
{
    Q_OBJECT

public:
    // `answersWaiting` runs on `receiver`'s thread whenever answers have come since the last takeAnswers().
    CurlTransferThread(const DownloadLimits& limits, QObject& receiver, std::function<void()> answersWaiting);
    // Ends every transfer under way, their temporary files with them, and the thread.
    ~CurlTransferThread() override;
    Q_DISABLE_COPY_MOVE(CurlTransferThread)

    void queue(QueuedDownload download);
    // No answer follows for the download once this was called, unless it was on its way already.
    void cancel(TransferId id);
    // For the downloads queued after it.
    void setPace(const DownloadPace& pace);
    std::vector<TransferAnswer> takeAnswers();

protected:
    void run() override;

private:
    // A download to start, the id of one to stop, or the pace of those queued after it.
    using Command = std::variant<QueuedDownload, TransferId, DownloadPace>;

    void post(Command command);
    void send(); // the commands of this turn, to the thread
    void runCommands(); // on the thread
    void answer(TransferAnswer answer); // on the thread

    const DownloadLimits m_limits;
    QObject& m_receiver;
    const std::function<void()> m_answersWaiting;
    std::mutex m_startMutex;
    std::condition_variable m_startedCondition;
    QObject* m_context = nullptr;             // lives on the thread, while it runs; guarded by m_startMutex at first
    CurlTransferQueue* m_transfers = nullptr; // on the thread only

    std::vector<Command> m_outgoing; // made this turn; the caller's thread only
    std::mutex m_commandsMutex;
    std::vector<Command> m_commands; // guarded by m_commandsMutex
    std::mutex m_answersMutex;
    std::vector<TransferAnswer> m_answers; // guarded by m_answersMutex
};
