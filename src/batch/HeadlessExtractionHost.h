#pragma once

#include "batch/AddressPatterns.h"
#include "batch/LinkedPictures.h"
#include "extract/PageImageExtraction.h"

#include <functional>

class BatchProgress;
class BrowserPane;

// Extraction's view of a run without a window: the pictures come from the loaded pane, the minimum from the command
// line, and progress goes to the progress output. Nobody would look at a gallery, so none is written.
class HeadlessExtractionHost final : public ExtractionHost
{
public:
    // Reads the pane's pictures, as `reading` asks, with `source` when given and with the pane's own reading else.
    using PictureSource = std::function<QList<PictureElement>(const PictureReading& reading)>;

    HeadlessExtractionHost(BrowserPane& pane, SizeMinimum minimum, BatchProgress& progress, PictureReading reading = {},
                           PictureSource source = {});

    // Pictures whose address the patterns refuse are left out before anything is measured.
    void setAddressPatterns(const AddressPatterns& addresses) { m_addresses = addresses; }
    // The pictures the page's links point to come after its own, or stand alone (ArrangePictures).
    void setLinkedPictures(LinkedPictures links) { m_links = links; }

    void bringPreviewToFront() override {}
    QList<PictureElement> documentPictures() override;
    std::optional<DownloadContext> downloadContext() override;
    bool documentIsLocalFile() override;
    void resetProgress() override { m_probed = 0; }
    void advanceProgress(int total) override;
    SizeMinimum minimumSize() override { return m_minimum; }
    void setPictureCount(const QString& countText) override;

private:
    BrowserPane& m_pane;
    SizeMinimum m_minimum;
    BatchProgress& m_progress;
    PictureReading m_reading;
    PictureSource m_source;
    AddressPatterns m_addresses;
    LinkedPictures m_links = LinkedPictures::None;
    int m_probed = 0;
};
