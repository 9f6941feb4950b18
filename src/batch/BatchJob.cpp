/*
 * Takes one loaded page from its picture list to saved files. prepare() builds the extraction
 * once, startEarly() may hand it pictures while the page still loads, and run() measures them with
 * extract(), then writes those kept with save(). Both stages wait in a local event loop, during
 * which cancel() can reach the running command through m_cancelRunning. The manifest ties the
 * stages together: its rows gather file names and failure reasons, and a scope guard turns them
 * into the summary's counts, hints and exit code on each way out of run().
 */
#include "batch/BatchJob.h"

#include "batch/BatchHints.h"
#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "batch/BatchSummary.h"
#include "batch/DownloadArchive.h"
#include "batch/OutputFolderCheck.h"
#include "batch/PictureNames.h"
#include "common/AppError.h"
#include "common/SecondsSince.h"
#include "extract/PageImageExtraction.h"
#include "extract/PictureManifest.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "platform/Downloader.h"
#include "save/FolderNumbers.h"
#include "save/PictureType.h"
#include "save/SaveCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Keeps the row order, because the save reports its results by row number and those numbers are
// used to index the manifest.
QStringList addressesOf(const ImageListModel& images)
{
    QStringList addresses;
    addresses.reserve(images.count());
    for (const ImageEntry& row : images.rows())
        addresses.append(row.address);
    return addresses;
}

// Runs the event loop until the command's finished signal; batch mode has no other loop running meanwhile.
template <typename Command>
void waitFor(Command& command)
{
    // The connection is made before the running check, and the loop is entered only while the
    // command runs. A command that ended inside its own start has already sent its signal, so
    // waiting for it would never return.
    QEventLoop loop;
    QObject::connect(&command, &Command::finished, &loop, &QEventLoop::quit);
    if (command.isRunning())
        loop.exec();
}

// Both pointers may be null, for a run without a name template or without an archive. Hashes and
// pixel sizes are asked for on behalf of the template only when it uses them. The archive pointer
// is passed on as it is, so the archive must live as long as the extraction that holds these
// needs.
ManifestNeeds needsOf(const BatchOptions& options, const PictureNameTemplate* names, const DownloadArchive* archive)
{
    ManifestNeeds needs;
    needs.describeAll = options.json;
    needs.hash = names && names->usesHash();
    needs.pixels = names && names->usesPixels();
    needs.savedBefore = archive;
    return needs;
}

// The file stems of the listed pictures by the --name template: safe, and distinct with their extensions.
// `firstNumber` is the first picture's {n}; a stem of `takenStems` is not given again with any extension.
QStringList fileStems(const PictureNameTemplate& names, PictureManifest& manifest, const PictureStore& store,
                      int firstNumber, const QStringList& takenStems)
{
    QStringList stems;
    UniqueFileNames taken;
    // Reserved before the first claim, so that a picture cannot be given a stem that is already
    // taken, even if its extension differs.
    for (const QString& stem : takenStems)
        taken.reserveStem(stem);
    for (int row = 0; row < manifest.rowCount(); ++row) {
        const ManifestPicture& picture = manifest.row(row);
        // A picture missing from the store is looked up with empty bytes in place of its head, so
        // it still gets an entry and the stems stay aligned with the manifest rows.
        const StoredPicture* stored = store.find(picture.address);
        // The extension the save will give it; bytes of no known type are not saved.
        const QString extension = ExtensionForContent(stored ? stored->head : QByteArray());
        // With a first number of 8, row 2 gets number 10, both for the template and as the text
        // handed to claim().
        const int number = firstNumber + row;
        const PictureNameFields fields{number, picture.address, picture.sha256, picture.size};
        stems.append(taken.claim(SafeFileStem(names.expand(fields), extension), extension, QString::number(number)));
    }
    return stems;
}

