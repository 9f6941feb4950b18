#pragma once

#include "platform/BrowserPane.h"

#include <QString>

#include <optional>

class ImageListModel;
class MessageBoxes;
class SizeProbe;

// What extraction needs from the window it runs in (or from the headless batch run).
class ExtractionHost
{
public:
    virtual ~ExtractionHost() = default;

    virtual void bringPreviewToFront() = 0;
    virtual QList<PictureElement> documentPictures() = 0; // throws AppError
    virtual bool documentIsLocalFile() = 0;
    virtual void resetProgress() = 0;
    // Called after each probe; `total` is the number of pictures being probed.
    virtual void advanceProgress(int total) = 0;
    virtual QString minimumSizeText() = 0;
    virtual QString thumbnailHeightText() = 0;
    virtual void setPictureCount(const QString& countText) = 0;
    virtual void showGallery(const QString& previewFilePath) = 0;
};

struct ExtractionResult
{
    int found = 0;  // pictures on the page
    int kept = 0;   // rows in the image list
    int failed = 0; // pictures that could not be downloaded
};

// "第 07 张": the row's number with at least two digits.
QString ImageCaption(int number);
// The message that reports the count; a second line tells how many pictures could not be downloaded.
QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed);

// The main command: probe every picture of the loaded page, keep those larger than the minimum, fill the image
// list with them, report the count and show their gallery.
class PageImageExtraction final
{
public:
    PageImageExtraction(SizeProbe& probe, MessageBoxes& messages);

    // nullopt when the page holds no pictures (then nothing but the front tab and the progress changed).
    std::optional<ExtractionResult> run(ExtractionHost& host, ImageListModel& images);

private:
    SizeProbe& m_probe;
    MessageBoxes& m_messages;
};
