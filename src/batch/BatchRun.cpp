#include "batch/BatchRun.h"

#include "app/DateText.h"
#include "app/StopSignals.h"
#include "batch/BatchJob.h"
#include "batch/BatchSummary.h"
#include "batch/DownloadArchive.h"
#include "batch/EngineLogin.h"
#include "batch/OutputFolderCheck.h"
#include "batch/PageFolderName.h"
#include "batch/PageListFile.h"
#include "batch/PageScroller.h"
#include "batch/PageSlot.h"
#include "batch/PictureNames.h"
#include "common/AppError.h"
#include "common/PrintableText.h"
#include "common/SecondsSince.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "platform/engine/GuardedPage.h"
#include "platform/engine/WebEnginePane.h"
#include "save/SaveCommand.h"
#include "store/PictureStore.h"
#include "store/ScratchFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// How long a page that still loads gets to answer whether it holds a document of its own yet.
constexpr int kDocumentCheckTimeoutMs = 5000;
// A page that has left the run's question about its pictures unanswered this long when the load bound passes is
// busy: a script of it or of one of its frames holds the renderer.
constexpr qint64 kBusyAfterMs = 2000;
// The window's size: pages that lay out or lazy-load by viewport see what they would see there.
constexpr int kViewWidth = 1366;
constexpr int kViewHeight = 850;

// True when the pane holds the requested page's document already, though it has not finished loading (a picture,
// frame or script that never ends keeps the load open); before the page's answer comes it holds an empty one.
const char* const kPageDocumentScript = R"JS(
(function () {
    return !!(document && document.documentElement && document.URL && document.URL !== "about:blank");
})()
)JS";

enum class DocumentCheck
{
    Holds,
    Empty,    // the page's answer has not come
    NoAnswer, // the renderer is too busy to say
};

DocumentCheck checkPageDocument(WebEnginePane& pane)
{
    try {
        return pane.evaluate(QString::fromLatin1(kPageDocumentScript), kDocumentCheckTimeoutMs).toBool()
                   ? DocumentCheck::Holds
                   : DocumentCheck::Empty;
    } catch (const AppError&) {
        return DocumentCheck::NoAnswer;
    }
}

// The page's address as the summary names it: as the engine loads it, or as given when it is no address the engine
// could load.
QString PageUrlText(const QString& address)
{
    if (!PageAddressProblem(address).isEmpty())
        return ShownAddress(address);
    return WebEnginePane::urlFromUserText(address).toString();
}

} // namespace

// What the pages of a run share: the browser engine's panes, one downloader and the private folder for their
// pictures. A run over many pages loads the next page in a second pane while the current page's pictures download.
class BatchRun::Workbench final
{
public:
    Workbench(const BatchOptions& options, BatchProgress& progress, std::function<void(WebEnginePane&)> paneMade)
        : m_options(options), m_progress(progress), m_paneMade(std::move(paneMade)),
          m_downloader(DownloadLimitsFor({.maxBytes = options.maxMegabytes * 1024 * 1024,
                                          .connectionsPerHost = options.rules.connections,
                                          .retries = options.rules.retries}))
    {
    }

    // The slot of page `index`: two take turns.
    PageSlot& slot(int index)
    {
        std::unique_ptr<PageSlot>& slot = m_slots[size_t(index % 2)];
        if (!slot)
            slot = makeSlot(PageScripts::Run);
        return *slot;
    }
    // The pane that loads a page once more with its scripts off; made when first needed.
    PageSlot& scriptlessSlot()
    {
        if (!m_scriptless)
            m_scriptless = makeSlot(PageScripts::Off);
        return *m_scriptless;
    }
    // The slot of page `index` goes (a renderer that a script keeps busy goes with it); the next page of its turn
    // gets a new one.
    void discardSlot(int index) { m_slots[size_t(index % 2)].reset(); }
    Downloader& downloader() { return m_downloader; }
    // A folder of its own for the pictures of page `index`.
    QString pageScratchFolder(int index) const
    {
        return m_scratch.directoryPath() + QStringLiteral("/page-%1").arg(index + 1);
    }

private:
    std::unique_ptr<PageSlot> makeSlot(PageScripts scripts)
    {
        auto made = std::make_unique<PageSlot>(m_options, m_progress, QSize(kViewWidth, kViewHeight), scripts);
        m_paneMade(made->pane());
        if (!m_profileReady) {
            prepareProfile(*made->pane().view()->page()->profile());
            m_profileReady = true;
        }
        return made;
    }

