#pragma once

#include "extract/LeftOutPictures.h"
#include "extract/PictureManifest.h"
#include "extract/PictureRules.h"
#include "extract/SizeMinimum.h"
#include "extract/SizeProbe.h"
#include "platform/PictureElement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class ImageListModel;
class PhotoPageQueue;
class PhotoPages;
struct PhotoPageAnswer;
class PictureFallbacks;

// What one extraction works on: the page's pictures as its reading found them, the minimum, and what the picture
// requests carry.
struct ExtractionRequest
{
    QList<PictureElement> pictures; // in document order
    SizeMinimum minimum;
    DownloadContext context; // the page's address, user agent and cookies
    bool localFile = false;  // the page is a local file, so its file: pictures may be read
};

// A picture of the page that could not be downloaded, with why.
struct FailedPicture
{
    QString address;
    QString reason;
};

struct ExtractionResult
{
    int read = 0;                  // the page's own pictures as its reading found them, links not counted
    int leftOut = 0;               // of those, the ones the address rules left out before anything was measured
    int links = 0;                 // link targets measured beside them
    int found = 0;                 // pictures measured: the page's that the rules admit, and links that held one
    int kept = 0;                  // rows in the image list
    int failed = 0;                // pictures that could not be downloaded
    QList<FailedPicture> failures; // those pictures, in document order
    int skippedLinks = 0;          // link targets that held no picture or could not be read: not counted above
    int withoutAddress = 0;        // elements without an address (an <img> without src): skipped, no failure
    LeftOutPictures dropped;       // what each rule left out, the address rules' `leftOut` included
    int pages = 0;                 // link targets that were photo pages of the site, opened for their main picture
    int pagePictures = 0;          // of those, the ones that showed one
    int fallbacks = 0;             // failed pictures whose element's error handler showed one that came in
    // Address patterns whose search was given up in some addresses (left out, as in `leftOut`). One given up from
    // the start ends the run before anything is downloaded, with the status Failed and no `error` of its own: the
    // front end words it.
    QList<PatternFailure> patternFailures;
};

// How a run of the command ended.
struct ExtractionOutcome
{
    enum class Status
    {
        Done,
        Cancelled,
        Failed, // `error` says why; what was done before the error stays done
    };
    Status status = Status::Done;
    ExtractionResult result;
    QString error;
};

// "第 07 张": the row's number with at least two digits.
QString ImageCaption(int number);

// The main command, one pipeline for both front ends: the page's pictures, arranged by the rules (links, address
// patterns), are measured by downloading each once, several at a time while the event loop goes on; those larger
// than the minimum that the rules keep (pixels, types, identical bytes) become the rows of the image list. Nothing
// of the list changes until every picture is in, so a cancelled run changes nothing. The command asks nobody
// anything: its outcome tells the front end what to report (the count, the failures).
class PageImageExtraction final : public QObject
{
    Q_OBJECT

public:
    PageImageExtraction(Downloader& downloader, PictureStore& store, QLocale locale = QLocale::system(),
                        QObject* parent = nullptr);
    ~PageImageExtraction() override;

    // Set before start(); the defaults keep every picture the page shows that is larger than the minimum.
    void setRules(const PictureRules& rules) { m_rules = rules; }
    const PictureRules& rules() const { return m_rules; }
    // Set before start(): what the manifest learns beyond what the rules need (batch mode's --json, --name,
    // --archive).
    void setManifestNeeds(const ManifestNeeds& needs) { m_needs = needs; }
    // Where the rule followPages opens the photo pages the links lead to; null: the rule has nothing to open them
    // with, and such links hold no picture. Set while no run is under way; `pages` must outlive the runs.
    void setPhotoPages(PhotoPages* pages);
    // Where a picture that fails has its element's error handler run (PictureElement::fallback) for the address the
    // element shows then; null: nowhere, and such a picture fails. Set while no run is under way; it may go at any
    // time, with the document its elements belong to.
    void setPictureFallbacks(PictureFallbacks* fallbacks);

