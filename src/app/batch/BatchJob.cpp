/*
 * Extracts the pictures of a page that is already loaded and then saves the ones kept, using the
 * two commands one after the other on a local event loop. The first command fills a local image
 * list, whose addresses feed the second; both share one downloader, one picture store and one set
 * of headless message boxes. Results go into the caller's summary as each phase ends, so a run
 * that stops early still leaves the figures it reached. A cancel is a flag checked between the
 * steps plus a callback to the command that is running.
 */
#include "app/batch/BatchJob.h"

#include "app/batch/BatchOptions.h"
#include "app/batch/BatchProgress.h"
#include "app/batch/BatchSummary.h"
#include "app/batch/HeadlessExtractionHost.h"
#include "app/batch/HeadlessMessageBoxes.h"
#include "app/batch/HeadlessShell.h"
#include "common/AppError.h"
#include "extract/PageImageExtraction.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "platform/Downloader.h"
#include "preview/PreviewFile.h"
#include "save/SaveCommand.h"

#include <QScopeGuard>
#include <QElapsedTimer>
#include <QEventLoop>

#include <utility>

namespace {

// Keeps the row order of the list, so the save gets the addresses in the order the extraction
// listed them.
QStringList addressesOf(const ImageListModel& images)
{
    QStringList addresses;
    addresses.reserve(images.count());
    for (const ImageEntry& row : images.rows())
        addresses.append(row.address);
    return addresses;
}

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Runs the event loop until the command's finished signal; batch mode has no other loop running meanwhile.
template <typename Command>
void waitFor(Command& command)
{
    QEventLoop loop;
    // Connected before the check below, because a command that finished inside its start() sends
    // no further signal: entering the loop for it would wait forever.
    QObject::connect(&command, &Command::finished, &loop, &QEventLoop::quit);
    if (command.isRunning())
        loop.exec();
}

} // namespace

BatchJob::BatchJob(BrowserPane& pane, Downloader& downloader, PictureStore& store, QString galleryFolder,
                   BatchProgress& progress)
    : m_pane(pane), m_downloader(downloader), m_store(store), m_galleryFolder(std::move(galleryFolder)),
      m_progress(progress)
{
}

// The flag covers a stop that comes while no command runs; the callback ends the wait for one that
// does. The flag is not reset here, so a cancel before run() also counts.
void BatchJob::cancel()
{
    m_cancelled = true;
    if (m_cancelRunning)
        m_cancelRunning();
}

void BatchJob::run(const BatchOptions& options, const QString& dateText, BatchSummary& summary)
{
    HeadlessMessageBoxes messages(options.overwrite);
    HeadlessShell shell(options.outputFolder);
    ImageListModel images(ImageListModel::Kind::ImageList);

    // Started ahead of the host and the command, so extractSeconds includes setting them up.
    QElapsedTimer timer;
    timer.start();
    {
        // Nobody looks at the gallery of a run without a window: it stays in the private folder, so that a read-only
        // working folder or a "Preview.html" of the user's there is no matter.
        SetPreviewFileFolder(m_galleryFolder);
        // A guard because this block is left in several ways, by return and by exception, and the
        // folder is global state that would otherwise outlive the run.
        const auto restorePreviewFolder = qScopeGuard([] { SetPreviewFileFolder(QString()); });
        HeadlessExtractionHost host(m_pane, options.minimumSizeText, options.thumbnailHeightText, m_progress);
        m_downloader.setContext(m_pane.downloadContext());
        PageImageExtraction extraction(m_downloader, m_store, messages);
        if (m_cancelled)
            return;
        const bool started = extraction.start(host, images);
        // The callback refers to a local object, so it has to be cleared before this block ends; a
        // later cancel() would call into a destroyed command.
        m_cancelRunning = [&extraction] { extraction.cancel(); };
        if (started)
            waitFor(extraction);
        m_cancelRunning = nullptr;
        summary.extractSeconds = secondsSince(timer);
        const ExtractionOutcome& outcome = extraction.outcome();
        // A command that did not start leaves the counts as the caller passed them in.
        if (started) {
            summary.found = outcome.result.found;
            summary.kept = outcome.result.kept;
            summary.failed = outcome.result.failed;
        }
        // Tested before the failure below, so that a stopped extraction is reported as cancelled
        // and not as an error.
        if (m_cancelled || outcome.status == ExtractionOutcome::Status::Cancelled) {
            summary.cancelled = true;
            return;
        }
        if (outcome.status == ExtractionOutcome::Status::Failed)
            throw AppError(outcome.error);
    }
    // Set before the empty-list return, which is a regular end and needs an exit code too; it is
    // worked out again once the save has added its own failures.
    summary.exitCode = summary.countsExitCode();
    if (images.count() == 0) {
        m_progress.phase(summary.found == 0 ? QStringLiteral("the page holds no pictures")
                                            : QStringLiteral("no picture is larger than the minimum"));
        return;
    }

    timer.restart();
    m_progress.phase(QStringLiteral("saving %1 pictures").arg(images.count()));
    m_downloader.setContext(m_pane.downloadContext());
    SaveCommand save(m_downloader, shell, messages, &m_store);
    QObject::connect(&save, &SaveCommand::progress, &save, [this](int done, int total) {
        if (done > 0)
            m_progress.step(done, total, QStringLiteral("saved"));
    });
    // A cancel that arrived between the two commands found no callback to call, so the flag is the
    // one trace of it.
    if (m_cancelled) {
        summary.cancelled = true;
        return;
    }
    const bool started = save.start(addressesOf(images), dateText);
    m_cancelRunning = [&save] { save.cancel(); };
    if (started)
        waitFor(save);
    m_cancelRunning = nullptr;
    summary.saveSeconds = secondsSince(timer);
    // A save that did not start is explained by the boxes: a refused question means it wanted to
    // replace numbered pictures without --overwrite.
    if (!started) {
        if (!messages.refusedQuestions().isEmpty()) {
            throw AppError(QStringLiteral("the picture folder %1 already holds numbered pictures; pass --overwrite "
                                          "to replace them")
                               .arg(PictureFolderPath(options.outputFolder, dateText)));
        }
        throw AppError(QStringLiteral("the pictures were not saved"));
    }
    const SaveOutcome& outcome = save.outcome();
    summary.saved = outcome.saved;
    // Added, not assigned: 2 pictures that failed in the extraction and 1 in the save give 3.
    summary.failed += outcome.failed;
    summary.skipped = outcome.skipped;
    summary.folder = outcome.folder;
    summary.cancelled = outcome.cancelled;
    summary.exitCode = summary.countsExitCode();
}
