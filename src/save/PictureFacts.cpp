#include "save/PictureFacts.h"

#include "common/BinaryFields.h"
#include "save/PictureType.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include <openssl/evp.h>

namespace {

QSize sizeOf(std::int64_t width, std::int64_t height)
{
    // A header that claims nothing or more than any picture holds tells nothing.
    constexpr std::int64_t most = 1 << 30;
    if (width <= 0 || height <= 0 || width > most || height > most)
        return {};
    return QSize(int(width), int(height));
}

// The picture's bytes as a device: its kept file, or the head alone.
std::unique_ptr<QIODevice> openBytes(const QString& path, const QByteArray& head)
{
    if (!path.isEmpty()) {
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::ReadOnly))
            return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(head);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Walks the segments of a JPEG up to its first frame header, seeking past each segment's data, so that a large
// EXIF block costs no reading.
QSize jpegFrameSize(QIODevice& device)
{
    constexpr qint64 mostSkipped = 16 * 1024 * 1024;
    if (!device.seek(2))
        return {};
    while (device.pos() < mostSkipped) {
        char marker = 0;
        if (!device.getChar(&marker))
            return {};
        if (static_cast<unsigned char>(marker) != 0xFF)
            return {};
        // Any number of fill bytes may stand before the marker's code.
        char code = char(0xFF);
        while (static_cast<unsigned char>(code) == 0xFF) {
            if (!device.getChar(&code))
                return {};
        }
        const auto kind = static_cast<unsigned char>(code);
        if (kind == 0xD8 || kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7))
            continue; // markers without a length
        if (kind == 0xD9 || kind == 0xDA)
            return {}; // the end, or the scan began without a frame header
        const QByteArray length = device.read(2);
        if (length.size() != 2 || bigEndian16(length, 0) < 2)
            return {};
        const bool isFrame = kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
        if (isFrame) {
            const QByteArray frame = device.read(5);
            if (frame.size() != 5)
                return {};
            return sizeOf(bigEndian16(frame, 3), bigEndian16(frame, 1));
        }
        if (!device.seek(device.pos() + bigEndian16(length, 0) - 2))
            return {};
    }
    return {};
}

// The image spatial extents ("ispe") of an AVIF: the largest one in the head is the picture, smaller ones are
// thumbnails or tiles.
QSize avifSize(QByteArrayView head)
{
    QSize largest;
    for (qsizetype at = head.indexOf("ispe"); at >= 0 && at + 16 <= head.size(); at = head.indexOf("ispe", at + 4)) {
        const QSize size = sizeOf(bigEndian32(head, at + 8), bigEndian32(head, at + 12));
        if (size.isValid() &&
            (!largest.isValid() || qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height()))
            largest = size;
    }
    return largest;
}

QSize bmpSize(QByteArrayView head)
{
    if (head.size() < 26)
        return {};
    if (littleEndian32(head, 14) == 12)
        return sizeOf(littleEndian16(head, 18), littleEndian16(head, 20));
    // A negative height means the rows are stored top-down.
    const auto height = static_cast<std::int32_t>(littleEndian32(head, 22));
    return sizeOf(static_cast<std::int32_t>(littleEndian32(head, 18)), std::abs(std::int64_t(height)));
}

QSize icoSize(QByteArrayView head)
{
    if (head.size() < 8)
        return {};
    // A zero stands for 256.
    const auto side = [&head](qsizetype at) { return byteAt(head, at) == 0 ? 256u : byteAt(head, at); };
    return sizeOf(side(6), side(7));
}

