#include "unit/save/SamplePictures.h"

// The + of byte arrays below is QStringBuilder's (QT_USE_QSTRINGBUILDER).
#include <QStringBuilder>

namespace SamplePictures {

QByteArray jpeg()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
}

QByteArray png()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000100000001008060000001ff3ff61");
}

QByteArray gif()
{
    return QByteArrayLiteral("GIF89a\x10\x00\x10\x00\x80\x00\x00");
}

QByteArray webp()
{
    return QByteArray::fromHex("52494646") + QByteArray::fromHex("24000000") + "WEBPVP8 " + QByteArray(16, '\0');
}

QByteArray bmp()
{
    // File header (14 bytes) and the 40-byte info header's size field.
    return QByteArray::fromHex("424d36000000000000003600000028000000100000001000000001001800");
}

QByteArray avif()
{
    return QByteArray::fromHex("0000001c66747970") + "avif" + QByteArray(4, '\0') + "avifmif1miaf";
}

QByteArray ico()
{
    // One 16 x 16 image: directory header, then the first entry with its reserved zero byte.
    return QByteArray::fromHex("00000100010010100000010020006804000016000000");
}

QByteArray tiff()
{
    return QByteArray::fromHex("49492a0008000000");
}

QByteArray svg()
{
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"></svg>\n");
}

QByteArray notAPicture()
{
    return QByteArrayLiteral("<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
}

QByteArray unknownPicture()
{
    return QByteArray::fromHex("0000001866747970") + "heic" + QByteArray(4, '\0') + "mif1heic" + QByteArray(64, '\x5A');
}

} // namespace SamplePictures