// The names without extension of every entry of `folder`, folders and special files included: none of them can take
// a picture's name.
QStringList StemsTakenIn(const QString& folder)
{
    QStringList stems;
    // Hidden and System are needed for a full answer: without them dot files, broken links and
    // special files would not be listed, and a picture could be given one of their names.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        stems.append(entry.completeBaseName());
    // Only the last extension is cut: "a.b.jpg" gives "a.b".
    return stems;
}

QString optionName(PatternFailure::Option option)
{
    return option == PatternFailure::Option::Match ? QStringLiteral("--match") : QStringLiteral("--exclude");
}

// Why the run ends before anything is downloaded: the pattern is at fault, not an address.
QString patternGivenUpError(const PatternFailure& failure)
{
    return QStringLiteral(
               "%1 \"%2\": the regular-expression engine gave up its search in the first %3 addresses of the "
               "page (its match limit: the pattern backtracks without end, as nested repeats such as "
               "(a+)+ do); nothing was downloaded; write the pattern without such repeats")
        .arg(optionName(failure.option), failure.pattern)
        .arg(failure.searched);
}

// The wording differs by option but the effect is the same: an address whose search was given up
// is left out, whether the pattern was meant to admit or to exclude.
QString patternFailureWarning(const PatternFailure& failure)
{
    return QStringLiteral("%1 \"%2\": the regular-expression engine gave up its search in %3 of %4 addresses (its "
                          "match limit); %5")
        .arg(optionName(failure.option), failure.pattern)
        .arg(failure.failed)
        .arg(failure.searched)
        .arg(failure.option == PatternFailure::Option::Match
                 ? QStringLiteral("they count as not matched and are left out")
                 : QStringLiteral("they are left out"));
}

} // namespace

BatchJob::BatchJob(BrowserPane& pane, Downloader& downloader, PictureStore& store, BatchProgress& progress)
    : m_pane(pane), m_downloader(downloader), m_store(store), m_progress(progress)
{
}

// Defined here, where the types held by the unique pointers are complete, as their deletion
// requires.
BatchJob::~BatchJob() = default;

void BatchJob::cancel()
{
    // Set before anything is stopped, so that a stage not yet started sees it at its own check. A
    // running command is cancelled through its callback; with none running, the extraction is
    // cancelled directly.
    m_cancelled = true;
    if (m_cancelRunning)
        m_cancelRunning();
    else if (m_extraction)
        m_extraction->cancel(); // what started early
}

void BatchJob::prepare(const BatchOptions& options)
{
    // Repeated calls do nothing, which lets a caller prepare ahead of startEarly() while run()
    // calls it again. The options of the first successful call therefore decide the rules, the
    // names and the archive.
    if (m_extraction)
        return;
    // Checked when the command line was read.
    if (!options.nameTemplate.isEmpty()) {
        // If parsing yields nothing, m_names stays null and save() takes its path for plain
        // numbers.
        if (std::optional<PictureNameTemplate> names = PictureNameTemplate::parse(options.nameTemplate, nullptr))
            m_names = std::make_unique<PictureNameTemplate>(std::move(*names));
    }
    if (!options.archiveFile.isEmpty()) {
        auto archive = std::make_unique<DownloadArchive>();
        const QString problem = archive->open(options.archiveFile);
        // Thrown before m_archive and m_extraction are set, so a failed open leaves the job
        // unprepared and a later call tries again.
        if (!problem.isEmpty())
            throw AppError(problem);
        for (const QString& warning : archive->warnings())
            m_progress.phase(warning);
        m_archive = std::move(archive);
    }
    m_extraction = std::make_unique<PageImageExtraction>(m_downloader, m_store);
    m_extraction->setRules(options.rules);
    if (options.rules.followPages)
        m_extraction->setPhotoPages(m_photoPages);
    // Comes last because it depends on the names and the archive settled above. The job keeps
    // owning both; the needs receive only the raw archive pointer.
    m_extraction->setManifestNeeds(needsOf(options, m_names.get(), m_archive.get()));
}

