#include "window/PictureToolTip.h"

#include "save/PictureFacts.h"
#include "store/PictureStore.h"

QString PictureToolTip(const StoredPicture* picture)
{
    if (picture == nullptr || !picture->measured())
        return {};
    const QString type = PictureTypeOfContent(picture->head);
    const QSize size = PicturePixelSize(type, picture->path, picture->head);
    const QString typeText = type.isEmpty() ? QStringLiteral("未知") : type.toUpper();
    const QString sizeText =
        size.isValid() ? QStringLiteral("%1 × %2 像素").arg(size.width()).arg(size.height()) : QStringLiteral("未知");
    return QStringLiteral("类型：%1\n尺寸：%2").arg(typeText, sizeText);
}
