#include "extract/PageImageExtraction.h"

#include "extract/IntegerText.h"
#include "extract/SizeProbe.h"
#include "lists/ImageListModel.h"
#include "platform/MessageBoxes.h"
#include "preview/PreviewFile.h"
#include "preview/PreviewPages.h"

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

PageImageExtraction::PageImageExtraction(SizeProbe& probe, MessageBoxes& messages)
    : m_probe(probe)
    , m_messages(messages)
{
}

std::optional<ExtractionResult> PageImageExtraction::run(ExtractionHost& host, ImageListModel& images)
{
    host.bringPreviewToFront();
    const QList<PictureElement> pictures = host.documentPictures();
    host.resetProgress();
    if (pictures.isEmpty())
        return std::nullopt;

    // Read before the first probe, so a typing slip does not cost a whole round of downloads.
    const QString minimumText = host.minimumSizeText();
    const qint64 threshold = qint64(StrToInt(minimumText)) * 1024;

    m_probe.setAllowLocalFiles(host.documentIsLocalFile());
    ExtractionResult result;
    result.found = int(pictures.size());

    QStringList keptAddresses;
    for (const PictureElement& picture : pictures) {
        const std::optional<qint64> size = m_probe.ProbeSize(picture.src);
        if (!size)
            ++result.failed;
        else if (*size > threshold)
            keptAddresses.append(picture.src);
        host.advanceProgress(result.found);
    }

    images.clear();
    for (const QString& address : keptAddresses) {
        const QString caption = ImageCaption(int(images.count()) + 1);
        images.append(ImageEntry{caption, address, m_probe.ProbeSizeText(address), false});
    }
    result.kept = int(images.count());

    const QString countText = QString::number(result.kept);
    host.setPictureCount(countText);
    m_messages.show(MessageRequest{ExtractionCountMessage(minimumText, countText, result.failed),
                                   QStringLiteral("提示信息"), MessageButtons::OkCancel, MessageIcon::None});

    const auto lines = GalleryExtractionPage(images.rows(), host.thumbnailHeightText(),
                                             [this](const QString& address) { return m_probe.ProbeSizeText(address); });
    const QString previewFile = PreviewFilePath();
    WritePreviewFile(previewFile, lines);
    host.showGallery(previewFile);
    return result;
}