void BatchJob::startEarly(const QList<PictureElement>& pictures)
{
    // Ignored before prepare() has built the extraction and after a cancel, so a late call cannot
    // start new work.
    if (m_extraction && !m_cancelled)
        m_extraction->startEarly(requestFor(pictures));
}

ExtractionRequest BatchJob::requestFor(QList<PictureElement> pictures) const
{
    // The download context and the address are read from the pane at the time of the call, so the
    // page must still be there. The minimum keeps its default here; extract() fills it in for the
    // real start.
    ExtractionRequest request;
    request.pictures = std::move(pictures);
    request.context = m_pane.downloadContext();
    request.localFile = m_pane.currentUrl().isLocalFile();
    return request;
}

void BatchJob::run(const BatchOptions& options, const QString& dateText, BatchSummary& summary)
{
    ImageListModel images(ImageListModel::Kind::ImageList);
    prepare(options);
    PageImageExtraction& extraction = *m_extraction;
    // Declared before the guard, which holds a reference to it and reads it last. It stays empty
    // unless the run keeps nothing and the page's links are counted.
    PageLinks pageLinks;
    // However the run ends, the summary gets the manifest, and counts each picture as the manifest's status says.
    const auto manifestToSummary = qScopeGuard([&extraction, &summary, &options, &pageLinks] {
        // There may be no manifest if the run ended early. With --json the summary is then still
        // marked as having pictures, with an empty list, so the output keeps its shape.
        const PictureManifest* manifest = extraction.manifest();
        summary.manifestSeconds = manifest ? manifest->seconds() : 0;
        if (options.json) {
            summary.hasPictures = true;
            summary.pictures = manifest ? manifest->toJson() : QList<QByteArray>();
        }
        if (manifest)
            summary.countStatuses(manifest->pictures());
        // The larger code wins: a 1 set because the archive could not be written is not lowered by
        // counts that alone would give 0.
        summary.exitCode = std::max(summary.exitCode, summary.countsExitCode());
        const ExtractionResult& result = extraction.outcome().result;
        summary.dropped = result.dropped;
        summary.hints = BatchHints(
            options, HintFacts{result.dropped, summary.withoutAddress, summary.kept, result.skippedLinks, pageLinks});
    });

    // False means cancelled, which the summary already records; failures leave extract() as
    // exceptions.
    if (!extract(options, extraction, images, summary))
        return;
    if (images.count() == 0) {
        // The order of the cases matters. With nothing found, the failure test would also hold, as
        // 0 >= 0, so the empty page is asked about first. With 5 found and 5 failed, the downloads
        // are blamed rather than the minimum.
        m_progress.phase(
            summary.found == 0 ? QStringLiteral("the page holds no pictures")
            : extraction.outcome().result.failed >= summary.found
                ? QStringLiteral("every picture failed: none of the %1 could be downloaded").arg(summary.found)
            : m_archive ? QStringLiteral("no picture to save: each is below the minimum or recorded in the archive")
                        : QStringLiteral("no picture is larger than the minimum"));
        // A released page cannot be read again, and a run with --links has already looked at the
        // link targets, so the extra reading is left out in both cases.
        if (options.rules.links == LinkedPictures::None && !m_pageReleased)
            pageLinks = readPageLinks(options.reading());
        return;
    }
    save(options, dateText, m_names.get(), *extraction.manifest(), images, summary, m_archive.get());
}

PageLinks BatchJob::readPageLinks(PictureReading reading)
{
    // Changes only this call's copy of the reading; the run's options stay as they were.
    reading.links = true;
    try {
        return CountPageLinks(readPictures(reading));
    } catch (const AppError&) {
        // Only a hint depends on it.
        return {};
    }
}

QList<PictureElement> BatchJob::readPictures(const PictureReading& reading)
{
    // A source that was set replaces the pane completely. Otherwise the plain listing is used when
    // the reading asks for nothing extra.
    if (m_pictureSource)
        return m_pictureSource(reading);
    return reading.any() ? m_pane.readPictures(reading) : m_pane.documentPictures();
}