// A length of the root element in pixels: a plain number, or one in an absolute unit at the 96 pixels to the inch
// that browsers draw at. Percentages and font-relative units depend on where the picture is shown.
std::optional<double> svgPixels(QStringView text)
{
    static const struct
    {
        QLatin1StringView unit;
        double pixels;
    } units[] = {
        {QLatin1StringView("px"), 1.0},         {QLatin1StringView("in"), 96.0},
        {QLatin1StringView("cm"), 96.0 / 2.54}, {QLatin1StringView("mm"), 96.0 / 25.4},
        {QLatin1StringView("pt"), 96.0 / 72.0}, {QLatin1StringView("pc"), 16.0},
    };
    QStringView number = text.trimmed();
    double scale = 1.0;
    for (const auto& unit : units) {
        if (number.endsWith(unit.unit, Qt::CaseInsensitive)) {
            number.chop(unit.unit.size());
            scale = unit.pixels;
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok) * scale;
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

QSize svgSize(const QByteArray& head)
{
    QXmlStreamReader reader(head);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("svg"))
        return {};
    const QXmlStreamAttributes attributes = reader.attributes();
    const auto width = svgPixels(attributes.value(QLatin1String("width")));
    const auto height = svgPixels(attributes.value(QLatin1String("height")));
    if (width && height)
        return sizeOf(std::llround(*width), std::llround(*height));
    // Without both lengths the picture's own coordinates give the size a browser draws it at.
    const QList<QStringView> box = attributes.value(QLatin1String("viewBox"))
                                       .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (box.size() != 4)
        return {};
    const double boxWidth = box.at(2).toDouble();
    const double boxHeight = box.at(3).toDouble();
    if (width && boxHeight > 0)
        return sizeOf(std::llround(*width), std::llround(*width * boxHeight / boxWidth));
    if (height && boxWidth > 0)
        return sizeOf(std::llround(*height * boxWidth / boxHeight), std::llround(*height));
    return sizeOf(std::llround(boxWidth), std::llround(boxHeight));
}

QByteArray qtFormatOf(const QString& type)
{
    if (type == QLatin1String("jpg"))
        return "jpeg";
    if (type == QLatin1String("tif"))
        return "tiff";
    return type.toLatin1();
}

bool qtReads(const QByteArray& format)
{
    static const QSet<QByteArray> formats = [] {
        const QList<QByteArray> supported = QImageReader::supportedImageFormats();
        return QSet<QByteArray>(supported.cbegin(), supported.cend());
    }();
    return formats.contains(format);
}

QSize qtSize(const QByteArray& format, const QString& path, const QByteArray& head)
{
    const std::unique_ptr<QIODevice> device = openBytes(path, head);
    QImageReader reader(device.get(), format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    return sizeOf(size.width(), size.height());
}

QSize headerSize(const QString& type, const QString& path, const QByteArray& head)
{
    if (type == QLatin1String("png")) {
        // The first chunk is always the header: width and height right after its name.
        return head.size() >= 24 && QByteArrayView(head).sliced(12, 4) == "IHDR"
                   ? sizeOf(bigEndian32(head, 16), bigEndian32(head, 20))
                   : QSize();
    }
    if (type == QLatin1String("gif"))
        return head.size() >= 10 ? sizeOf(littleEndian16(head, 6), littleEndian16(head, 8)) : QSize();
    if (type == QLatin1String("jpg")) {
        const std::unique_ptr<QIODevice> device = openBytes(path, head);
        return jpegFrameSize(*device);
    }
    if (type == QLatin1String("avif"))
        return avifSize(head);
    if (type == QLatin1String("bmp"))
        return bmpSize(head);
    if (type == QLatin1String("ico"))
        return icoSize(head);
    if (type == QLatin1String("svg"))
        return svgSize(head);
    return {};
}

} // namespace

QString PictureTypeOfContent(const QByteArray& head)
{
    return ExtensionForContent(head).mid(1);
}

QSize PicturePixelSize(const QString& type, const QString& path, const QByteArray& head)
{
    if (type.isEmpty())
        return {};
    std::optional<QSize> fromHeader;
    if (type == QLatin1String("jpg")) {
        // A JPEG without a frame header is broken or no picture at all; Qt's reader would only complain about it.
        fromHeader = headerSize(type, path, head);
        if (!fromHeader->isValid())
            return {};
    }
    // SVG is drawn, not read: Qt's reader would parse the whole document for what the root element says.
    const QByteArray format = qtFormatOf(type);
    if (type != QLatin1String("svg") && qtReads(format)) {
        const QSize fromQt = qtSize(format, path, head);
        if (fromQt.isValid())
            return fromQt;
    }
    return fromHeader ? *fromHeader : headerSize(type, path, head);
}

namespace {

QString sha256Of(const char* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

QString Sha256OfFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readWhole(path);
    return bytes ? sha256Of(bytes->constData(), size_t(bytes->size())) : QString();
}

PictureFacts ReadPictureFacts(const QString& path, const QByteArray& head, bool pixels, bool hash)
{
    PictureFacts facts;
    facts.type = PictureTypeOfContent(head);
    if (hash) {
        // The whole picture is read for its hash anyway, so its header comes from memory.
        if (const std::optional<QByteArray> bytes = readWhole(path)) {
            facts.sha256 = sha256Of(bytes->constData(), size_t(bytes->size()));
            if (pixels)
                facts.size = PicturePixelSize(facts.type, QString(), *bytes);
            return facts;
        }
    }
    if (pixels)
        facts.size = PicturePixelSize(facts.type, path, head);
    return facts;
}
