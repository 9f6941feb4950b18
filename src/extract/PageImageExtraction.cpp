#include "extract/PageImageExtraction.h"

#include "common/AppError.h"
#include "extract/LinkedPictures.h"
#include "lists/ImageListModel.h"
#include "save/PictureType.h"

#include <QScopeGuard>
#include <QSet>

QString ImageCaption(int number)
{
    return QStringLiteral("第 %1 张").arg(number, 2, 10, QLatin1Char('0'));
}

PageImageExtraction::PageImageExtraction(Downloader& downloader, PictureStore& store, QLocale locale, QObject* parent)
    : QObject(parent), m_probe(downloader, store, std::move(locale)), m_store(store)
{
    connect(&m_probe, &SizeProbe::measured, this, &PageImageExtraction::progress);
    // The list is filled from the event loop, not from inside the downloader's report.
    connect(&m_probe, &SizeProbe::finished, this, &PageImageExtraction::complete, Qt::QueuedConnection);
}

PageImageExtraction::~PageImageExtraction()
{
    // The store may be gone already when no run is under way (a window's children go after its members).
    if (isRunning())
        m_store.setObserver(nullptr);
}

bool PageImageExtraction::start(ExtractionRequest request, ImageListModel& images)
{
    ArrangedPictures arranged = ArrangePictures(request.pictures, m_rules.addresses, m_rules.links);
    m_outcome = ExtractionOutcome{};
    m_outcome.result.read = arranged.read;
    m_outcome.result.leftOut = arranged.leftOut;
    m_outcome.result.links = arranged.links;
    m_outcome.result.patternFailures = arranged.patternFailures;
    for (const PatternFailure& failure : std::as_const(arranged.patternFailures)) {
        if (failure.fromTheStart) {
            m_outcome.status = ExtractionOutcome::Status::Failed;
            return false;
        }
    }
    if (arranged.pictures.isEmpty())
        return false;

    m_images = &images;
    m_pictures = std::move(arranged.pictures);
    m_minimum = request.minimum;
    m_outcome.result.found = int(m_pictures.size());
    m_manifest = std::make_unique<PictureManifest>(m_rules, m_minimum.bytes(), m_needs);
    // The manifest reads the pictures' facts as they come in, while the others still download.
    m_store.setObserver([manifest = m_manifest.get()](const QString& address, const StoredPicture& picture) {
        manifest->arrived(address, picture);
    });

    QStringList addresses;
    addresses.reserve(m_pictures.size());
    QSet<QString> links;
    m_unmeasured.clear();
    for (const PictureElement& picture : std::as_const(m_pictures)) {
        if (!m_manifest->wantsMeasuring(picture.src))
            m_unmeasured.insert(picture.src);
        else
            addresses.append(picture.src);
        if (picture.isLink())
            links.insert(picture.src);
    }
    m_probe.setDownloadContext(request.context);
    m_probe.setAllowLocalFiles(request.localFile);
    // A link's target is read only as far as its first bytes show a picture.
    m_probe.start(addresses, links, links.isEmpty() ? DownloadHeadCheck() : DownloadHeadCheck(&PictureHeadRefusal));
    return true;
}

void PageImageExtraction::cancel()
{
    if (!m_probe.isRunning())
        return;
    m_probe.cancel();
    end(ExtractionOutcome::Status::Cancelled);
}

void PageImageExtraction::complete()
{
    if (!isRunning())
        return;
    try {
        fillList();
        end(ExtractionOutcome::Status::Done);
    } catch (const AppError& error) {
        end(ExtractionOutcome::Status::Failed, error.message());
    } catch (const std::exception& error) {
        end(ExtractionOutcome::Status::Failed, QString::fromLocal8Bit(error.what()));
    }
}

void PageImageExtraction::fillList()
{
    ExtractionResult& result = m_outcome.result;
    QList<ImageEntry> rows;
    QSet<QString> keptAddresses;
    int position = 0; // of the pictures that stay in the run
    for (const PictureElement& picture : std::as_const(m_pictures)) {
        if (picture.isLink() && !m_unmeasured.contains(picture.src) && !m_probe.ProbeSize(picture.src)) {
            --result.found;
            ++result.skippedLinks;
            continue;
        }
        const auto next = qScopeGuard([&position] { ++position; });
        if (m_unmeasured.contains(picture.src)) {
            m_manifest->keep(position, picture, nullptr, false);
            continue;
        }
        const std::optional<qint64> size = m_probe.ProbeSize(picture.src);
        const bool aboveMinimum = size && *size > m_minimum.bytes();
        const bool selected = m_manifest->keep(position, picture, m_store.find(picture.src), aboveMinimum);
        if (!size) {
            // An element without an address holds no picture; it is no failure of the page.
            if (!picture.src.trimmed().isEmpty()) {
                ++result.failed;
                const StoredPicture* stored = m_store.find(picture.src);
                result.failures.append(FailedPicture{picture.src, stored && !stored->failure.isEmpty()
                                                                      ? stored->failure
                                                                      : QStringLiteral("not downloaded")});
            }
        } else if (aboveMinimum && selected) {
            rows.append(
                ImageEntry{ImageCaption(int(rows.size()) + 1), picture.src, m_probe.ProbeSizeText(picture.src), false});
            keptAddresses.insert(picture.src);
        }
    }
    // Only the listed pictures keep their bytes for saving.
    for (const PictureElement& picture : std::as_const(m_pictures)) {
        if (!keptAddresses.contains(picture.src))
            m_store.dropBytes(picture.src);
    }

    m_images->clear();
    m_images->appendRows(rows);
    result.kept = int(m_images->count());
}

void PageImageExtraction::end(ExtractionOutcome::Status status, const QString& error)
{
    m_store.setObserver(nullptr);
    m_outcome.status = status;
    m_outcome.error = error;
    m_images = nullptr;
    m_pictures.clear();
    Q_EMIT finished();
}