void BatchJob::releasePageWhenDone(const QList<PictureElement>& pictures)
{
    // Only a long list releases the page, and only if a release function was set. Afterwards the
    // page must not be read again, which m_pageReleased tells run().
    if (!m_releasePage || pictures.size() < kReleasedPageSize)
        return;
    // One picture with a fallback is enough to keep the page, since a failed download may still
    // need the page's error handlers.
    if (std::any_of(pictures.cbegin(), pictures.cend(), [](const PictureElement& picture) {
            return picture.fallback >= 0;
        }))
        return;
    m_releasePage();
    m_pageReleased = true;
}

void BatchJob::reportArrangement(const PageImageExtraction& extraction)
{
    const ExtractionResult& result = extraction.outcome().result;
    for (const PatternFailure& failure : result.patternFailures) {
        // A failure from the start ends the run by exception, before the wait for the extraction
        // begins. Other failures only cost the addresses concerned and are printed as warnings.
        if (failure.fromTheStart)
            throw AppError(patternGivenUpError(failure));
        m_progress.phase(patternFailureWarning(failure));
    }
    if (result.leftOut > 0) {
        m_progress.phase(QStringLiteral("%1 of %2 pictures left out by their address (--match, --exclude)")
                             .arg(result.leftOut)
                             .arg(result.read));
    }
    if (result.links > 0) {
        // The found count includes the links, so they are subtracted: 12 found with 5 links prints
        // "probing 7 pictures and 5 links".
        m_progress.phase(
            QStringLiteral("probing %1 pictures and %2 links").arg(result.found - result.links).arg(result.links));
    } else if (result.found > 0) {
        m_progress.phase(QStringLiteral("probing %1 pictures").arg(result.found));
    }
}

bool BatchJob::extract(const BatchOptions& options, PageImageExtraction& extraction, ImageListModel& images,
                       BatchSummary& summary)
{
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&extraction, &PageImageExtraction::progress, &extraction, [this](int done, int total) {
        m_progress.step(done, total, QStringLiteral("probed"));
        if (done == total)
            m_progress.phase(QStringLiteral("every picture is in"));
    });
    QObject::connect(&extraction, &PageImageExtraction::followingPages, &extraction, [this](int count) {
        m_progress.phase(QStringLiteral("opening %1 photo pages for their main pictures").arg(count));
    });
    QObject::connect(&extraction, &PageImageExtraction::tryingFallbacks, &extraction, [this](int count) {
        m_progress.phase(
            QStringLiteral("running the error handlers of %1 failed pictures for their fallbacks").arg(count));
    });
    // A stop that came before this point ends the run without reading the page or starting the
    // extraction.
    if (m_cancelled) {
        summary.cancelled = true;
        return false;
    }
    m_progress.phase(QStringLiteral("reading the pictures of the page"));
    // The request must be complete before the next line: it takes the download context and the
    // address from the pane, and the page may be released right after.
    ExtractionRequest request = requestFor(readPictures(options.reading()));
    releasePageWhenDone(request.pictures);
    request.minimum = options.minimum;
    extraction.setPictureFallbacks(m_pictureFallbacks);
    // False means there is nothing to wait for; the outcome's status then tells whether that was a
    // failure.
    const bool started = extraction.start(std::move(request), images);
    // Reported before the wait, so that the totals appear ahead of the probing steps and a
    // hopeless pattern stops the run at once.
    reportArrangement(extraction);
    m_cancelRunning = [&extraction] { extraction.cancel(); };
    // A stop that came while the page was read for its pictures stops the measuring before it downloads anything.
    if (m_cancelled)
        extraction.cancel();
    if (started)
        waitFor(extraction);
    // Cleared as soon as the wait is over, so that a later cancel() is not sent to a stage that
    // has ended.
    m_cancelRunning = nullptr;
    summary.extractSeconds = secondsSince(timer);
    const ExtractionOutcome& outcome = extraction.outcome();
    if (started) {
        if (outcome.result.pages > 0) {
            m_progress.phase(QStringLiteral("%1 of %2 photo pages showed a main picture")
                                 .arg(outcome.result.pagePictures)
                                 .arg(outcome.result.pages));
        }
        if (outcome.result.fallbacks > 0) {
            m_progress.phase(QStringLiteral("%1 failed pictures were replaced by their error fallbacks")
                                 .arg(outcome.result.fallbacks));
        }
        if (outcome.result.skippedLinks > 0) {
            m_progress.phase(
                QStringLiteral("%1 links led to no picture and were left out").arg(outcome.result.skippedLinks));
        }
        // Filled in before the cancel check, so a stopped run still reports what it had found and
        // kept.
        summary.found = outcome.result.found;
        summary.kept = outcome.result.kept;
    }
    // Both are asked because a stop can arrive just as the extraction finishes; its status may
    // then say done, but saving must not begin.
    if (m_cancelled || outcome.status == ExtractionOutcome::Status::Cancelled) {
        summary.cancelled = true;
        return false;
    }
    if (outcome.status == ExtractionOutcome::Status::Failed)
        throw AppError(outcome.error);
    if (started && outcome.status == ExtractionOutcome::Status::Done) {
        // The other rules leave out some of the pictures above the minimum; the summary counts them.
        const bool otherRules = options.rules.choosesByContent() || !options.archiveFile.isEmpty();
        m_progress.phase(
            QStringLiteral("%1 pictures larger than %2 KB%3")
                .arg(outcome.result.kept)
                .arg(options.minimum.text, otherRules ? QStringLiteral(" that the rules keep") : QString()));
    }
    // Also reached when nothing was started and nothing failed, as with a page without pictures;
    // run() sees that from the empty image list.
    return true;
}

