#pragma once

#include "extract/SizeMinimum.h"
#include "extract/SizeProbe.h"
#include "platform/BrowserPane.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ImageListModel;
class MessageBoxes;

// What extraction needs from the window it runs in (or from the headless batch run).
class ExtractionHost
{
public:
    virtual ~ExtractionHost() = default;

    virtual void bringPreviewToFront() = 0;
    virtual QList<PictureElement> documentPictures() = 0; // throws AppError
    // What the picture requests carry, as known once documentPictures() has read the page (its referrer policies
    // come with its pictures); nullopt keeps the context set before start().
    virtual std::optional<DownloadContext> downloadContext() { return std::nullopt; }
    virtual bool documentIsLocalFile() = 0;
    virtual void resetProgress() = 0;
    // Called once for every picture that has come in; `total` is the number of pictures being measured.
    virtual void advanceProgress(int total) = 0;
    // The minimum as the user gave it; throws AppError when it is no whole number.
    virtual SizeMinimum minimumSize() = 0;
    virtual void setPictureCount(const QString& countText) = 0;
};

// A picture of the page that could not be downloaded, with why.
struct FailedPicture
{
    QString address;
    QString reason;
};

struct ExtractionResult
{
    int found = 0;                 // pictures on the page
    int kept = 0;                  // rows in the image list
    int failed = 0;                // pictures that could not be downloaded
    QList<FailedPicture> failures; // those pictures, in document order
    int skippedLinks = 0;          // link targets that held no picture or could not be read: not counted above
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

// Looks at every picture of the page once all are measured, in document order, while the bytes of each are still
// on disk, and may leave pictures larger than the minimum off the list before the rows are numbered. The window sets
// none; batch mode's filters, duplicates and picture manifest do.
class PictureSelection
{
public:
    virtual ~PictureSelection() = default;
    // `position` counts the page's pictures from 0 and `element` is the picture as the page's reading found it;
    // `picture` is null when its address was never measured. `aboveMinimum`: the picture is larger than the minimum.
    // Returns whether it goes on the list; the answer counts only for a picture above the minimum. Throws AppError
    // to end the extraction.
    virtual bool keep(int position, const PictureElement& element, const StoredPicture* picture, bool aboveMinimum) = 0;
    // False for an address the selection will not keep whatever its picture: it is not downloaded, and keep() is
    // asked with a null picture.
    virtual bool wantsMeasuring(const QString& address) const
    {
        Q_UNUSED(address);
        return true;
    }
};

// "第 07 张": the row's number with at least two digits.
QString ImageCaption(int number);
// The message that reports the count; a second line tells how many pictures could not be downloaded.
QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed);

// The main command: measure every picture of the loaded page, keep those larger than the minimum, fill the image
// list with them and report the count. The pictures download several at a time while the event loop goes on;
// nothing of the lists changes until all of them are in, so a cancelled run changes nothing. Whoever shows the kept
// pictures (the window's gallery) does so once finished() reports Done.
class PageImageExtraction final : public QObject
{
    Q_OBJECT

public:
    PageImageExtraction(Downloader& downloader, PictureStore& store, MessageBoxes& messages,
                        QLocale locale = QLocale::system(), QObject* parent = nullptr);

    // Takes the page's pictures and starts measuring them; finished() follows. Returns false when the page holds
    // no pictures: then nothing but the front tab and the progress changed and no signal follows. Throws AppError
    // (no HTML document, an invalid minimum) before anything is downloaded. The host and the list must stay until
    // finished().
    bool start(ExtractionHost& host, ImageListModel& images);
    // Stops a run that is still measuring: nothing of the lists changes, and finished() follows at once with the
    // status Cancelled. A run that has begun filling the list ends as usual.
    void cancel();
    bool isRunning() const { return m_host != nullptr; }
    // Set before start(): the picture requests carry the page's address, user agent and cookies.
    void setDownloadContext(const DownloadContext& context) { m_probe.setDownloadContext(context); }
    // Set before start(); null (the default) lists every picture above the minimum.
    void setSelection(PictureSelection* selection) { m_selection = selection; }
    // Set before start(): the check that ends the download of a link target (a picture whose `via` is "link") as
    // soon as its first bytes show no picture. A link target that is no picture, or that could not be read, is left
    // out of the run as if the page lacked it.
    void setLinkCheck(DownloadHeadCheck check) { m_linkCheck = std::move(check); }

    const ExtractionOutcome& outcome() const { return m_outcome; }
    // The size text of the last measurement of the address, "下载失败" when it could not be downloaded.
    QString sizeText(const QString& address) const { return m_probe.ProbeSizeText(address); }

Q_SIGNALS:
    void finished();

private:
    void complete();
    void fillList();
    void end(ExtractionOutcome::Status status, const QString& error = {});

    SizeProbe m_probe;
    PictureStore& m_store;
    MessageBoxes& m_messages;
    ExtractionHost* m_host = nullptr;
    ImageListModel* m_images = nullptr;
    QList<PictureElement> m_pictures;
    SizeMinimum m_minimum;
    PictureSelection* m_selection = nullptr;
    DownloadHeadCheck m_linkCheck;
    QSet<QString> m_unmeasured; // addresses the selection did not want downloaded
    ExtractionOutcome m_outcome;
};
