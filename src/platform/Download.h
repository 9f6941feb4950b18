#pragma once

#include "platform/DownloadTypes.h"

#include <QObject>
#include <QString>

#include <functional>

// One transfer of an address into a file, as a QNetworkReply is one request. finished() comes exactly once, later
// from the event loop and never from within the start() that made the handle, unless cancel() comes first. The
// handle belongs to the group that started it; once it has finished it goes with the next turn of the event loop.
class Download final : public QObject
{
    Q_OBJECT

public:
    ~Download() override; // a transfer still under way ends as by cancel()
    Q_DISABLE_COPY_MOVE(Download)

    const QString& address() const { return m_address; }
    const QString& path() const { return m_path; }
    // True once finished() has been emitted or the transfer was cancelled.
    bool isDone() const { return m_done; }

    // Ends the transfer: no finished() follows and its target stays as it was. The downloader stops it with the next
    // turn of its event loop, and its temporary file goes then.
    void cancel();

Q_SIGNALS:
    void finished(const DownloadResult& result);

private:
    friend class Downloader;
    Download(QString address, QString path, std::function<void()> stop, QObject* parent);

    QString m_address;
    QString m_path;
    std::function<void()> m_stop; // tells the downloader that the transfer is no longer wanted
    bool m_done = false;
};
