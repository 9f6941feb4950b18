/*
 * Answers the extraction's questions from a browser pane and passes its progress on as lines of
 * text. documentPictures() reads the pictures, lets ArrangePictures apply the address patterns and
 * the link setting, and announces what will be probed. The patterns and links therefore have to be
 * set before it is called. advanceProgress() then counts the probes, starting from the zero that
 * resetProgress() sets.
 */
#include "batch/HeadlessExtractionHost.h"

#include "batch/BatchProgress.h"
#include "platform/BrowserPane.h"

#include <utility>

HeadlessExtractionHost::HeadlessExtractionHost(BrowserPane& pane, SizeMinimum minimum, BatchProgress& progress,
                                               PictureReading reading, PictureSource source)
    : m_pane(pane), m_minimum(std::move(minimum)), m_progress(progress), m_reading(reading), m_source(std::move(source))
{
}

QList<PictureElement> HeadlessExtractionHost::documentPictures()
{
    // A given source wins over the pane; the pane's plain reading serves only when `m_reading`
    // asks for nothing.
    const QList<PictureElement> read = m_source          ? m_source(m_reading)
                                       : m_reading.any() ? m_pane.readPictures(m_reading)
                                                         : m_pane.documentPictures();
    const ArrangedPictures arranged = ArrangePictures(read, m_addresses, m_links);
    if (arranged.leftOut > 0) {
        m_progress.phase(QStringLiteral("%1 of %2 pictures left out by their address (--match, --exclude)")
                             .arg(arranged.leftOut)
                             .arg(arranged.read));
    }
    if (arranged.links > 0) {
        // The arranged list includes the links: 12 entries with 4 links read "probing 8 pictures
        // and 4 links".
        m_progress.phase(QStringLiteral("probing %1 pictures and %2 links")
                             .arg(arranged.pictures.size() - arranged.links)
                             .arg(arranged.links));
    } else if (!arranged.pictures.isEmpty()) {
        m_progress.phase(QStringLiteral("probing %1 pictures").arg(arranged.pictures.size()));
    }
    return arranged.pictures;
}

bool HeadlessExtractionHost::documentIsLocalFile()
{
    return m_pane.currentUrl().isLocalFile();
}

void HeadlessExtractionHost::advanceProgress(int total)
{
    ++m_probed;
    m_progress.step(m_probed, total, QStringLiteral("probed"));
    // Equality makes the closing line appear once per count, when the last probe is in.
    if (m_probed == total)
        m_progress.phase(QStringLiteral("every picture is in"));
}

void HeadlessExtractionHost::setPictureCount(const QString& countText)
{
    m_progress.phase(QStringLiteral("%1 pictures larger than %2 KB").arg(countText, m_minimum.text));
}

std::optional<DownloadContext> HeadlessExtractionHost::downloadContext()
{
    return m_pane.downloadContext();
}
