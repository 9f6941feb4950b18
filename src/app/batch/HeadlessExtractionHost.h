#pragma once

#include "extract/PageImageExtraction.h"

#include <functional>

class BatchProgress;
class BrowserPane;

// Extraction's view of a run without a window: the pictures come from the loaded pane, the two boxes' texts from
// the command line, and progress goes to the progress output. There is no gallery to show: it stays in the run's
// private folder.
class HeadlessExtractionHost final : public ExtractionHost
{
public:
    // Reads the pane's pictures, as `reading` asks, with `source` when given and with the pane's own reading else.
    using PictureSource = std::function<QList<PictureElement>(const PictureReading& reading)>;

    HeadlessExtractionHost(BrowserPane& pane, QString minimumSizeText, QString thumbnailHeightText,
                           BatchProgress& progress, PictureReading reading = {}, PictureSource source = {});

    void bringPreviewToFront() override {}
    QList<PictureElement> documentPictures() override;
    bool documentIsLocalFile() override;
    void resetProgress() override { m_probed = 0; }
    void advanceProgress(int total) override;
    QString minimumSizeText() override { return m_minimumSizeText; }
    QString thumbnailHeightText() override { return m_thumbnailHeightText; }
    void setPictureCount(const QString& countText) override;
    void showGallery(const QString& previewFilePath) override;

private:
    BrowserPane& m_pane;
    QString m_minimumSizeText;
    QString m_thumbnailHeightText;
    BatchProgress& m_progress;
    PictureReading m_reading;
    PictureSource m_source;
    int m_probed = 0;
};
