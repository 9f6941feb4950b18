#pragma once

#include "platform/DownloadTypes.h"

#include <QObject>
#include <QString>

// Fetches addresses into local files, several at a time, driven by the event loop: nothing here blocks or runs a
// loop of its own. Each start() is answered by exactly one finished() signal, always later from the event loop and
// never from within start(), unless cancelAll() comes first. Downloads may finish in any order.
class Downloader : public QObject
{
    Q_OBJECT

public:
    using Id = quint64;

    using QObject::QObject;

    // Queues a download of `address` into `path`. The bytes land in a temporary file beside `path` that replaces it
    // only when the transfer is complete; after a failure `path` is as it was.
    virtual Id start(const QString& address, const QString& path) = 0;

    // Ends every queued and running download at once: their temporary files are removed, their targets are left as
    // they were, and no finished() follows for them.
    virtual void cancelAll() = 0;

    // Applies to every download started from now on. Cookies that servers set during earlier downloads are dropped,
    // so that requests carry no more than the context gives.
    virtual void setContext(const DownloadContext& context) = 0;

Q_SIGNALS:
    void finished(Downloader::Id id, const DownloadResult& result);
};
