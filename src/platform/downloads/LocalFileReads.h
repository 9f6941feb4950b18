#pragma once

#include "platform/downloads/LocalFileCopy.h"
#include "platform/downloads/QueuedDownload.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

// The downloads of file addresses, each read on a thread of the pool (CopyLocalFile): even a regular file may take
// its time to read (a slow or hung disk), and the event loop goes on. Each copy comes back through the event loop of
// `receiver`'s thread, judged by the download's head check, unless the read was stopped meanwhile.
class LocalFileReads final
{
public:
    using Done = std::function<void(TransferId id, LocalFileCopy copy)>;

    LocalFileReads(QObject& receiver, qint64 maxBytes, Done done);
    ~LocalFileReads();
    Q_DISABLE_COPY_MOVE(LocalFileReads)

    void start(const QueuedDownload& download, const QString& source);
    // The copy of a stopped read goes, with its temporary file.
    void stop(TransferId id);
    void stopAll();

private:
    struct Read; // shared with the thread that reads
    struct Reading
    {
        std::shared_ptr<Read> read;
        DownloadHeadCheck headCheck;
    };

    void finished(TransferId id, LocalFileCopy copy);

    QObject& m_receiver;
    const qint64 m_maxBytes;
    const Done m_done;
    std::unordered_map<TransferId, Reading> m_reads;
};