    // Before the first page loads: the login of --cookies and the User-Agent of --user-agent, which every pane of
    // the profile shares.
    void prepareProfile(QWebEngineProfile& profile)
    {
        if (!m_options.userAgent.isEmpty())
            profile.setHttpUserAgent(m_options.userAgent);
        if (!m_options.cookies.isEmpty()) {
            m_progress.phase(
                QStringLiteral("loading %1 cookies of %2").arg(m_options.cookies.size()).arg(m_options.cookieFile));
            LoadCookiesIntoEngine(profile, m_options.cookies, m_progress);
        }
    }

    const BatchOptions& m_options;
    BatchProgress& m_progress;
    std::function<void(WebEnginePane&)> m_paneMade;
    const ScratchFile m_scratch; // first made, last gone: everything below keeps files in it
    CurlMultiDownloader m_downloader;
    std::array<std::unique_ptr<PageSlot>, 2> m_slots;
    std::unique_ptr<PageSlot> m_scriptless;
    bool m_profileReady = false;
};

BatchRun::BatchRun(BatchOptions options)
    : m_options(std::move(options)), m_progress(BatchProgress::toStandardError()),
      m_report(BatchReport::toStandardStreams(m_options.json ? BatchReport::Form::Json : BatchReport::Form::Text,
                                              !m_options.fromFile.isEmpty())),
      m_dateText(DateText(QDate::currentDate(), QLocale::system()))
{
}

BatchRun::~BatchRun() = default;

QStringList BatchRun::pageAddresses()
{
    if (m_options.fromFile.isEmpty())
        return {m_options.url};
    // A pipe, a FIFO or a terminal may keep the run waiting; it says what for.
    if (m_options.fromFile == QLatin1String("-") || !QFileInfo(m_options.fromFile).isFile())
        m_progress.phase(QStringLiteral("reading the page addresses from %1 until it ends").arg(m_options.fromFile));
    const QStringList addresses = PageAddressesFromText(QString::fromUtf8(ReadPageList(m_options.fromFile)));
    if (addresses.isEmpty())
        throw AppError(QStringLiteral("%1 lists no page address").arg(m_options.fromFile));
    return addresses;
}

BatchRun::Workbench& BatchRun::workbench()
{
    if (!m_workbench) {
        m_workbench = std::make_unique<Workbench>(m_options, m_progress, [this](WebEnginePane& made) {
            WebEnginePane* pane = &made;
            QObject::connect(&m_stopSignals, &StopSignals::stopRequested, pane, [this, pane] {
                // Every wait for the page ends now (loading, settling, scrolling, reading its pictures), and a page
                // still loading stops loading.
                pane->interruptWaits();
                pane->view()->stop();
                if (m_running)
                    m_running->cancel();
            });
        });
    }
    return *m_workbench;
}

void BatchRun::fail(BatchSummary& summary, const QString& error)
{
    if (stopped())
        return;
    summary.error = error;
    summary.exitCode = 2;
    m_report.error(error);
}

