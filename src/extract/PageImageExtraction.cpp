#include "extract/PageImageExtraction.h"

#include "common/AppError.h"
#include "lists/ImageListModel.h"
#include "platform/MessageBoxes.h"

#include <QScopeGuard>
#include <QSet>

namespace {

bool isLink(const PictureElement& picture)
{
    return picture.via == QLatin1String("link");
}

} // namespace

QString ImageCaption(int number)
{
    return QStringLiteral("第 %1 张").arg(number, 2, 10, QLatin1Char('0'));
}

QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed)
{
    QString text = QStringLiteral("成功解析大于 ") + minimumText + QStringLiteral(" KB, 的图片为 ") + countText +
                   QStringLiteral(" 张！");
    if (failed > 0)
        text += QStringLiteral("\n另有 %1 张图片无法下载。").arg(failed);
    return text;
}

PageImageExtraction::PageImageExtraction(Downloader& downloader, PictureStore& store, MessageBoxes& messages,
                                         QLocale locale, QObject* parent)
    : QObject(parent), m_probe(downloader, store, std::move(locale)), m_store(store), m_messages(messages)
{
    connect(&m_probe, &SizeProbe::measured, this, [this](int, int total) { m_host->advanceProgress(total); });
    // The list is filled and the count shown from the event loop, not from inside the downloader's report.
    connect(&m_probe, &SizeProbe::finished, this, &PageImageExtraction::complete, Qt::QueuedConnection);
}

bool PageImageExtraction::start(ExtractionHost& host, ImageListModel& images)
{
    host.bringPreviewToFront();
    QList<PictureElement> pictures = host.documentPictures();
    if (const std::optional<DownloadContext> context = host.downloadContext())
        setDownloadContext(*context);
    host.resetProgress();
    if (pictures.isEmpty())
        return false;

    // Read before the first download, so a typing slip does not cost a whole round of downloads.
    const SizeMinimum minimum = host.minimumSize();

    m_host = &host;
    m_images = &images;
    m_pictures = std::move(pictures);
    m_minimum = minimum;
    m_outcome = ExtractionOutcome{};
    m_outcome.result.found = int(m_pictures.size());

    QStringList addresses;
    addresses.reserve(m_pictures.size());
    QSet<QString> links;
    m_unmeasured.clear();
    for (const PictureElement& picture : std::as_const(m_pictures)) {
        if (m_selection && !m_selection->wantsMeasuring(picture.src))
            m_unmeasured.insert(picture.src);
        else
            addresses.append(picture.src);
        if (isLink(picture))
            links.insert(picture.src);
    }
    m_probe.setAllowLocalFiles(host.documentIsLocalFile());
    m_probe.start(addresses, links, m_linkCheck);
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
        if (isLink(picture) && !m_unmeasured.contains(picture.src) && !m_probe.ProbeSize(picture.src)) {
            --result.found;
            ++result.skippedLinks;
            continue;
        }
        const auto next = qScopeGuard([&position] { ++position; });
        if (m_unmeasured.contains(picture.src)) {
            m_selection->keep(position, picture, nullptr, false);
            continue;
        }
        const std::optional<qint64> size = m_probe.ProbeSize(picture.src);
        const bool aboveMinimum = size && *size > m_minimum.bytes();
        const bool selected =
            !m_selection || m_selection->keep(position, picture, m_store.find(picture.src), aboveMinimum);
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

    const QString countText = QString::number(result.kept);
    m_host->setPictureCount(countText);
    m_messages.show(MessageRequest{ExtractionCountMessage(m_minimum.text, countText, result.failed),
                                   QStringLiteral("提示信息"), MessageButtons::OkCancel, MessageIcon::None});
}

void PageImageExtraction::end(ExtractionOutcome::Status status, const QString& error)
{
    m_outcome.status = status;
    m_outcome.error = error;
    m_host = nullptr;
    m_images = nullptr;
    m_pictures.clear();
    Q_EMIT finished();
}
