/*
 * Downloads pictures to learn their byte counts, in two streams: early downloads begun ahead of a
 * run, and those of the run itself. start() sorts each distinct address into refused or empty,
 * taken over from the early ones, or waiting for a fresh download; their answers go through
 * settle(), which fills the store, emits the progress and detects the end of the run. The context
 * and the local-file choice must be set before startEarly() and start(), which read them when
 * called. The run number tells callbacks of an earlier run from current ones.
 */
#include "extract/SizeProbe.h"

#include "common/PartialDownloadFile.h"
#include "extract/SizeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// Whether a download of `address` made with context `a` sent what one made with `b` would send.
bool sameRequest(const DownloadContext& a, const DownloadContext& b, const QString& address)
{
    // The two per-picture maps are compared at this address alone, so a new entry for another
    // picture does not cost this one its early download.
    return a.referer == b.referer && a.userAgent == b.userAgent && a.referrerPolicy == b.referrerPolicy &&
           a.headers == b.headers && a.cookies == b.cookies &&
           a.pictureReferrerPolicies.value(address) == b.pictureReferrerPolicies.value(address) &&
           a.pictureFrames.value(address) == b.pictureFrames.value(address);
}

} // namespace

SizeProbe::SizeProbe(Downloader& downloader, PictureStore& store, QLocale locale, QObject* parent)
    : QObject(parent), m_downloads(downloader), m_earlyDownloads(downloader), m_store(store),
      m_locale(std::move(locale))
{
}

SizeProbe::~SizeProbe()
{
    dropEarly([](const Early&) { return true; });
}

void SizeProbe::startEarly(const QStringList& addresses)
{
    // Early downloads started with an equal context share one copy, which start() later compares
    // with its own. A changed context gets a new copy, so entries already started keep describing
    // the request they were sent with.
    if (m_earlyContext == nullptr || *m_earlyContext != m_context) {
        m_earlyContext = std::make_shared<const DownloadContext>(m_context);
        m_earlyDownloads.setContext(m_context);
    }
    for (const QString& address : addresses) {
        if (m_early.contains(address) || m_earlyWaiting.contains(address) || address.trimmed().isEmpty() ||
            isRefused(address))
            continue;
        m_earlyWaiting.insert(address);
        m_earlyOrder.append(address);
    }
    startEarlyWaiting();
}

void SizeProbe::startEarlyWaiting()
{
    while (m_earlyUnderWay < kDownloadsAhead && !m_earlyOrder.isEmpty()) {
        const QString address = m_earlyOrder.takeFirst();
        m_earlyWaiting.remove(address);
        const QString path = m_store.newPath();
        Download* download = m_earlyDownloads.start(address, path);
        m_early.insert(address, Early{path, download, std::nullopt, m_earlyContext, m_allowLocalFiles, false});
        ++m_earlyUnderWay;
        connect(download, &Download::finished, this,
                [this, address](const DownloadResult& result) { earlyArrived(address, result); });
    }
    if (m_earlyOrder.isEmpty())
        forgetEarlyWaiting(); // and the lists' room with them
}

void SizeProbe::forgetEarlyWaiting()
{
    m_earlyWaiting = {};
    m_earlyOrder = {};
}

void SizeProbe::earlyArrived(const QString& address, const DownloadResult& result)
{
    --m_earlyUnderWay;
    // This may insert into m_early, which can invalidate iterators, so the lookup comes after it.
    startEarlyWaiting();
    const auto found = m_early.find(address);
    if (found == m_early.end())
        return;
    // No run has claimed it yet: the answer is parked until start() takes it over or drops it. The
    // cleared pointer tells drop() that a file may need removing, not a transfer stopping.
    if (!found->taken) {
        found->result = result;
        found->download = nullptr;
        return;
    }
    // Copied because erase() destroys the entry that holds it.
    const QString path = found->path;
    m_early.erase(found);
    downloaded(address, path, result);
}

