/*
 * Feeds extraction from a loaded browser pane and turns its callbacks into progress phases and
 * steps. The picture list is filtered by address before it is handed over, so extraction never
 * receives what the patterns leave out. The one running state is the count of probed pictures,
 * which must be reset before another round is counted.
 */
#include "app/batch/HeadlessExtractionHost.h"

#include "app/batch/BatchProgress.h"
#include "platform/BrowserPane.h"

#include <utility>

HeadlessExtractionHost::HeadlessExtractionHost(BrowserPane& pane, SizeMinimum minimum, BatchProgress& progress,
                                               PictureReading reading, PictureSource source)
    : m_pane(pane), m_minimum(std::move(minimum)), m_progress(progress), m_reading(reading), m_source(std::move(source))
{
}

QList<PictureElement> HeadlessExtractionHost::documentPictures()
{
    // A given source wins over the pane; without one, the pane's plain listing serves when the
    // reading asks for nothing special.
    QList<PictureElement> pictures = m_source          ? m_source(m_reading)
                                           : m_reading.any() ? m_pane.readPictures(m_reading)
                                                             : m_pane.documentPictures();
    if (m_addresses.any()) {
        // The size before filtering gives the message its numbers: 40 read and 31 remaining print
        // "9 of 40".
        const qsizetype read = pictures.size();
        pictures.removeIf([this](const PictureElement& picture) { return !m_addresses.admits(picture.src); });
        if (pictures.size() != read) {
            m_progress.phase(QStringLiteral("%1 of %2 pictures left out by their address (--match, --exclude)")
                                 .arg(read - pictures.size())
                                 .arg(read));
        }
    }
    if (!pictures.isEmpty())
        m_progress.phase(QStringLiteral("probing %1 pictures").arg(pictures.size()));
    return pictures;
}

bool HeadlessExtractionHost::documentIsLocalFile()
{
    return m_pane.currentUrl().isLocalFile();
}

void HeadlessExtractionHost::advanceProgress(int total)
{
    ++m_probed;
    m_progress.step(m_probed, total, QStringLiteral("probed"));
    // Equality marks the end once per round, as long as the calls match the total.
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
