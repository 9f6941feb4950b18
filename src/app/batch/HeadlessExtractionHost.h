#pragma once

#include "extract/PageImageExtraction.h"

class BatchProgress;
class BrowserPane;

// Extraction's view of a run without a window: the pictures come from the loaded pane, the two boxes' texts from
// the command line, and progress goes to the progress output. There is no gallery to show: it stays in the run's
// private folder.
class HeadlessExtractionHost final : public ExtractionHost
{
public:
    HeadlessExtractionHost(BrowserPane& pane, QString minimumSizeText, QString thumbnailHeightText,
                           BatchProgress& progress, PictureReading reading = {});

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
    int m_probed = 0;
};