void SizeProbe::drop(const Early& early)
{
    if (Download* download = early.download.data()) {
        --m_earlyUnderWay;
        download->cancel();
        download->deleteLater();
    } else if (early.result && early.result->ok) {
        QFile::remove(early.path);
    }
}

void SizeProbe::dropEarly(const std::function<bool(const Early&)>& which)
{
    for (auto early = m_early.begin(); early != m_early.end();) {
        if (which(*early)) {
            drop(*early);
            early = m_early.erase(early);
        } else {
            ++early;
        }
    }
}

void SizeProbe::start(const QStringList& addresses, const QSet<QString>& checked, const DownloadHeadCheck& check)
{
    // An earlier run's downloads go, those it took over from the early ones too.
    if (m_running) {
        // Cleared first, so that settle() cannot announce the old run's end during the cancelling.
        m_running = false;
        m_downloads.cancel();
    }
    dropEarly([](const Early& early) { return early.taken; });
    m_waiting = {};
    m_underWay = 0;
    m_check = check;
    m_running = true;
    ++m_run;
    m_total = int(addresses.size());
    m_done = 0;
    m_positions.clear();
    // For the addresses a, b, a this gives a 2 and b 1: m_total is 3 but m_outstanding 2, as a is
    // downloaded once and reported twice.
    for (const QString& address : addresses)
        ++m_positions[address];
    m_outstanding = int(m_positions.size());
    m_downloads.setContext(m_context);

    QList<QPair<QString, StoredPicture>> answeredAtOnce;
    struct Answered
    {
        QString address;
        QString path;
        DownloadResult result;
    };
    QList<Answered> earlyAnswers;
    QSet<QString> started;
    // In document order, so that the first pictures of the page come in first; each distinct address once.
    for (const QString& address : addresses) {
        if (started.contains(address))
            continue;
        started.insert(address);
        if (address.trimmed().isEmpty()) {
            answeredAtOnce.append({address, StoredPicture{-1, QStringLiteral("the picture has no address"), {}, {}}});
        } else if (isRefused(address)) {
            answeredAtOnce.append(
                {address, StoredPicture{-1, QStringLiteral("a web page may not use local files"), {}, {}}});
        } else if (const auto early = m_early.find(address);
                   early != m_early.end() && !checked.contains(address) &&
                   early->allowLocalFiles == m_allowLocalFiles && sameRequest(*early->context, m_context, address)) {
            // An early download was started without the head check, so an address in `checked`
            // does not get here, nor does one whose request or local-file choice has changed. A
            // finished answer is queued for the deferred call below; an unfinished one is marked
            // so that earlyArrived() passes it on.
            if (early->result) {
                earlyAnswers.append({address, early->path, *early->result});
                m_early.erase(early);
            } else {
                early->taken = true;
            }
        } else {
            if (early != m_early.end()) {
                drop(*early);
                m_early.erase(early);
            }
            m_waiting.append({address, checked.contains(address)});
        }
    }
    // What the page no longer shows is not wanted; those that never started are among this run's waiting ones.
    dropEarly([](const Early& early) { return !early.taken; });
    forgetEarlyWaiting();
    startWaiting();
    // Answers known already are delivered from the event loop, because no signal may be emitted
    // within start(). An empty run needs the call too, for no settle() would ever end it.
    if (m_total == 0 || !answeredAtOnce.isEmpty() || !earlyAnswers.isEmpty()) {
        QTimer::singleShot(0, this, [this, run = m_run, answeredAtOnce, earlyAnswers] {
            if (run != m_run || !m_running) {
                // Another start() or a cancel() came in between. These files have left m_early, so
                // dropEarly() can no longer remove them.
                for (const Answered& answer : earlyAnswers) {
                    if (answer.result.ok)
                        QFile::remove(answer.path);
                }
                return;
            }
            for (const auto& [address, picture] : answeredAtOnce)
                settle(address, picture);
            for (const Answered& answer : earlyAnswers)
                downloaded(answer.address, answer.path, answer.result);
            if (m_total == 0) {
                m_running = false;
                Q_EMIT finished();
            }
        });
    }
}

