#pragma once

#include "platform/Download.h"
#include "platform/DownloadTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The context of one group of transfers as a downloader keeps it: in a real downloader also the cookie store that
// the group's transfers share, so that a cookie a server sets reaches the later transfers of the same group and no
// other group's.
class DownloadSession
{
public:
    explicit DownloadSession(DownloadContext context) : m_context(std::move(context)) {}
    virtual ~DownloadSession() = default;
    Q_DISABLE_COPY_MOVE(DownloadSession)

    const DownloadContext& context() const { return m_context; }

private:
    DownloadContext m_context;
};

// Judges a transfer by its first bytes, asked each time more of them have come until they are enough to tell the
// type (DownloadResult::headSizeFor) or the transfer is complete (`whole` then): returns why the rest is not
// wanted, or an empty text while it is or may be.
using DownloadHeadCheck = std::function<QString(const QByteArray& head, bool whole)>;

// How hard and how wide the downloads go, as a person may change it between commands (the window's extraction
// options).
struct DownloadPace
{
    int retries = 3;            // tries again after a passing failure, per download
    int connectionsPerHost = 6; // 1: one download after another, whatever the host

    friend bool operator==(const DownloadPace&, const DownloadPace&) = default;
};

// One transfer to start: where from, where to, and what differs from the group's context.
struct DownloadItem
{
    QString address;
    QString path;
    std::optional<QString> referer; // replaces the context's Referer for this transfer; an empty text sends none
    // Null: every answer is wanted. A transfer it refuses ends at once, keeps no file and fails with its reason.
    DownloadHeadCheck headCheck;
};

// Fetches addresses into local files, several at a time, driven by the event loop: nothing here blocks or runs a
// loop of its own. Commands use it through a DownloadGroup, which owns their transfers; each start() gives a handle
// of its own, answered by the handle's finished() in any order.
class Downloader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::shared_ptr<DownloadSession> openSession(const DownloadContext& context) = 0;

    // Queues a download of item.address into item.path. The bytes land in a temporary file beside the path that
    // replaces it only when the transfer is complete; after a failure or a cancel the path is as it was. The handle
    // is a child of `parent`.
    virtual Download* start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                            QObject* parent) = 0;
    // Applies to the downloads started from now on; those under way keep what they started with.
    virtual void setPace(const DownloadPace& pace) = 0;

protected:
    // For downloaders: a handle whose cancel(), or deletion while under way, calls `stop` once.
    static Download* newDownload(const DownloadItem& item, std::function<void()> stop, QObject* parent);
    // Emits the handle's finished() unless it was cancelled, then lets it go with the next turn of the event loop.
    static void finish(Download* download, const DownloadResult& result);
    // For a downloader that goes while the handle stays: the handle no longer reaches it and never finishes.
    static void forget(Download* download);
};
