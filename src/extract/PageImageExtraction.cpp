#include "extract/PageImageExtraction.h"

#include "common/AppError.h"
#include "extract/LinkedPictures.h"
#include "extract/PhotoPageQueue.h"
#include "lists/ImageListModel.h"
#include "platform/PictureFallbacks.h"
#include "save/PictureType.h"

#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>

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

void PageImageExtraction::setPhotoPages(PhotoPages* pages)
{
    delete m_pageQueue;
    m_pageQueue = nullptr;
    if (pages == nullptr)
        return;
    m_pageQueue = new PhotoPageQueue(*pages, this);
    connect(m_pageQueue, &PhotoPageQueue::pageRead, this, &PageImageExtraction::startPagePicture);
    connect(m_pageQueue, &PhotoPageQueue::finished, this, &PageImageExtraction::measurePagePictures);
}

void PageImageExtraction::setPictureFallbacks(PictureFallbacks* fallbacks)
{
    if (m_fallbacks)
        disconnect(m_fallbacks, nullptr, this, nullptr);
    m_fallbacks = fallbacks;
    if (fallbacks == nullptr)
        return;
    connect(fallbacks, &PictureFallbacks::tried, this, &PageImageExtraction::measureFallbacks);
    // A pane that goes while its handlers run answers nothing: those pictures fail as they did.
    connect(fallbacks, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { measureFallbacks({}); }); });
}