void SizeProbe::startWaiting()
{
    while (m_running && m_underWay < kDownloadsAhead && !m_waiting.isEmpty()) {
        const Waiting waiting = m_waiting.takeFirst();
        const QString path = m_store.newPath();
        const Download* download = m_downloads.start(
            DownloadItem{waiting.address, path, std::nullopt, waiting.checked ? m_check : DownloadHeadCheck()});
        ++m_underWay;
        connect(download, &Download::finished, this,
                [this, run = m_run, address = waiting.address, path](const DownloadResult& result) {
                    // start() has reset the count for a newer run, so a late answer must not lower
                    // it.
                    if (run == m_run)
                        --m_underWay;
                    downloaded(address, path, result);
                    // Asked again, since downloaded() emits signals and a slot may have started
                    // another run meanwhile.
                    if (run == m_run)
                        startWaiting();
                });
    }
    if (m_waiting.isEmpty())
        m_waiting = {}; // and its room
}

void SizeProbe::cancel()
{
    dropEarly([](const Early&) { return true; });
    forgetEarlyWaiting();
    m_waiting = {};
    if (!m_running)
        return;
    m_running = false;
    m_downloads.cancel();
}

void SizeProbe::downloaded(const QString& address, const QString& path, const DownloadResult& result)
{
    StoredPicture picture;
    if (result) {
        picture.path = path;
        picture.head = result.head;
        picture.head.squeeze(); // as long as it is: it stays for the run, one for every picture
        // The downloader counted what it wrote; only when it does not say is the file measured.
        picture.size = result.size >= 0 ? result.size : QFile(path).size();
    } else {
        // A failed picture is settled like any other, so it still counts towards the run's end;
        // only its file goes.
        QFile::remove(path);
        picture.failure = result.error;
        // The bytes go to the run's temporary folder first, not to the picture folder: a full disk there is told
        // apart from one where the pictures are saved.
        if (result.error == PartialDownloadFile::noSpaceError()) {
            picture.failure += QStringLiteral(" in the temporary folder %1")
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        }
    }
    settle(address, picture);
}

void SizeProbe::settle(const QString& address, const StoredPicture& picture)
{
    // Stored before the signals, so a slot of measured() can already ask ProbeSize() for this
    // address.
    m_store.put(address, picture);
    const int positions = m_positions.value(address);
    for (int i = 0; i < positions; ++i)
        Q_EMIT measured(++m_done, m_total);
    if (--m_outstanding == 0 && m_running) {
        // Cleared before the signal, so that a slot sees the probe idle and may call start() at
        // once.
        m_running = false;
        Q_EMIT finished();
    }
}

std::optional<qint64> SizeProbe::ProbeSize(const QString& address) const
{
    const StoredPicture* picture = m_store.find(address);
    // A failed download is put in the store too, so presence alone does not mean a size.
    if (picture == nullptr || !picture->measured())
        return std::nullopt;
    return picture->size;
}

QString SizeProbe::ProbeSizeText(const QString& address) const
{
    // 1536 bytes, for instance, give "2K": one and a half KB is rounded half up.
    if (const std::optional<qint64> size = ProbeSize(address))
        return FormatSizeText(*size, m_locale);
    return QStringLiteral("下载失败");
}

bool SizeProbe::isRefused(const QString& address) const
{
    // startEarly() passes over a refused address, while start() settles it as failed so that its
    // positions are still reported.
    if (m_allowLocalFiles)
        return false;
    // Compared as text rather than through QUrl so that a malformed address, which QUrl may give no scheme,
    // cannot slip past; leading blanks are skipped because a download service may well ignore them.
    return address.trimmed().startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}
