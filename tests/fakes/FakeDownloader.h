#pragma once

#include "common/PartialDownloadFile.h"
#include "platform/Downloader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

// Serves scripted bytes per address; an address with no bytes fails. Records every download in the order it was
// started. As the real downloader does, each download writes into a temporary file of its own beside its target,
// created when it starts, and renames it over the target only once it is complete; a failed or cancelled download
// leaves the target as it was and no temporary file. Downloads finish from the event loop, one per turn: in the order
// they were started, or in a scripted order, or held until the test finishes them itself, in any order.
class FakeDownloader final : public Downloader
{
    Q_OBJECT

public:
    void serve(const QString& address, const QByteArray& bytes);
    // `size` bytes that open as the picture type the address names ("jpg", "gif" or "png" anywhere in it, the first
    // found in that order), zeros after; all zeros, of no known kind, when it names none.
    void serveSize(const QString& address, qint64 size) { serve(address, pictureOfSize(address, size)); }
    static QByteArray pictureOfSize(const QString& address, qint64 size);
    void fail(const QString& address);
    // The address is served, but writing its bytes fails halfway with `reason` (e.g. "no space left on device", as
    // the real downloader words a full disk): the download fails and its temporary file goes.
    void failWrite(const QString& address, const QString& reason) { m_writeFailures.insert(address, reason); }

    // Runs when a download finishes, before its result is written, e.g. to look at the window meanwhile.
    std::function<void(const QString& address)> beforeDownload;

    std::shared_ptr<DownloadSession> openSession(const DownloadContext& context) override;
    Download* start(const std::shared_ptr<DownloadSession>& session, const DownloadItem& item,
                    QObject* parent) override;
    void setPace(const DownloadPace& pace) override { m_paces.append(pace); }
    // Every pace set, in order.
    const QList<DownloadPace>& paces() const { return m_paces; }

    // The order in which downloads that are not held finish: of those under way, a download whose address comes
    // earlier in `addresses` finishes first; downloads of other addresses follow in the order they were started.
    // Empty (the default): in the order they were started.
    void finishInOrder(const QStringList& addresses) { m_order = addresses; }
    // Held downloads wait until finishNext() or finishAll().
    void hold(bool held) { m_held = held; }
    int pendingCount() const { return int(m_pending.size()); }
    // Finishes the pending download at `index` (0 is the oldest); false when there is none.
    bool finishNext(int index = 0);
    void finishAll();

    const QStringList& requestedAddresses() const { return m_requested; }
    const QStringList& requestedPaths() const { return m_paths; }
    // The context each request was made with, its own Referer applied, in the order of requestedAddresses().
    const QList<DownloadContext>& requestedContexts() const { return m_contexts; }
    // The context of the last request; empty before the first.
    DownloadContext context() const { return m_contexts.isEmpty() ? DownloadContext() : m_contexts.last(); }
    // Downloads that were cancelled before they finished.
    int cancelledCount() const { return m_cancelled; }
    void clearLog()
    {
        m_requested.clear();
        m_paths.clear();
        m_contexts.clear();
    }

Q_SIGNALS:
    // A download finished and its handle was told.
    void delivered(const QString& address);

private:
    struct Pending
    {
        quint64 id;
        QPointer<Download> handle;
        QString address;
        QString path;
        DownloadHeadCheck headCheck;
        std::shared_ptr<PartialDownloadFile> file; // created at the start, as the real downloader does
    };

    void scheduleNext();
    int nextInOrder() const;
    void cancelled(quint64 id);
    DownloadResult deliver(const Pending& download);

    QHash<QString, QByteArray> m_content;
    QHash<QString, QString> m_writeFailures;
    QList<Pending> m_pending;
    QStringList m_order;
    QStringList m_requested;
    QStringList m_paths;
    QList<DownloadContext> m_contexts;
    QList<DownloadPace> m_paces;
    quint64 m_lastId = 0;
    bool m_held = false;
    bool m_scheduled = false;
    int m_cancelled = 0;
};
