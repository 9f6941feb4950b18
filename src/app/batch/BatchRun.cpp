#include "app/batch/BatchRun.h"

#include "app/DateText.h"
#include "app/batch/BatchJob.h"
#include "app/batch/BatchSummary.h"
#include "app/batch/OutputFolderCheck.h"
#include "app/batch/PagePictures.h"
#include "app/batch/PageScroller.h"
#include "app/batch/PageSettling.h"
#include "app/batch/PictureNames.h"
#include "app/batch/StopSignals.h"
#include "common/AppError.h"
#include "extract/PictureStore.h"
#include "extract/ScratchFile.h"
#include "platform/CurlMultiDownloader.h"
#include "platform/GuardedPage.h"
#include "platform/WebEnginePane.h"
#include "save/SaveCommand.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace {

// How long a page that still loads gets to answer whether it holds a document of its own yet.
constexpr int kDocumentCheckTimeoutMs = 5000;
// The window's size: pages that lay out or lazy-load by viewport see what they would see there.
constexpr int kViewWidth = 1366;
constexpr int kViewHeight = 850;

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// True when the pane holds the requested page's document already, though it has not finished loading (a picture,
// frame or script that never ends keeps the load open); before the page's answer comes it holds an empty one.
const char* const kPageDocumentScript = R"JS(
(function () {
    return !!(document && document.documentElement && document.URL && document.URL !== "about:blank");
})()
)JS";

bool holdsPageDocument(WebEnginePane& pane)
{
    try {
        return pane.evaluate(QString::fromLatin1(kPageDocumentScript), kDocumentCheckTimeoutMs).toBool();
    } catch (const AppError&) {
        return false;
    }
}

} // namespace

QString PageFolderName(const QUrl& page)
{
    QString name = page.host();
    if (page.port() > 0)
        name += QLatin1Char('_') + QString::number(page.port());
    const QString path = page.path(QUrl::FullyDecoded);
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + segment;
    name = SafeFileStem(name, QString());
    return name.isEmpty() ? QStringLiteral("page") : name;
}

// What the pages of a run share: one browser engine, one downloader and the private folder for their pictures.
class BatchRun::Engine final
{
public:
    Engine(const BatchOptions& options, BatchProgress& progress) : m_downloader(limitsOf(options))
    {
        m_host.resize(kViewWidth, kViewHeight);
        // Nobody could answer a page's alert, confirmation or prompt, and its box would stall the run: each is
        // answered at once, and the log says so.
        m_pane = new WebEnginePane(&m_host, nullptr,
                                   PageDialogs{[&progress](const QString& line) { progress.phase(line); }});
        m_pane->widget()->setGeometry(0, 0, kViewWidth, kViewHeight);
        // Shown, on the offscreen platform, so that the page renders and scrolls as in the window.
        m_host.show();
        // The run downloads every picture itself; the engine need not fetch and decode them first.
        m_pane->setLoadsPictures(options.loadPictures);
        if (!options.loadPictures)
            m_settling.emplace(*m_pane);
        m_pictures = std::make_unique<PagePictures>(
            *m_pane, PictureReading{options.largestCandidates, options.backgrounds}, progress);
    }

    WebEnginePane& pane() { return *m_pane; }
    PagePictures& pictures() { return *m_pictures; }
    // Null when the engine loads the pictures: the load waits for them, and the page's scripts run meanwhile.
    PageSettling* settling() { return m_settling ? &*m_settling : nullptr; }
    Downloader& downloader() { return m_downloader; }
    // A folder of its own for the pictures of page `index`.
    QString pageScratchFolder(int index) const
    {
        return m_scratch.directoryPath() + QStringLiteral("/page-%1").arg(index + 1);
    }

private:
    static DownloadLimits limitsOf(const BatchOptions& options)
    {
        DownloadLimits limits;
        limits.connectionsPerHost = options.connections;
        limits.maxBytes = options.maxMegabytes * 1024 * 1024;
        if (options.connections == 1)
            limits.connections = 1; // one download after another, whatever the host
        return limits;
    }

    const ScratchFile m_scratch; // first made, last gone: everything below keeps files in it
    CurlMultiDownloader m_downloader;
    QWidget m_host;
    WebEnginePane* m_pane = nullptr; // owned by m_host
    std::optional<PageSettling> m_settling;
    std::unique_ptr<PagePictures> m_pictures;
};

BatchRun::BatchRun(BatchOptions options)
    : m_options(std::move(options)), m_progress(BatchProgress::toStandardError()),
      m_report(BatchReport::toStandardStreams(m_options.json ? BatchReport::Form::Json : BatchReport::Form::Text,
                                              !m_options.fromFile.isEmpty())),
      m_dateText(DateText(QDate::currentDate(), QLocale::system()))
{
}

BatchRun::~BatchRun() = default;

