#pragma once

#include "platform/DownloadGroup.h"
#include "store/PictureStore.h"

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Learns the sizes of a page's pictures the only way the program can: by downloading each one whole. Every
// distinct address is downloaded once per run, several at a time; its byte count and its bytes go into the picture
// store, so that the list, the gallery and saving all use that one measurement.
class SizeProbe final : public QObject
{
    Q_OBJECT

public:
    SizeProbe(Downloader& downloader, PictureStore& store, QLocale locale = QLocale::system(),
              QObject* parent = nullptr);
    ~SizeProbe() override;

    // Addresses with the file scheme are refused unless allowed: a web page must not make the program read
    // local files. The caller allows them only for a page that was itself loaded from a local file.
    void setAllowLocalFiles(bool allow) { m_allowLocalFiles = allow; }
    bool allowsLocalFiles() const { return m_allowLocalFiles; }

    // The downloads of the next start() carry this context: the page's address, its user agent and cookies.
    void setDownloadContext(const DownloadContext& context) { m_context = context; }

    // Starts measuring the pictures at these positions. measured() follows once for every position, as its
    // picture comes in, then finished() once; never from within start(). The downloads of the addresses in
    // `checked` go through `check` (DownloadItem::headCheck).
    void start(const QStringList& addresses, const QSet<QString>& checked = {}, const DownloadHeadCheck& check = {});
    // Starts downloading addresses ahead of start(), as a page that is still loading shows them, with the context
    // and the local-file choice set now; nothing is reported for them. The next start() takes over those it
    // measures whose request would be the same, each answered as if started then (at once when it has come), and
    // stops the others, whose bytes go.
    void startEarly(const QStringList& addresses);
    // Addresses started early that no start() has taken over yet.
    int earlyCount() const { return int(m_early.size()); }
    // Stops the probe's downloads at once, those started early too; no signal follows.
    void cancel();
    bool isRunning() const { return m_running; }

    // The byte count of the last measurement of the address; nullopt when it could not be downloaded.
    std::optional<qint64> ProbeSize(const QString& address) const;
    // Its size text, or "下载失败" when it could not be downloaded.
    QString ProbeSizeText(const QString& address) const;

    // The downloader runs a few dozen transfers at once and queues the rest; each queued one holds a request, a
    // temporary path and its signals. A page of tens of thousands of pictures hands it this many at a time, of the
    // run's and of the early ones each, and keeps the rest as bare addresses.
    static constexpr int kDownloadsAhead = 1024;

Q_SIGNALS:
    void measured(int done, int total);
    void finished();

private:
    // A download started ahead of start().
    struct Early
    {
        QString path;
        QPointer<Download> download;          // null once answered
        std::optional<DownloadResult> result; // once answered
        std::shared_ptr<const DownloadContext> context; // what its request carried, shared by those started with it
        bool allowLocalFiles = false;
        bool taken = false; // the run under way counts it once it comes
    };

    bool isRefused(const QString& address) const;
    void earlyArrived(const QString& address, const DownloadResult& result);
    // Starts the early addresses that wait while fewer than kDownloadsAhead early downloads are under way.
    void startEarlyWaiting();
    void forgetEarlyWaiting();
    // Stops an early download, or removes its bytes when it has come.
    void drop(const Early& early);
    void dropEarly(const std::function<bool(const Early&)>& which);
    void downloaded(const QString& address, const QString& path, const DownloadResult& result);
    // Starts the waiting downloads while fewer than kDownloadsAhead of this run's are under way.
    void startWaiting();
    void settle(const QString& address, const StoredPicture& picture);

    struct Waiting
    {
        QString address;
        bool checked = false; // its download goes through the run's head check
    };

    DownloadGroup m_downloads;
    QList<Waiting> m_waiting; // in document order; taken from the front
    int m_underWay = 0; // of this run's downloads
    DownloadHeadCheck m_check;
    DownloadGroup m_earlyDownloads;
    QHash<QString, Early> m_early; // started
    QSet<QString> m_earlyWaiting;  // reported, not started yet
    QStringList m_earlyOrder;      // the same in their order; taken from the front
    int m_earlyUnderWay = 0;
    std::shared_ptr<const DownloadContext> m_earlyContext; // of the early downloads started last
    DownloadContext m_context;
    PictureStore& m_store;
    QLocale m_locale;
    bool m_allowLocalFiles = false;
    bool m_running = false;
    quint64 m_run = 0; // tells answers queued for an earlier, cancelled run from this one's
    int m_total = 0;
    int m_done = 0;
    int m_outstanding = 0;           // distinct addresses still to come in
    QHash<QString, int> m_positions; // how many positions each distinct address stands at
};
