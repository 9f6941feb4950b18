/*
 * Builds the tooltip texts for a picture: one function states type and size from the stored header
 * bytes, the other words where the picture was found, and its result can be passed to the first as
 * the last part.
 */
#include "window/PictureToolTip.h"

#include "extract/PictureManifest.h"
#include "save/PictureFacts.h"
#include "store/PictureStore.h"

QString PictureToolTip(const StoredPicture* picture, const QString& origin)
{
    if (picture == nullptr || !picture->measured())
        return {};
    const QString type = PictureTypeOfContent(picture->head);
    // The type found from the content decides how the size is read; either one shows as unknown by
    // itself when it cannot be told.
    const QSize size = PicturePixelSize(type, picture->path, picture->head);
    const QString typeText = type.isEmpty() ? QStringLiteral("未知") : type.toUpper();
    const QString sizeText =
        size.isValid() ? QStringLiteral("%1 × %2 像素").arg(size.width()).arg(size.height()) : QStringLiteral("未知");
    const QString facts = QStringLiteral("类型：%1\n尺寸：%2").arg(typeText, sizeText);
    return origin.isEmpty() ? facts : facts + QLatin1Char('\n') + origin;
}

QString PictureOrigin(const ManifestPicture& picture)
{
    QStringList lines;
    // At most one of these three lines applies, but the fallback and frame lines below are added
    // independently, so up to three lines can result.
    if (picture.via == PictureViaName(PictureVia::Link))
        lines.append(QStringLiteral("来源：链接指向的图片"));
    else if (picture.via == PictureViaName(PictureVia::Page))
        lines.append(QStringLiteral("来源：链接指向的网页 %1").arg(picture.page));
    else if (picture.via == PictureViaName(PictureVia::Lazy))
        lines.append(QStringLiteral("来源：懒加载地址"));
    if (!picture.fallbackOf.isEmpty())
        lines.append(QStringLiteral("来源：%1 加载失败后网页换上的图片").arg(picture.fallbackOf));
    if (!picture.frame.isEmpty())
        lines.append(QStringLiteral("来源：框架 %1").arg(picture.frame));
    return lines.join(QLatin1Char('\n'));
}