QStringList BatchRun::pageAddresses() const
{
    if (m_options.fromFile.isEmpty())
        return {m_options.url};
    QFile file;
    bool opened = false;
    if (m_options.fromFile == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(m_options.fromFile);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        throw AppError(
            QStringLiteral("cannot read the page addresses from %1: %2").arg(m_options.fromFile, file.errorString()));
    }
    const QStringList addresses = PageAddressesFromText(QString::fromUtf8(file.readAll()));
    if (addresses.isEmpty())
        throw AppError(QStringLiteral("%1 lists no page address").arg(m_options.fromFile));
    return addresses;
}

BatchRun::Engine& BatchRun::engine()
{
    if (!m_engine) {
        m_engine = std::make_unique<Engine>(m_options, m_progress);
        WebEnginePane* pane = &m_engine->pane();
        QObject::connect(&m_stopSignals, &StopSignals::stopRequested, pane, [this, pane] {
            // A page still loading stops loading; the waits end at once.
            pane->view()->stop();
            if (m_running)
                m_running->cancel();
        });
    }
    return *m_engine;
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
        last.url = WebEnginePane::urlFromUserText(m_options.url).toString();
    int worst = 0;
    try {
        const QStringList pages = pageAddresses();
        UniqueFileNames pageFolders;
        for (qsizetype index = 0; index < pages.size() && !stopped(); ++index) {
            QString outputFolder = m_options.outputFolder;
            if (manyPages) {
                outputFolder += QLatin1Char('/') +
                                pageFolders.claim(PageFolderName(WebEnginePane::urlFromUserText(pages.at(index))),
                                                  QString(), QStringLiteral("page"));
            }
            BatchSummary summary = runPage(pages.at(index), outputFolder, int(index));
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
        last.exitCode = 128 + m_stopSignals.received();
        m_report.stopped(m_stopSignals.received());
    }
    m_report.summary(last);
    return last.exitCode;
}

BatchSummary BatchRun::runPage(const QString& address, const QString& outputFolder, int index)
{
    BatchSummary summary;
    summary.url = WebEnginePane::urlFromUserText(address).toString();
    try {
        // Before anything is loaded: a typing slip costs no page load.
        QString problem = PageAddressProblem(address);
        if (problem.isEmpty())
            problem = OutputFolderProblem(PictureFolderPath(outputFolder, m_dateText));
        if (!problem.isEmpty())
            throw AppError(problem);

        BatchOptions options = m_options;
        options.url = address;
        options.outputFolder = outputFolder;
        Engine& shared = engine();
        // Each page keeps its pictures' bytes in a folder of its own, gone once the page is done.
        const QString scratch = shared.pageScratchFolder(index);
        QDir().mkpath(scratch);
        const auto removeScratch = qScopeGuard([&scratch] { QDir(scratch).removeRecursively(); });
        PictureStore store(scratch);
        BatchJob job(shared.pane(), shared.downloader(), store, m_progress);
        job.setPictureSource([&shared](const PictureReading&) { return shared.pictures().read(); });
        m_running = &job;
        const auto noLongerRunning = qScopeGuard([this] { m_running = nullptr; });
        load(shared.pane(), shared.pictures(), address, summary);
        if (shared.settling() && !stopped())
            shared.settling()->waitUntilSettled();
        if (m_options.scroll && !stopped())
            scroll(shared.pane(), summary);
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

void BatchRun::load(WebEnginePane& pane, PagePictures& pictures, const QString& address, BatchSummary& summary)
{
    m_progress.phase(QStringLiteral("loading %1").arg(summary.url));
    QString failure;
    QObject::connect(pane.view()->page(), &QWebEnginePage::loadingChanged, &pane,
                     [&failure](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             failure = info.errorString();
                     });
    QElapsedTimer timer;
    timer.start();
    pictures.watchLoad();
    pane.navigate(address);
    const int timeoutSeconds = m_options.loadTimeoutSeconds;
    const bool loaded = pane.waitForLoad(timeoutSeconds * 1000);
    pictures.stopWatching();
    summary.loadSeconds = secondsSince(timer);
    QObject::disconnect(pane.view()->page(), &QWebEnginePage::loadingChanged, &pane, nullptr);
    if (loaded)
        return;
    // A page whose renderer is too busy to answer now may have reported its pictures while it loaded.
    if (pane.isLoading() && (pictures.hasReport() || holdsPageDocument(pane))) {
        m_progress.phase(QStringLiteral("the page did not finish loading within %1 seconds; extracting the pictures "
                                        "it holds so far")
                             .arg(timeoutSeconds));
        return;
    }

    QString reason;
    if (pane.isLoading())
        reason = QStringLiteral("the page did not finish loading within %1 seconds").arg(timeoutSeconds);
    else if (!failure.isEmpty())
        reason = failure;
    else
        reason = QStringLiteral("the page could not be loaded");
    throw AppError(QStringLiteral("无法打开网页 %1: %2").arg(summary.url, reason));
}
