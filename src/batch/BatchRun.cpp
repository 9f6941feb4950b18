#include "batch/BatchRun.h"

#include "app/DateText.h"
#include "app/StopSignals.h"
#include "batch/BatchJob.h"
#include "batch/BatchSummary.h"
#include "batch/DownloadArchive.h"
#include "batch/EngineLogin.h"
#include "batch/OutputFolderCheck.h"
#include "batch/PageAddressSource.h"
#include "batch/PageFolderName.h"
#include "batch/PageListFile.h"
#include "batch/PageScroller.h"
#include "batch/PageSlot.h"
#include "batch/PictureNames.h"
#include "common/AppError.h"
#include "common/PrintableText.h"
#include "common/SecondsSince.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "platform/engine/EnginePhotoPages.h"
#include "platform/engine/GuardedPage.h"
#include "platform/engine/WebEnginePane.h"
#include "save/SaveCommand.h"
#include "store/PictureStore.h"
#include "store/ScratchFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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

#include <unistd.h>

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
    // The panes of --follow-pages, on the profile of the run's panes; made with the first page that needs them.
    PhotoPages* photoPages(WebEnginePane& pagePane)
    {
        if (!m_options.rules.followPages)
            return nullptr;
        if (!m_photoPages) {
            EnginePhotoPages::Setup setup;
            setup.profile = pagePane.view()->page()->profile();
            setup.viewSize = QSize(kViewWidth, kViewHeight);
            setup.loadTimeoutMs = m_options.loadTimeoutSeconds * 1000;
            setup.headers = m_options.headers;
            setup.reportDialog = [this](const QString& line) { m_progress.phase(line); };
            m_photoPages = std::make_unique<EnginePhotoPages>(std::move(setup));
        }
        return m_photoPages.get();
    }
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
    std::unique_ptr<EnginePhotoPages> m_photoPages;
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

std::unique_ptr<PageAddressSource> BatchRun::pageAddresses()
{
    if (m_options.fromFile.isEmpty())
        return std::make_unique<PageAddressSource>(QStringList{m_options.url});
    if (m_options.fromFile == QLatin1String("-"))
        return std::unique_ptr<PageAddressSource>(PageAddressSource::streamed(STDIN_FILENO));
    // A pipe, a FIFO or a terminal may keep the run waiting; it says what for.
    if (!QFileInfo(m_options.fromFile).isFile())
        m_progress.phase(QStringLiteral("reading the page addresses from %1 until it ends").arg(m_options.fromFile));
    const QStringList addresses = PageAddressesFromText(QString::fromUtf8(ReadPageList(m_options.fromFile)));
    if (addresses.isEmpty())
        throw AppError(QStringLiteral("%1 lists no page address").arg(m_options.fromFile));
    return std::make_unique<PageAddressSource>(addresses);
}

