#pragma once

#include "extract/PageImageExtraction.h"
#include "extract/LinkedPictures.h"
#include "platform/PictureElement.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BatchProgress;
class BrowserPane;
class Downloader;
class ImageListModel;
class PageImageExtraction;
class PhotoPages;
class PictureFallbacks;
class PictureManifest;
class PictureStore;
struct BatchOptions;
struct BatchSummary;

class DownloadArchive;
class PictureNameTemplate;

// The work of a batch run once its page is loaded: the window's own extraction and save commands, their questions
// answered from the command line.
class BatchJob final
{
public:
    BatchJob(BrowserPane& pane, Downloader& downloader, PictureStore& store, BatchProgress& progress);
    ~BatchJob();
    Q_DISABLE_COPY_MOVE(BatchJob)

    // Sets the job up for these options: the archive, the rules. run() does it when it was not done; throws
    // AppError when the archive cannot be opened.
    void prepare(const BatchOptions& options);
    // While the page loads: starts downloading the pictures it shows so far (PageImageExtraction::startEarly);
    // run() takes over those it measures. After prepare().
    void startEarly(const QList<PictureElement>& pictures);

    // Extracts the pane's pictures larger than the minimum and saves them into <out>/QxImg<dateText>. Fills the
    // counts, the folder, the two phases' times, the hints and the exit code of `summary` as far as the run gets.
    // Throws AppError when a command ends with an error or when the save would replace earlier pictures without
    // --overwrite. Returns early, with `summary.cancelled` set, when cancel() was called meanwhile.
    void run(const BatchOptions& options, const QString& dateText, BatchSummary& summary);

    // Stops the command that runs; safe to call from the event loop at any time.
    void cancel();

    // Reads the page's pictures as `reading` asks.
    using PictureSource = std::function<QList<PictureElement>(const PictureReading& reading)>;
    // Where extraction takes the page's pictures from; by default the pane's own reading.
    void setPictureSource(PictureSource source) { m_pictureSource = std::move(source); }
    // Where --follow-pages opens the photo pages; null: nowhere, and such links hold no picture.
    void setPhotoPages(PhotoPages* pages) { m_photoPages = pages; }
    // Where a failed picture's element has its error handler run: the pane of the document whose reading gave the
    // pictures; null: nowhere, and such a picture fails.
    void setPictureFallbacks(PictureFallbacks* fallbacks) { m_pictureFallbacks = fallbacks; }
    // Frees the engine's memory of the page's document; called once the page is read when nothing later in the run
    // asks its document again (its elements' error handlers, its links for a hint), and only for a page of
    // kReleasedPageSize pictures or more, whose document holds hundreds of megabytes while its pictures download.
    void setReleasePage(std::function<void()> release) { m_releasePage = std::move(release); }
    static constexpr qsizetype kReleasedPageSize = 2000;

private:
    QList<PictureElement> readPictures(const PictureReading& reading);
    // What the page's links lead to, read once more with its links; nothing when the page does not answer.
    PageLinks readPageLinks(PictureReading reading);
    // Fills `images` with the kept pictures and the summary's counts; false when the run was cancelled meanwhile.
    bool extract(const BatchOptions& options, PageImageExtraction& extraction, ImageListModel& images,
                 BatchSummary& summary);
    void reportArrangement(const PageImageExtraction& extraction);
    void releasePageWhenDone(const QList<PictureElement>& pictures);
    ExtractionRequest requestFor(QList<PictureElement> pictures) const;
    void recordSaved(PictureManifest& manifest, DownloadArchive& archive, BatchSummary& summary);
    void save(const BatchOptions& options, const QString& dateText, const PictureNameTemplate* names,
              PictureManifest& manifest, const ImageListModel& images, BatchSummary& summary, DownloadArchive* archive);

    BrowserPane& m_pane;
    Downloader& m_downloader;
    PictureStore& m_store;
    BatchProgress& m_progress;
    PictureSource m_pictureSource;
    // Made by prepare()
    std::unique_ptr<PictureNameTemplate> m_names;
    std::unique_ptr<DownloadArchive> m_archive;
    std::unique_ptr<PageImageExtraction> m_extraction;
    PhotoPages* m_photoPages = nullptr;
    PictureFallbacks* m_pictureFallbacks = nullptr;
    std::function<void()> m_cancelRunning;
    std::function<void()> m_releasePage;
    bool m_pageReleased = false;
    bool m_cancelled = false;
};
