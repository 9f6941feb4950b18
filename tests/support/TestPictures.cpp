/*
 * Makes encoded picture bytes for tests. An image goes through a QBuffer into one of Qt's writers,
 * except for GIF, which is assembled here byte by byte in memory. ColourfulImage paints a source
 * image that EncodedPicture can encode and pad to an exact size; FilledPicture paints and encodes
 * a plain one in a single call.
 */
#include "support/TestPictures.h"

#include <QBuffer>
#include <QColor>

#include <stdexcept>

namespace {

// Low byte first, as GIF stores its numbers: 600 (0x0258) becomes 0x58, 0x02. Bits above the
// sixteenth are lost, so a side may not exceed 65535.
void appendWord(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

// Qt writes no GIF, so this writes one: one frame of 256 colours whose data is LZW without compression (every
// pixel a code of its own, a clear code before the table would need wider codes).
QByteArray GifPicture(const QImage& image)
{
    const QImage indexed = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> palette = indexed.colorTable();
    // The header byte below promises 256 entries; with fewer, a decoder would read frame bytes as
    // colours.
    palette.resize(256, qRgb(0, 0, 0));

    QByteArray gif("GIF89a");
    appendWord(gif, indexed.width());
    appendWord(gif, indexed.height());
    gif.append(char(0xF7)); // a global table of 256 colours of 8 bits
    gif.append(char(0));    // background colour
    gif.append(char(0));    // square pixels
    for (QRgb colour : palette) {
        gif.append(char(qRed(colour)));
        gif.append(char(qGreen(colour)));
        gif.append(char(qBlue(colour)));
    }
    gif.append(char(0x2C)); // the frame: whole picture, not interlaced, no table of its own
    appendWord(gif, 0);
    appendWord(gif, 0);
    appendWord(gif, indexed.width());
    appendWord(gif, indexed.height());
    gif.append(char(0));

    constexpr int kMinimumCodeSize = 8;
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    constexpr int kCodeBits = 9;
    constexpr int kLiteralsPerTable = 250; // the table reaches 511 entries after 254 codes
    QByteArray data;
    quint32 pending = 0;
    int pendingBits = 0;
    // Packs codes from the lowest bit up. At most 7 bits wait between calls, so at most 16 are
    // held at once: clear (256) emits 0x00 and leaves a 1, then pixel 5 gives 5 << 1 | 1 = 0x0B
    // with two bits left over.
    const auto emitCode = [&](int code) {
        pending |= quint32(code) << pendingBits;
        pendingBits += kCodeBits;
        while (pendingBits >= 8) {
            data.append(char(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
    };
    // Starting at the limit makes the first pixel send a clear code ahead of itself.
    int literals = kLiteralsPerTable;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            if (literals == kLiteralsPerTable) {
                emitCode(kClear);
                literals = 0;
            }
            emitCode(line[x]);
            ++literals;
        }
    }
    emitCode(kEnd);
    if (pendingBits > 0)
        data.append(char(pending & 0xFF));

    gif.append(char(kMinimumCodeSize));
    // A length byte holds 255 at most, so 600 bytes go out as 255, 255 and 90.
    for (qsizetype offset = 0; offset < data.size(); offset += 255) {
        const QByteArray block = data.mid(offset, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0)); // end of the frame's data
    gif.append(char(0x3B));
    return gif;
}

} // namespace

QImage ColourfulImage(const QSize& size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // qMax keeps a one-pixel side from dividing by zero. In a width of 101, x = 50 with
            // seed 2 gives 179 + 94 = 273.
            const int hue = (x * 359 / qMax(1, size.width() - 1) + seed * 47) % 360;
            const int lightness = 40 + y * 170 / qMax(1, size.height() - 1);
            image.setPixel(x, y, QColor::fromHsl(hue, 200, lightness).rgb());
        }
    }
    return image;
}

QByteArray EncodedPicture(const QImage& image, const char* format, qsizetype paddedTo)
{
    QByteArray bytes;
    if (QByteArray(format) == "gif") {
        bytes = GifPicture(image);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format, 90))
            throw std::invalid_argument("cannot encode the picture");
    }
    // Zero asks for no particular size, so it skips both this check and the padding.
    if (paddedTo > 0 && bytes.size() > paddedTo)
        throw std::invalid_argument("the picture is larger than the size asked for");
    if (paddedTo > bytes.size())
        bytes.append(QByteArray(paddedTo - bytes.size(), '\0'));
    return bytes;
}

QByteArray FilledPicture(int width, int height, const char* format, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
