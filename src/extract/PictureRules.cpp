/*
 * Holds the picture type names a rule can use and maps typed text onto them, ignoring case and
 * surrounding blanks.
 */
#include "extract/PictureRules.h"

QStringList KnownPictureTypes()
{
    return {QStringLiteral("jpg"),  QStringLiteral("png"),  QStringLiteral("gif"),
            QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("bmp"),
            QStringLiteral("svg"),  QStringLiteral("ico"),  QStringLiteral("tif")};
}

QString PictureTypeName(const QString& text)
{
    // " TIFF " becomes "tiff" here and "tif" below.
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (name == QLatin1String("tiff"))
        return QStringLiteral("tif");
    return KnownPictureTypes().contains(name) ? name : QString();
}
