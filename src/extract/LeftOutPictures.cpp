/*
 * Sorts a manifest's dropped pictures into one counter per rule name. Kept pictures and rule names
 * not listed here are passed over, so the total covers the known rules only.
 */
#include "extract/LeftOutPictures.h"

#include "extract/PictureManifest.h"

LeftOutPictures CountLeftOutPictures(const QList<ManifestPicture>& pictures, int byAddress)
{
    LeftOutPictures counts;
    counts.address = byAddress;
    for (const ManifestPicture& picture : pictures) {
        if (picture.kept)
            continue;
        const QString& rule = picture.dropped;
        if (rule == QLatin1String("archived")) {
            ++counts.archived;
        } else if (rule == QLatin1String("size")) {
            ++counts.size;
            if (picture.rulesAdmit)
                ++counts.sizeOtherwiseKept;
        } else if (rule == QLatin1String("type")) {
            ++counts.type;
            // Each type is listed once: gif, webp, gif gives gif, webp. A picture of unknown type
            // still counts above.
            if (!picture.type.isEmpty() && !counts.typesLeftOut.contains(picture.type))
                counts.typesLeftOut.append(picture.type);
        } else if (rule == QLatin1String("width")) {
            ++counts.width;
        } else if (rule == QLatin1String("height")) {
            ++counts.height;
        } else if (rule == QLatin1String("duplicate")) {
            ++counts.duplicate;
        }
    }
    return counts;
}
