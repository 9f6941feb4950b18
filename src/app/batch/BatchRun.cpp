#include "app/batch/BatchRun.h"

#include "app/DateText.h"
#include "app/StopSignals.h"
#include "app/batch/BatchJob.h"
#include "app/batch/BatchProgress.h"
#include "app/batch/BatchSummary.h"
#include "app/batch/OutputFolderCheck.h"
#include "app/batch/PageScroller.h"
#include "app/batch/PictureNames.h"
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

#include <cstdio>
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

void writeOut(FILE* stream, const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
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

BatchRun::BatchRun(BatchOptions options) : m_options(std::move(options)) {}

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

int BatchRun::exec()
{
    BatchProgress progress = BatchProgress::toStandardError();
    StopSignals stopSignals;
    // Nobody could answer a page's alert, confirmation or prompt, and its box would stall the run: each is answered
    // at once, and the log says so.
    GuardedPage::answerEveryDialog([&progress](const QString& line) { progress.phase(line); });
    const auto restoreDialogs = qScopeGuard([] { GuardedPage::answerEveryDialog({}); });
    const bool manyPages = !m_options.fromFile.isEmpty();
    int worst = 0;
    // A script reading JSON gets an object whatever happened; the text summary only follows a finished run. With
    // many pages each text summary starts with its page, and a page that failed says why in its place.
    const auto report = [this, manyPages](const BatchSummary& summary) {
        const bool finished = summary.exitCode != 2 || summary.cancelled;
        if (m_options.json) {
            writeOut(stdout, summary.toJson() + '\n');
        } else if (manyPages) {
            writeOut(stdout,
                     (QStringLiteral("page:             %1\n").arg(summary.url) +
                      (finished ? summary.toText() : QStringLiteral("error:            %1\n").arg(summary.error)))
                         .toLocal8Bit());
        } else if (finished) {
            writeOut(stdout, summary.toText().toLocal8Bit());
        }
    };
    const auto fail = [&stopSignals](BatchSummary& summary, const AppError& error) {
        if (stopSignals.received() == 0) {
            summary.error = error.message();
            summary.exitCode = 2;
            writeOut(stderr, QStringLiteral("webpix: %1\n").arg(error.message()).toLocal8Bit());
        }
    };

    BatchSummary first;
    if (!manyPages)
        first.url = WebEnginePane::urlFromUserText(m_options.url).toString();
    try {
        const QString dateText = DateText(QDate::currentDate(), QLocale::system());
        const QStringList pages = pageAddresses();
        if (!manyPages) {
            const QString outputProblem = OutputFolderProblem(PictureFolderPath(m_options.outputFolder, dateText));
            if (!outputProblem.isEmpty())
                throw AppError(outputProblem);
        }
        const ScratchFile scratch;
        DownloadLimits limits;
        limits.connectionsPerHost = m_options.connections;
        limits.maxBytes = m_options.maxMegabytes * 1024 * 1024;
        if (m_options.connections == 1)
            limits.connections = 1; // one download after another, whatever the host
        CurlMultiDownloader downloader(limits);

        // The view is shown, on the offscreen platform, so that the page renders and scrolls as in the window.
        QWidget host;
        host.resize(kViewWidth, kViewHeight);
        auto* pane = new WebEnginePane(&host);
        pane->widget()->setGeometry(0, 0, kViewWidth, kViewHeight);
        host.show();

        BatchJob* running = nullptr;
        QObject::connect(&stopSignals, &StopSignals::stopRequested, pane, [&running, pane] {
            // A page still loading stops loading; the waits end at once.
            pane->view()->stop();
            if (running)
                running->cancel();
        });

        UniqueFileNames pageFolders;
        for (qsizetype index = 0; index < pages.size() && stopSignals.received() == 0; ++index) {
            BatchOptions options = m_options;
            options.url = pages.at(index);
            BatchSummary summary;
            summary.url = WebEnginePane::urlFromUserText(options.url).toString();
            if (manyPages) {
                options.outputFolder += QLatin1Char('/') + pageFolders.claim(PageFolderName(QUrl(summary.url)),
                                                                             QString(), QStringLiteral("page"));
            }
            // Each page keeps its pictures' bytes in a folder of its own, gone once the page is done.
            const QString pageScratch = scratch.directoryPath() + QStringLiteral("/page-%1").arg(index + 1);
            QDir().mkpath(pageScratch);
            try {
                if (manyPages) {
                    const QString addressProblem = PageAddressProblem(options.url);
                    if (!addressProblem.isEmpty())
                        throw AppError(addressProblem);
                    const QString outputProblem =
                        OutputFolderProblem(PictureFolderPath(options.outputFolder, dateText));
                    if (!outputProblem.isEmpty())
                        throw AppError(outputProblem);
                }
                PictureStore store(pageScratch);
                BatchJob job(*pane, downloader, store, scratch.directoryPath(), progress);
                running = &job;
                const auto noLongerRunning = qScopeGuard([&running] { running = nullptr; });
                load(*pane, options.url, progress, summary);
                if (m_options.scroll && stopSignals.received() == 0) {
                    progress.phase(QStringLiteral("scrolling to the bottom of the page"));
                    QElapsedTimer timer;
                    timer.start();
                    const int steps = PageScroller(*pane).scrollToBottom();
                    summary.scrollSeconds = secondsSince(timer);
                    progress.phase(QStringLiteral("scrolled %1 steps").arg(steps));
                }
                if (stopSignals.received() == 0)
                    job.run(options, dateText, summary);
            } catch (const AppError& error) {
                fail(summary, error);
            }
            QDir(pageScratch).removeRecursively();
            if (stopSignals.received() != 0) {
                first = summary; // reported below as the stopped run
            } else {
                report(summary);
                worst = qMax(worst, summary.exitCode);
            }
        }
        if (stopSignals.received() == 0)
            return worst;
    } catch (const AppError& error) {
        fail(first, error);
    }
    if (stopSignals.received() != 0) {
        // As a shell reports a program that a signal ended; everything temporary is gone by now.
        first.cancelled = true;
        first.exitCode = 128 + stopSignals.received();
        writeOut(stderr, QStringLiteral("webpix: stopped by signal %1; the pictures saved so far stay\n")
                             .arg(stopSignals.received())
                             .toLocal8Bit());
    }
    report(first);
    return first.exitCode;
}

void BatchRun::load(WebEnginePane& pane, const QString& address, BatchProgress& progress, BatchSummary& summary)
{
    progress.phase(QStringLiteral("loading %1").arg(summary.url));
    QString failure;
    QObject::connect(pane.view()->page(), &QWebEnginePage::loadingChanged, &pane,
                     [&failure](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             failure = info.errorString();
                     });
    QElapsedTimer timer;
    timer.start();
    pane.navigate(address);
    const int timeoutSeconds = m_options.loadTimeoutSeconds;
    const bool loaded = pane.waitForLoad(timeoutSeconds * 1000);
    summary.loadSeconds = secondsSince(timer);
    QObject::disconnect(pane.view()->page(), &QWebEnginePage::loadingChanged, &pane, nullptr);
    if (loaded)
        return;
    if (pane.isLoading() && holdsPageDocument(pane)) {
        progress.phase(QStringLiteral("the page did not finish loading within %1 seconds; extracting the pictures "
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
