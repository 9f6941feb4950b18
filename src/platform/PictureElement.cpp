/*
 * Turns the way a picture's address was found into its short name and back; Element travels as
 * empty text.
 */
#include "platform/PictureElement.h"

QString PictureViaName(PictureVia via)
{
    switch (via) {
    case PictureVia::Lazy:
        return QStringLiteral("lazy");
    case PictureVia::Link:
        return QStringLiteral("link");
    case PictureVia::Page:
        return QStringLiteral("page");
    case PictureVia::Element:
        break;
    }
    return {};
}

PictureVia PictureViaFromName(const QString& name)
{
    if (name == QLatin1String("lazy"))
        return PictureVia::Lazy;
    if (name == QLatin1String("link"))
        return PictureVia::Link;
    if (name == QLatin1String("page"))
        return PictureVia::Page;
    // Unknown text ends here too, without an error; "Lazy" does, as the comparisons are
    // case-sensitive.
    return PictureVia::Element;
}