bool PageImageExtraction::start(ExtractionRequest request, ImageListModel& images)
{
    ArrangedPictures arranged = ArrangePictures(request.pictures, m_rules.addresses, m_rules.links);
    m_outcome = ExtractionOutcome{};
    m_outcome.result.read = arranged.read;
    m_outcome.result.leftOut = arranged.leftOut;
    m_outcome.result.links = arranged.links;
    m_outcome.result.dropped.address = arranged.leftOut;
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
    m_stage = Stage::Probing;
    m_trails.clear();
    m_asked.clear();
    m_page = request.context.referer;
    m_pictures = std::move(arranged.pictures);
    m_minimum = request.minimum;
    m_outcome.result.found = int(m_pictures.size());
    m_manifest = std::make_unique<PictureManifest>(m_rules, m_minimum.bytes(), m_needs);
    // The manifest reads the pictures' facts as they come in, while the others still download. Only a picture above
    // the minimum can make the list, whose type its head tells; the heads of the others, one for every small
    // picture of a long page, would only take memory once the manifest has seen them (a manifest that describes
    // every picture reads each one's head as it comes).
    m_store.setObserver([this, manifest = m_manifest.get(),
                         minimum = m_minimum.bytes()](const QString& address, const StoredPicture& picture) {
        manifest->arrived(address, picture);
        if (picture.measured() && picture.size <= minimum)
            m_store.dropHead(address);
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
    m_inRun = QSet<QString>(addresses.cbegin(), addresses.cend());
    m_probe.setDownloadContext(request.context);
    m_probe.setAllowLocalFiles(request.localFile);
    // A link's target is read only as far as its first bytes show a picture.
    m_probe.start(addresses, links, links.isEmpty() ? DownloadHeadCheck() : DownloadHeadCheck(&PictureHeadRefusal));
    return true;
}

void PageImageExtraction::startEarly(const ExtractionRequest& request)
{
    if (isRunning())
        return;
    const ArrangedPictures arranged = ArrangePictures(request.pictures, m_rules.addresses, m_rules.links);
    QStringList addresses;
    addresses.reserve(arranged.pictures.size());
    for (const PictureElement& picture : arranged.pictures) {
        if (!picture.isLink() && !(m_needs.savedBefore && m_needs.savedBefore->holdsAddress(picture.src)))
            addresses.append(picture.src);
    }
    m_probe.setDownloadContext(request.context);
    m_probe.setAllowLocalFiles(request.localFile);
    m_probe.startEarly(addresses);
}

void PageImageExtraction::cancel()
{
    if (!isRunning()) {
        m_probe.cancel(); // the downloads started early
        return;
    }
    m_probe.cancel();
    if (m_pageQueue)
        m_pageQueue->cancel();
    if (m_stage == Stage::RunningHandlers && m_fallbacks)
        m_fallbacks->cancel();
    end(ExtractionOutcome::Status::Cancelled);
}

bool PageImageExtraction::followPages()
{
    if (!m_rules.followPages || m_rules.links == LinkedPictures::None || !m_pageQueue)
        return false;
    // A link whose first bytes began a web page leads to a photo page, perhaps.
    QStringList pages;
    for (const PictureElement& picture : std::as_const(m_pictures)) {
        const StoredPicture* stored = picture.isLink() ? m_store.find(picture.src) : nullptr;
        if (stored && !stored->measured() && RefusedAsWebPage(stored->failure))
            pages.append(picture.src);
    }
    if (pages.isEmpty())
        return false;
    m_stage = Stage::Following;
    m_outcome.result.pages = int(pages.size());
    Q_EMIT followingPages(int(pages.size()));
    PictureReading reading;
    reading.lazy = m_rules.lazy;
    reading.largestCandidates = m_rules.largestCandidates;
    reading.shownCandidates = m_rules.shownCandidates;
    m_pageQueue->start(pages, m_page, reading);
    return true;
}

// A page's picture starts downloading as soon as its page has shown it, while the other pages load; the measuring of
// the pages' pictures takes it over.
void PageImageExtraction::startPagePicture(const PhotoPageAnswer& answer)
{
    if (!isRunning() || m_stage != Stage::Following || answer.picture.isEmpty() ||
        !m_manifest->wantsMeasuring(answer.picture))
        return;
    if (!m_inRun.contains(answer.picture)) // else measured with the page's own pictures
        m_probe.startEarly({answer.picture});
}

void PageImageExtraction::measurePagePictures()
{
    if (!isRunning() || m_stage != Stage::Following)
        return;
    m_stage = Stage::ProbingPages;
    const QHash<QString, PhotoPageAnswer>& answers = m_pageQueue->answers();
    QSet<QString> listed;
    for (const PictureElement& picture : std::as_const(m_pictures))
        listed.insert(picture.src);
    // Each link that led to a page's picture stands for that picture; a picture already in the run is not measured
    // twice, and its link holds none of its own.
    QStringList addresses;
    for (PictureElement& picture : m_pictures) {
        const auto answer = picture.isLink() ? answers.constFind(picture.src) : answers.cend();
        if (answer == answers.cend() || answer->picture.isEmpty() || listed.contains(answer->picture))
            continue;
        listed.insert(answer->picture);
        picture.page = picture.src;
        picture.src = answer->picture;
        picture.via = PictureVia::Page;
        ++m_outcome.result.pagePictures;
        if (m_manifest->wantsMeasuring(picture.src))
            addresses.append(picture.src);
        else
            m_unmeasured.insert(picture.src);
    }
    m_inRun.unite(QSet<QString>(addresses.cbegin(), addresses.cend()));
    m_probe.start(addresses);
}

bool PageImageExtraction::tryFallbacks()
{
    if (!m_fallbacks)
        return false;
    m_asked.clear();
    for (int position = 0; position < int(m_pictures.size()); ++position) {
        const PictureElement& picture = m_pictures.at(position);
        if (picture.fallback < 0 || picture.isLink() || picture.src.trimmed().isEmpty() ||
            m_unmeasured.contains(picture.src) || m_probe.ProbeSize(picture.src))
            continue;
        FallbackTrail& trail = m_trails[position];
        if (trail.failed.isEmpty())
            trail.failed = picture.src;
        // A handler that puts a new failing address in place each time would go on for ever.
        if (trail.spent || trail.shown.size() >= kMostFallbackRounds) {
            trail.spent = true;
            continue;
        }
        m_asked[picture.fallback].append(position);
    }
    if (m_asked.isEmpty())
        return false;
    m_stage = Stage::RunningHandlers;
    QList<int> elements = m_asked.keys();
    std::sort(elements.begin(), elements.end());
    Q_EMIT tryingFallbacks(int(elements.size()));
    m_fallbacks->tryFallbacks(elements);
    return true;
}

void PageImageExtraction::measureFallbacks(const QHash<int, QString>& shown)
{
    if (!isRunning() || m_stage != Stage::RunningHandlers)
        return;
    m_stage = Stage::ProbingFallbacks;
    QStringList addresses;
    for (auto element = m_asked.cbegin(); element != m_asked.cend(); ++element) {
        const QString address = shown.value(element.key());
        for (const int position : element.value()) {
            FallbackTrail& trail = m_trails[position];
            // Nothing new: the same address again, one shown before, or one the address rules leave out.
            if (address.isEmpty() || address == trail.failed || trail.shown.contains(address) ||
                !m_rules.addresses.admits(address)) {
                trail.spent = true;
                continue;
            }
            trail.shown.append(address);
            PictureElement& picture = m_pictures[position];
            picture.src = address;
            picture.fallbackOf = trail.failed;
            // An address already in the run is not downloaded twice.
            if (!m_manifest->wantsMeasuring(address))
                m_unmeasured.insert(address);
            else if (!m_inRun.contains(address))
                addresses.append(address);
            m_inRun.insert(address);
        }
    }
    m_asked.clear();
    m_probe.start(addresses);
}

void PageImageExtraction::restoreFailedFallbacks()
{
    for (auto trail = m_trails.cbegin(); trail != m_trails.cend(); ++trail) {
        if (trail->shown.isEmpty())
            continue;
        PictureElement& picture = m_pictures[trail.key()];
        if (m_unmeasured.contains(picture.src) || m_probe.ProbeSize(picture.src)) {
            ++m_outcome.result.fallbacks;
            continue;
        }
        picture.src = trail->failed;
        picture.fallbackOf.clear();
    }
}

void PageImageExtraction::complete()
{
    if (!isRunning())
        return;
    if (m_stage == Stage::Probing && followPages())
        return;
    if (tryFallbacks())
        return;
    restoreFailedFallbacks();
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
    m_manifest->reserve(int(m_pictures.size()));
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
            if (picture.src.trimmed().isEmpty()) {
                ++result.withoutAddress;
            } else {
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

    result.dropped = CountLeftOutPictures(m_manifest->pictures(), result.leftOut);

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
    m_trails.clear();
    m_asked.clear();
    m_inRun.clear();
    Q_EMIT finished();
}