int BatchRun::exec()
{
    const bool manyPages = !m_options.fromFile.isEmpty();
    BatchSummary last; // the page under way when a stop came, or the run that ended before its pages
    if (!manyPages)
        last.url = PageUrlText(m_options.url);
    int worst = 0;
    try {
        const QStringList pages = pageAddresses();
        // An archive that cannot be used ends the run before any page loads; each page reads it afresh.
        if (!m_options.archiveFile.isEmpty()) {
            const QString problem = DownloadArchive().open(m_options.archiveFile);
            if (!problem.isEmpty())
                throw AppError(problem);
        }
        UniqueFileNames pageFolders;
        for (qsizetype index = 0; index < pages.size() && !stopped(); ++index) {
            QString outputFolder = m_options.outputFolder;
            if (manyPages) {
                outputFolder += QLatin1Char('/') +
                                pageFolders.claim(PageFolderName(WebEnginePane::urlFromUserText(pages.at(index))),
                                                  QString(), QStringLiteral("page"));
            }
            const QString next = manyPages && index + 1 < pages.size() ? pages.at(index + 1) : QString();
            BatchSummary summary = runPage(pages.at(index), outputFolder, int(index), next);
            if (stopped()) {
                last = summary; // reported below as the stopped run
                break;
            }
            m_report.summary(summary);
            worst = qMax(worst, summary.exitCode);
        }
        if (!stopped())
            return worst;
    } catch (const AppError& error) {
        fail(last, error.message());
    }
    if (stopped()) {
        // As a shell reports a program that a signal ended.
        last.cancelled = true;
        last.exitCode = 128 + stopSignal();
        m_report.stopped(stopSignal());
    }
    m_report.summary(last);
    return last.exitCode;
}

BatchSummary BatchRun::runPage(const QString& address, const QString& outputFolder, int index,
                               const QString& nextAddress)
{
    BatchSummary summary;
    summary.url = PageUrlText(address);
    try {
        // Before anything is loaded: a typing slip costs no page load.
        const QString pictureFolder = PictureFolderPath(outputFolder, m_dateText);
        QString problem = PageAddressProblem(address);
        if (problem.isEmpty())
            problem = OutputFolderProblem(pictureFolder);
        // A save by number into a folder of an earlier save is refused before anything is downloaded; named by a
        // template, the names are known only once the pictures are.
        if (problem.isEmpty() && !m_options.overwrite && !m_options.continueSave && m_options.nameTemplate.isEmpty())
            problem = EarlierPicturesProblem(pictureFolder);
        if (!problem.isEmpty())
            throw AppError(problem);

        BatchOptions options = m_options;
        options.url = address;
        options.outputFolder = outputFolder;
        Workbench& shared = workbench();
        // Each page keeps its pictures' bytes in a folder of its own, gone once the page is done.
        const QString scratch = shared.pageScratchFolder(index);
        QDir().mkpath(scratch);
        const auto removeScratch = qScopeGuard([&scratch] { QDir(scratch).removeRecursively(); });
        PictureStore store(scratch);
        PageSlot& slot = shared.slot(index);
        const LoadEnd end = load(slot, address, summary);
        // A renderer that a script keeps busy is of no more use; it goes once the page is done.
        const auto dropBusy = qScopeGuard([&shared, index, end] {
            if (end == LoadEnd::Busy)
                shared.discardSlot(index);
        });
        PageSlot* source = &slot;
        std::optional<QList<PictureElement>> standIn;
        if (end == LoadEnd::Busy) {
            const PagePictures& reported = slot.pictures();
            // The frames' pictures are read only from a page that answers.
            if (reported.hasWholeReport() && !m_options.rules.frames) {
                standIn = reported.lastReport();
                const QString when = QString::number(reported.lastReportSeconds(), 'f', 1);
                m_progress.phase(QStringLiteral("taking the %1 pictures it held after %2 seconds of loading, when its "
                                                "HTML had been read whole")
                                     .arg(standIn->size())
                                     .arg(when));
                summary.busy = QStringLiteral("the page or one of its frames was still running a script after %1 "
                                              "seconds; its pictures are those it held after %2 seconds")
                                   .arg(m_options.loadTimeoutSeconds)
                                   .arg(when);
            } else {
                source = &loadWithoutScripts(address, summary);
                summary.busy = QStringLiteral("the page or one of its frames was still running a script after %1 "
                                              "seconds; its pictures were read from its HTML with its scripts off")
                                   .arg(m_options.loadTimeoutSeconds);
            }
        } else {
            if (slot.settling() && !stopped())
                slot.settling()->waitUntilSettled();
            if (m_options.scroll && !stopped())
                scroll(slot.pane(), summary);
        }
        // The next page loads in the other slot while this one's pictures download.
        if (!nextAddress.isEmpty() && PageAddressProblem(nextAddress).isEmpty() && !stopped())
            shared.slot(index + 1).startLoad(nextAddress);
        BatchJob job(source->pane(), shared.downloader(), store, m_progress);
        if (standIn)
            job.setPictureSource([&standIn](const PictureReading&) { return *standIn; });
        else
            job.setPictureSource([source](const PictureReading&) { return source->pictures().read(); });
        m_running = &job;
        const auto noLongerRunning = qScopeGuard([this] { m_running = nullptr; });
        if (!stopped())
            job.run(options, m_dateText, summary);
    } catch (const AppError& error) {
        fail(summary, error.message());
    }
    return summary;
}

