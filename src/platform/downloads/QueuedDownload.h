#pragma once

#include "platform/Downloader.h"
#include "platform/downloads/CurlSession.h"
#include "platform/downloads/DownloadRequest.h"

#include <QByteArray>
#include <QString>

#include <memory>

using TransferId = quint64;

// A download as the queue holds it, from its start() to its answer, over all of its tries and redirect hops. The
// queue runs on a thread of its own and knows the download by its id alone: the handle stays with the downloader.
struct QueuedDownload
{
    TransferId id;
    QString address; // of the next request: the start()'s, then each redirect's target
    QString path;
    // What the next request's Referer is worked out from: the page's address (or a frame's) at first, then the Referer
    // the hop before sent; a redirect may name another policy.
    DownloadRequest::RefererSource referer;
    std::shared_ptr<const CurlSession> session;
    DownloadHeadCheck headCheck;
    int attempt = 0;   // tries made before this one
    int redirects = 0; // hops followed so far
};
