#pragma once

#include "platform/Downloader.h"
#include "platform/downloads/CookieJar.h"
#include "platform/downloads/CurlSession.h"

#include <QByteArray>
#include <QString>

#include <memory>

using TransferId = quint64;

// A download as the queue holds it, from its start() to its answer, over all of its tries. The queue runs on a
// thread of its own and knows the download by its id alone: the handle stays with the downloader.
struct QueuedDownload
{
    TransferId id;
    QString address;
    QString path;
    QByteArray referer; // by the session's referrer policy, unless the item gave its own
    std::shared_ptr<const CurlSession> session;
    std::shared_ptr<CookieJar> jar; // the session's cookies that go with this request
    DownloadHeadCheck headCheck;
    int attempt = 0; // tries made before this one
};