void BatchRun::scroll(WebEnginePane& pane, BatchSummary& summary)
{
    m_progress.phase(QStringLiteral("scrolling to the bottom of the page"));
    QElapsedTimer timer;
    timer.start();
    const int steps = PageScroller(pane).scrollToBottom();
    summary.scrollSeconds = secondsSince(timer);
    m_progress.phase(QStringLiteral("scrolled %1 steps").arg(steps));
}

BatchRun::LoadEnd BatchRun::load(PageSlot& slot, const QString& address, BatchSummary& summary)
{
    m_progress.phase(QStringLiteral("loading %1").arg(summary.url));
    slot.startLoad(address);
    const int timeoutSeconds = m_options.loadTimeoutSeconds;
    const PageSlot::Outcome outcome = slot.waitForLoad(timeoutSeconds * 1000);
    summary.loadSeconds = outcome.seconds;
    if (outcome.loaded)
        return LoadEnd::Loaded;
    WebEnginePane& pane = slot.pane();
    if (pane.isLoading() && !stopped()) {
        const DocumentCheck check = slot.pictures().unansweredMilliseconds() >= kBusyAfterMs ? DocumentCheck::NoAnswer
                                                                                             : checkPageDocument(pane);
        if (check == DocumentCheck::Holds) {
            m_progress.phase(QStringLiteral("the page did not finish loading within %1 seconds; extracting the "
                                            "pictures it holds so far")
                                 .arg(timeoutSeconds));
            return LoadEnd::Cut;
        }
        if (check == DocumentCheck::NoAnswer && !stopped()) {
            m_progress.phase(QStringLiteral("the page did not finish loading within %1 seconds and is too busy to "
                                            "answer: a script of it or of one of its frames runs on")
                                 .arg(timeoutSeconds));
            return LoadEnd::Busy;
        }
    }

    QString reason;
    if (pane.isLoading())
        reason = QStringLiteral("the page did not finish loading within %1 seconds").arg(timeoutSeconds);
    else if (!outcome.failure.isEmpty())
        reason = PlainErrorText(outcome.failure);
    else
        reason = QStringLiteral("the page could not be loaded");
    throw AppError(QStringLiteral("无法打开网页 %1: %2").arg(summary.url, reason));
}

PageSlot& BatchRun::loadWithoutScripts(const QString& address, BatchSummary& summary)
{
    m_progress.phase(QStringLiteral("loading the page again with its scripts off, for the pictures its HTML holds"));
    PageSlot& plain = workbench().scriptlessSlot();
    plain.startLoad(address);
    const int timeoutSeconds = m_options.loadTimeoutSeconds;
    const PageSlot::Outcome outcome = plain.waitForLoad(timeoutSeconds * 1000);
    summary.loadSeconds += outcome.seconds;
    if (outcome.loaded)
        return plain;
    // Without scripts nothing keeps the renderer busy: a page still loading answers.
    if (plain.pane().isLoading() && checkPageDocument(plain.pane()) == DocumentCheck::Holds) {
        m_progress.phase(QStringLiteral("without its scripts too the page did not finish loading within %1 seconds; "
                                        "extracting the pictures it holds so far")
                             .arg(timeoutSeconds));
        return plain;
    }
    const QString reason = plain.pane().isLoading()
                               ? QStringLiteral("the page did not finish loading within %1 seconds").arg(timeoutSeconds)
                           : !outcome.failure.isEmpty() ? PlainErrorText(outcome.failure)
                                                        : QStringLiteral("the page could not be loaded");
    throw AppError(QStringLiteral("无法打开网页 %1: %2").arg(summary.url, reason));
}