    // Arranges the request's pictures by the rules and starts measuring them: progress() follows as they come in,
    // then finished(). Returns false, and no signal follows, when the rules leave nothing to measure or an address
    // pattern was given up from the start (the outcome's status is then Failed). The list must stay until finished().
    bool start(ExtractionRequest request, ImageListModel& images);
    // Before start(), while the page still loads: starts downloading the pictures that the request's reading shows
    // so far and that start() would measure (the targets of links wait for start(): their first bytes decide), so
    // that their bytes are in or on their way when the page is read for good. Set the rules and needs first.
    // start() takes over what it measures and stops the rest: the list, the manifest and the saved bytes are those
    // of a start() alone. Called again, it starts the addresses that are new.
    void startEarly(const ExtractionRequest& request);
    // Stops a run that is still measuring: nothing of the list changes, and finished() follows at once with the
    // status Cancelled.
    void cancel();
    bool isRunning() const { return m_images != nullptr; }

    const ExtractionOutcome& outcome() const { return m_outcome; }
    // The minimum of the last run, as given.
    const SizeMinimum& minimum() const { return m_minimum; }
    // Every picture of the last run with what was learnt of it and why it was or was not kept; null before the
    // first run.
    PictureManifest* manifest() const { return m_manifest.get(); }
    // The size text of the last measurement of the address, "下载失败" when it could not be downloaded.
    QString sizeText(const QString& address) const { return m_probe.ProbeSizeText(address); }

Q_SIGNALS:
    // `done` of the `total` pictures of the run have come in; counted anew for the pictures of photo pages.
    void progress(int done, int total);
    // The run opens `count` photo pages for their main pictures (PictureRules::followPages).
    void followingPages(int count);
    // The run has the error handlers of `count` failed pictures' elements run for their fallbacks.
    void tryingFallbacks(int count);
    void finished();

private:
    void complete();
    bool followPages();
    void startPagePicture(const PhotoPageAnswer& answer);
    void measurePagePictures();
    bool tryFallbacks();
    void measureFallbacks(const QHash<int, QString>& shown);
    // A picture whose fallbacks failed too fails as the element's own address did.
    void restoreFailedFallbacks();
    void fillList();
    void end(ExtractionOutcome::Status status, const QString& error = {});

    SizeProbe m_probe;
    PictureStore& m_store;
    PictureRules m_rules;
    ManifestNeeds m_needs;
    std::unique_ptr<PictureManifest> m_manifest;
    ImageListModel* m_images = nullptr;
    QList<PictureElement> m_pictures;
    SizeMinimum m_minimum;
    QSet<QString> m_unmeasured;            // addresses the manifest did not want downloaded
    QSet<QString> m_inRun;                 // addresses the run has measured or measures
    PhotoPageQueue* m_pageQueue = nullptr; // a child; null without photo pages
    QString m_page;                        // the page's address, whose site its photo pages share
    enum class Stage
    {
        Probing,          // the page's pictures and links
        Following,        // the photo pages its links lead to
        ProbingPages,     // the main pictures of those pages
        RunningHandlers,  // the error handlers of the failed pictures' elements run
        ProbingFallbacks, // the addresses they showed
    };
    // What became of a failed picture's element (PictureElement::fallback) through the rounds of its handler.
    struct FallbackTrail
    {
        QString failed;     // the element's own address, the first that failed
        QStringList shown;  // the addresses its handler showed, in turn
        bool spent = false; // no more rounds: it showed nothing new, or had its rounds
    };
    static constexpr int kMostFallbackRounds = 3;
    QPointer<PictureFallbacks> m_fallbacks;
    QHash<int, FallbackTrail> m_trails; // by position in m_pictures
    QHash<int, QList<int>> m_asked;     // element → the positions of its pictures, in the round under way
    Stage m_stage = Stage::Probing;
    ExtractionOutcome m_outcome;
};