// Without a name template the files get plain numbers, and without an archive nothing is recorded.
// The rows of the images and of the manifest must correspond, because the save reports by row and
// the answers are written into the manifest.
void BatchJob::save(const BatchOptions& options, const QString& dateText, const PictureNameTemplate* names,
                    PictureManifest& manifest,
                    const ImageListModel& images, BatchSummary& summary, DownloadArchive* archive)
{
    QElapsedTimer timer;
    timer.start();
    m_progress.phase(QStringLiteral("saving %1 pictures").arg(images.count()));
    SaveCommand save(m_downloader, &m_store);
    save.setDownloadContext(m_pane.downloadContext());
    QObject::connect(&save, &SaveCommand::progress, &save, [this](int done, int total) {
        // A report with nothing done yet would print an empty step, so it is passed over.
        if (done > 0)
            m_progress.step(done, total, QStringLiteral("saved"));
    });
    // --continue numbers on after the folder's highest number, whatever named its files, and gives no name an entry
    // of the folder has.
    const QString folder = PictureFolderPath(options.outputFolder, dateText);
    int firstNumber = 1;
    if (options.continueSave) {
        const FolderNumbers numbers = NumbersInFolder(folder);
        // With 41 as the highest number in the folder, the first new picture gets 42.
        firstNumber = numbers.highest + 1;
        for (const QString& name : numbers.passedOver) {
            m_progress.phase(
                QStringLiteral("%1 in the picture folder is no picture file; the numbers go on after it").arg(name));
        }
    }
    // A template always needs explicit stems. The folder's own stems are reserved only with
    // --continue; without it, earlier files are a matter for the replace question below.
    if (names) {
        save.setFileStems(fileStems(*names, manifest, m_store, firstNumber,
                                    options.continueSave ? StemsTakenIn(folder) : QStringList()),
                          names->stemPattern());
    } else if (firstNumber > 1) {
        // Needed only when the numbers do not begin at 1: three pictures after 41 become 42, 43
        // and 44. Otherwise no stems are set and the save names the files itself.
        QStringList stems;
        for (int row = 0; row < images.count(); ++row)
            stems.append(QString::number(firstNumber + row));
        save.setFileStems(stems);
    }
    save.setReplaceAgreed(options.overwrite);
    // The file name doubles as the mark of success: recordSaved() takes a row without one as not
    // saved. The result signals are connected before the start, so none sent during it is lost.
    QObject::connect(&save, &SaveCommand::pictureSaved, &save, [&manifest](int row, const QString& fileName) {
        if (row < manifest.rowCount())
            manifest.row(row).file = fileName;
    });
    // Shared by failures and skips, which differ only in the flag. The row check keeps an index
    // beyond the manifest from being written.
    const auto notSaved = [&manifest](int row, bool skipped, const QString& reason) {
        if (row < manifest.rowCount()) {
            manifest.row(row).unsavedReason = reason;
            manifest.row(row).unsavedSkipped = skipped;
        }
    };
    QObject::connect(&save, &SaveCommand::pictureFailed, &save,
                     [notSaved](int row, const QString& reason) { notSaved(row, false, reason); });
    QObject::connect(&save, &SaveCommand::pictureSkipped, &save,
                     [notSaved](int row, const QString& reason) { notSaved(row, true, reason); });
    // Catches a stop that came between the two stages, before the save has touched the folder.
    if (m_cancelled) {
        summary.cancelled = true;
        return;
    }
    const SaveStart start = save.start(addressesOf(images), options.outputFolder, dateText);
    // The callback refers to a local object, so it has to be cleared before this method returns or
    // throws.
    m_cancelRunning = [&save] { save.cancel(); };
    // The other steps start no saving, so there is nothing to wait for; the switch below turns
    // each of them into an error.
    if (start.step == SaveStart::Step::Saving)
        waitFor(save);
    m_cancelRunning = nullptr;
    summary.saveSeconds = secondsSince(timer);
    switch (start.step) {
    case SaveStart::Step::Saving:
        break;
    case SaveStart::Step::AskReplace:
        // Without --overwrite the answer is no.
        save.replaceEarlier(false);
        throw AppError(EarlierPicturesRefusal(start.folder));
    case SaveStart::Step::FolderNotMade:
        throw AppError(QStringLiteral("cannot make the picture folder %1: %2").arg(start.folder, start.reason));
    case SaveStart::Step::FolderInUse:
        throw AppError(QStringLiteral("another save is writing into the picture folder %1; try again once it has ended")
                           .arg(start.folder));
    case SaveStart::Step::NothingToSave:
        throw AppError(QStringLiteral("the pictures were not saved"));
    }
    const SaveOutcome& outcome = save.outcome();
    summary.saved = outcome.saved;
    summary.folder = outcome.folder;
    // A stopped save goes on to the archive step like a finished one, so pictures written before
    // the stop are still recorded.
    summary.cancelled = outcome.cancelled;
    if (archive)
        recordSaved(manifest, *archive, summary);
}

void BatchJob::recordSaved(PictureManifest& manifest, DownloadArchive& archive, BatchSummary& summary)
{
    QList<DownloadArchive::Entry> entries;
    for (int row = 0; row < manifest.rowCount(); ++row) {
        const ManifestPicture& picture = manifest.row(row);
        if (!picture.file.isEmpty())
            entries.append(DownloadArchive::Entry{picture.address, picture.sha256});
    }
    // An empty text means success. Otherwise the entries that did not reach the file are listed by
    // unrecorded(), and their addresses go into the summary.
    const QString problem = archive.record(entries);
    if (problem.isEmpty())
        return;
    // Saved, but a later run would not know it: it would save them again.
    m_progress.phase(
        QStringLiteral("%1; %2 saved pictures are not recorded in it").arg(problem).arg(archive.unrecorded().size()));
    for (const DownloadArchive::Entry& entry : archive.unrecorded())
        summary.unrecorded.append(entry.address);
    // Raises a clean result to 1, but leaves a worse code as it is.
    summary.exitCode = std::max(summary.exitCode, 1);
}