std::optional<QString> BatchRun::nextAddress(PageAddressSource& pages)
{
    if (!pages.peek() && !pages.atEnd() && !stopped()) {
        m_progress.phase(QStringLiteral("waiting for the next page address on standard input"));
        // Batch mode runs no other event loop meanwhile: this one reads the input as it comes.
        QEventLoop loop;
        QObject::connect(&pages, &PageAddressSource::changed, &loop, &QEventLoop::quit);
        QObject::connect(&m_stopSignals, &StopSignals::stopRequested, &loop, &QEventLoop::quit);
        while (!pages.peek() && !pages.atEnd() && !stopped())
            loop.exec();
    }
    if (stopped())
        return std::nullopt;
    return pages.take();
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
        const std::unique_ptr<PageAddressSource> pages = pageAddresses();
        // An archive that cannot be used ends the run before any page loads; each page reads it afresh.
        if (!m_options.archiveFile.isEmpty()) {
            const QString problem = DownloadArchive().open(m_options.archiveFile);
            if (!problem.isEmpty())
                throw AppError(problem);
        }
        UniqueFileNames pageFolders;
        for (int index = 0; !stopped(); ++index) {
            const std::optional<QString> page = nextAddress(*pages);
            if (!page)
                break;
            QString outputFolder = m_options.outputFolder;
            if (manyPages) {
                outputFolder +=
                    QLatin1Char('/') + pageFolders.claim(PageFolderName(WebEnginePane::urlFromUserText(*page)),
                                                         QString(), QStringLiteral("page"));
            }
            // The next page, when its address is here already, loads while this one's pictures download.
            const QString next = manyPages ? pages->peek().value_or(QString()) : QString();
            BatchSummary summary = runPage(*page, outputFolder, index, next);
            if (stopped()) {
                last = summary; // reported below as the stopped run
                break;
            }
            m_report.summary(summary);
            worst = qMax(worst, summary.exitCode);
        }
        if (!stopped() && !pages->error().isEmpty()) {
            throw AppError(
                QStringLiteral("cannot read the page addresses from %1: %2").arg(m_options.fromFile, pages->error()));
        }
        if (!stopped() && pages->taken() == 0)
            throw AppError(QStringLiteral("%1 lists no page address").arg(m_options.fromFile));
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
        BatchJob job(slot.pane(), shared.downloader(), store, m_progress);
        // The page that a script kept busy gives the pictures it reported or those of its HTML read with its scripts
        // off; any other page is read as the options ask, and a reading for the links alone asks the pane itself.
        PageSlot* source = &slot;
        std::optional<QList<PictureElement>> standIn;
        job.setPictureSource([&slot, &source, &standIn, asked = options.reading()](const PictureReading& reading) {
            if (standIn)
                return *standIn;
            if (source != &slot)
                return source->pictures().read();
            return reading.links && !asked.links ? slot.pane().readPictures(reading) : slot.pictures().read();
        });
        job.setPhotoPages(shared.photoPages(slot.pane()));
        m_running = &job;
        const auto noLongerRunning = qScopeGuard([this] { m_running = nullptr; });
        // The pictures a loading page shows start downloading as they are reported; the job takes them over once
        // the page is read for good.
        job.prepare(options);
        const QMetaObject::Connection reports =
            QObject::connect(&slot.pictures(), &PagePictures::reported,
                             [&job](const QList<PictureElement>& pictures) { job.startEarly(pictures); });
        const QMetaObject::Connection appeared =
            QObject::connect(&slot.pictures(), &PagePictures::appeared,
                             [&job](const QList<PictureElement>& pictures) { job.startEarly(pictures); });
        const auto reportsEnd = qScopeGuard([&reports, &appeared] {
            QObject::disconnect(reports);
            QObject::disconnect(appeared);
        });
        const LoadEnd end = load(slot, address, summary);
        // A renderer that a script keeps busy is of no more use; it goes once the page is done.
        const auto dropBusy = qScopeGuard([&shared, index, end] {
            if (end == LoadEnd::Busy)
                shared.discardSlot(index);
        });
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
            // A page loaded ahead, while the page before it was saved, reported before it had a job.
            if (const std::optional<QList<PictureElement>>& early = slot.pictures().lastReport(); early && !stopped())
                job.startEarly(*early);
            if (slot.settling() && !stopped())
                slot.settling()->waitUntilSettled();
            if (m_options.scroll && !stopped())
                scroll(slot.pane(), summary);
        }
        // The next page loads in the other slot while this one's pictures download.
        if (!nextAddress.isEmpty() && PageAddressProblem(nextAddress).isEmpty() && !stopped())
            shared.slot(index + 1).startLoad(nextAddress);
        // Error handlers run in the document the pictures were read from: not in a page whose scripts are busy or
        // off.
        if (source == &slot && !standIn) {
            job.setPictureFallbacks(slot.pane().pictureFallbacks());
            job.setReleasePage([&slot] { slot.releasePage(); });
        }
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
    else if (!pane.refusedRedirect().isEmpty())
        reason = QStringLiteral("it redirects to %1, of another site, which --header does not go to "
                                "(--header-everywhere sends it there too)")
                     .arg(ShownAddress(pane.refusedRedirect().toString()));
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
