#include "app/batch/BatchJob.h"

#include "app/batch/BatchOptions.h"
#include "app/batch/BatchProgress.h"
#include "app/batch/BatchSummary.h"
#include "app/batch/HeadlessExtractionHost.h"
#include "app/batch/HeadlessMessageBoxes.h"
#include "app/batch/HeadlessShell.h"
#include "common/AppError.h"
#include "extract/PageImageExtraction.h"
#include "extract/SizeProbe.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "platform/UrlDownloader.h"
#include "preview/PreviewFile.h"
#include "save/SaveCommand.h"

#include <QElapsedTimer>

#include <utility>

namespace {

// The gallery file is the window's preview; a run without a window removes it as closing the window does, also
// when the extraction ends with an error after writing it.
class GalleryCleanup final
{
public:
    GalleryCleanup(const HeadlessExtractionHost& host, Shell& shell) : m_host(host), m_shell(shell) {}
    ~GalleryCleanup()
    {
        if (m_host.galleryMayExist())
            RemovePreviewFile(m_shell);
    }
    Q_DISABLE_COPY_MOVE(GalleryCleanup)

private:
    const HeadlessExtractionHost& m_host;
    Shell& m_shell;
};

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

} // namespace

BatchJob::BatchJob(BrowserPane& pane, UrlDownloader& downloader, QString scratchFilePath, BatchProgress& progress)
    : m_pane(pane), m_downloader(downloader), m_scratchFilePath(std::move(scratchFilePath)), m_progress(progress)
{
}

void BatchJob::run(const BatchOptions& options, const QString& dateText, BatchSummary& summary)
{
    HeadlessMessageBoxes messages(options.overwrite);
    HeadlessShell shell(options.outputFolder);
    SizeProbe probe(m_downloader, m_scratchFilePath);
    ImageListModel images(ImageListModel::Kind::ImageList);

    QElapsedTimer timer;
    timer.start();
    {
        HeadlessExtractionHost host(m_pane, options.minimumSizeText, options.thumbnailHeightText, m_progress);
        const GalleryCleanup cleanup(host, shell);
        m_downloader.setContext(m_pane.downloadContext());
        const std::optional<ExtractionResult> extraction = PageImageExtraction(probe, messages).run(host, images);
        summary.extractSeconds = secondsSince(timer);
        if (extraction) {
            summary.found = extraction->found;
            summary.kept = extraction->kept;
            summary.failed = extraction->failed;
        }
    }
    summary.exitCode = summary.countsExitCode();
    if (images.count() == 0) {
        m_progress.phase(summary.found == 0 ? QStringLiteral("the page holds no pictures")
                                            : QStringLiteral("no picture is larger than the minimum"));
        return;
    }

    timer.restart();
    m_progress.phase(QStringLiteral("saving %1 pictures").arg(images.count()));
    m_downloader.setContext(m_pane.downloadContext());
    SaveCommand save(m_downloader, shell, messages);
    const std::optional<SaveOutcome> outcome = save.run(addressesOf(images), dateText, [this](int done, int total) {
        if (done > 0)
            m_progress.step(done, total, QStringLiteral("saved"));
    });
    summary.saveSeconds = secondsSince(timer);
    if (!outcome) {
        if (!messages.refusedQuestions().isEmpty()) {
            throw AppError(QStringLiteral("the picture folder %1 already holds numbered pictures; pass --overwrite "
                                          "to replace them")
                               .arg(PictureFolderPath(options.outputFolder, dateText)));
        }
        throw AppError(QStringLiteral("the pictures were not saved"));
    }
    summary.saved = outcome->saved;
    summary.failed += outcome->failed;
    summary.skipped = outcome->skipped;
    summary.folder = outcome->folder;
    summary.exitCode = summary.countsExitCode();
}
