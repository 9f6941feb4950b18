#include "save/PictureType.h"

#include "common/BinaryFields.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

bool startsWith(QByteArrayView bytes, QByteArrayView prefix, qsizetype at = 0)
{
    return bytes.size() >= at + prefix.size() && bytes.sliced(at, prefix.size()) == prefix;
}

bool isBmp(QByteArrayView head)
{
    // "BM" alone is too weak (plenty of text starts with it); the info header that follows the 14-byte file header
    // announces its own size, and only a handful of sizes exist.
    if (!startsWith(head, "BM") || head.size() < 18)
        return false;
    constexpr std::array<std::uint32_t, 7> infoHeaderSizes{12, 40, 52, 56, 64, 108, 124};
    const auto size = littleEndian32(head, 14);
    return std::find(infoHeaderSizes.begin(), infoHeaderSizes.end(), size) != infoHeaderSizes.end();
}

bool isIco(QByteArrayView head)
{
    if (!startsWith(head, QByteArrayView("\0\0\1\0", 4)) || head.size() < 6)
        return false;
    const auto imageCount = littleEndian16(head, 4);
    // The first directory entry has a reserved byte that is always zero; it tells icons from random binary data.
    return imageCount > 0 && (head.size() < 10 || byteAt(head, 9) == 0);
}

bool isAvif(QByteArrayView head)
{
    if (!startsWith(head, "ftyp", 4) || head.size() < 12)
        return false;
    const auto isAvifBrand = [&head](qsizetype at) {
        return startsWith(head, "avif", at) || startsWith(head, "avis", at);
    };
    if (isAvifBrand(8))
        return true;
    // Some encoders put a generic major brand ("mif1") first and list AVIF among the compatible brands, which
    // follow the minor version inside the same box.
    const auto boxEnd = std::min<qsizetype>(bigEndian32(head, 0), head.size());
    for (qsizetype at = 16; at + 4 <= boxEnd; at += 4) {
        if (isAvifBrand(at))
            return true;
    }
    return false;
}

bool isTiff(QByteArrayView head)
{
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    return startsWith(head, QByteArrayView("II*\0", 4)) || startsWith(head, QByteArrayView("MM\0*", 4)) ||
           startsWith(head, QByteArrayView("II+\0", 4)) || startsWith(head, QByteArrayView("MM\0+", 4));
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips a <!DOCTYPE ...> including an internal subset in brackets and quoted identifiers; -1 when it does not end
// within the bytes at hand.
qsizetype skipDoctype(QByteArrayView text, qsizetype at)
{
    int bracketDepth = 0;
    char quote = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++bracketDepth;
        } else if (c == ']') {
            --bracketDepth;
        } else if (c == '>' && bracketDepth <= 0) {
            return i + 1;
        }
    }
    return -1;
}

qsizetype skipPast(QByteArrayView text, qsizetype from, QByteArrayView end)
{
    const auto found = text.indexOf(end, from);
    return found < 0 ? -1 : found + end.size();
}

enum class MarkupRoot
{
    Svg,
    Other,
    Unknown, // the bytes end before the root element's name does
};

MarkupRoot markupRoot(QByteArrayView head)
{
    qsizetype at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at >= 0 && at < head.size()) {
        if (isXmlSpace(head[at])) {
            ++at;
        } else if (startsWith(head, "<?", at)) {
            at = skipPast(head, at + 2, "?>");
        } else if (startsWith(head, "<!--", at)) {
            at = skipPast(head, at + 4, "-->");
        } else if (startsWith(head, "<!DOCTYPE", at)) {
            at = skipDoctype(head, at + 9);
        } else {
            // Bytes that end inside an opening skipped above, or inside "<svg" and the character after it.
            const QByteArrayView rest = head.sliced(at);
            for (const QByteArrayView opening : {"<?", "<!--", "<!DOCTYPE", "<svg "}) {
                if (rest.size() < opening.size() && opening.startsWith(rest))
                    return MarkupRoot::Unknown;
            }
            // The root element decides; "<svgfoo" is some other element.
            if (!startsWith(head, "<svg", at))
                return MarkupRoot::Other;
            const auto next = at + 4;
            return isXmlSpace(head[next]) || head[next] == '>' || head[next] == '/' ? MarkupRoot::Svg
                                                                                    : MarkupRoot::Other;
        }
    }
    return MarkupRoot::Unknown;
}

bool isSvg(QByteArrayView head)
{
    return markupRoot(head) == MarkupRoot::Svg;
}

// Whether bytes that name no type so far will never name one, however many more come.
bool showsNoPicture(QByteArrayView head)
{
    if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
        return true; // UTF-16 text
    qsizetype at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && isXmlSpace(head[at]))
        ++at;
    if (at == head.size())
        return false;
    if (head[at] == '<')
        return markupRoot(head) == MarkupRoot::Other;
    // Every signature lies within the first 32 bytes, but AVIF's brands, which may fill its whole first box.
    constexpr qsizetype kSignatureBytes = 32;
    const qsizetype enough = startsWith(head, "ftyp", 4)
                                 ? std::clamp<qsizetype>(bigEndian32(head, 0), kSignatureBytes, 4096)
                                 : kSignatureBytes;
    return head.size() >= enough;
}

// Text has no control bytes but tab, line breaks, form feed and escape; every binary format has some (a zero in a
// length field at the latest) within its first bytes. Bytes from 0x80 up are left alone: text in GBK, Latin-1 or
// UTF-8 all uses them.
bool isText(QByteArrayView head)
{
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\x1B') || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool IsSurelyNotAPicture(const QByteArray& bytes)
{
    const QByteArrayView head(bytes);
    if (head.isEmpty() || !ExtensionForContent(bytes).isEmpty())
        return false;
    // Text with a UTF-16 byte-order mark is full of zeros.
    if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
        return true;
    qsizetype at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && isXmlSpace(head[at]))
        ++at;
    // Markup that is no SVG (ExtensionForContent said so): an HTML page or some other XML document.
    if (at + 1 < head.size() && head[at] == '<') {
        const char next = head[at + 1];
        if (next == '!' || next == '?' || next == '/' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))
            return true;
    }
    return isText(head);
}

QString PictureHeadRefusal(const QByteArray& headSoFar, bool whole)
{
    if (headSoFar.isEmpty() && !whole)
        return {};
    if (!ExtensionForContent(headSoFar).isEmpty() || (!whole && !showsNoPicture(headSoFar)))
        return {};
    return QStringLiteral("not a picture: ") + NoPictureKind(headSoFar);
}

bool RefusedAsWebPage(const QString& refusal)
{
    return refusal == QLatin1String("not a picture: HTML page") ||
           refusal == QLatin1String("not a picture: XML or HTML document");
}

QString NoPictureKind(const QByteArray& bytes)
{
    const QByteArrayView head(bytes);
    if (head.isEmpty())
        return QStringLiteral("an empty file");
    static const struct
    {
        QByteArrayView magic;
        qsizetype at;
        const char* kind;
    } kinds[] = {
        {"PK\x03\x04", 0, "ZIP archive"},
        {"%PDF-", 0, "PDF document"},
        {"\x7F"
         "ELF",
         0, "ELF program"},
        {"\x1F\x8B", 0, "gzip data"},
        {"ftyp", 4, "MP4 video"},
        {"Rar!", 0, "RAR archive"},
        {"7z\xBC\xAF", 0, "7-Zip archive"},
        {"MZ", 0, "Windows program"},
        {"OggS", 0, "Ogg media"},
        {"ID3", 0, "MP3 audio"},
        {"\x1A\x45\xDF\xA3", 0, "Matroska or WebM video"},
    };
    // HEIF shares its box layout with MP4 and tells itself by its brand.
    for (const char* brand : {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1"}) {
        if (startsWith(head, "ftyp", 4) && startsWith(head, QByteArrayView(brand, 4), 8))
            return QStringLiteral("HEIF image, a type that is not saved");
    }
    for (const auto& kind : kinds) {
        if (startsWith(head, kind.magic, kind.at))
            return QString::fromLatin1(kind.kind);
    }
    if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
        return QStringLiteral("text");
    qsizetype at = startsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && isXmlSpace(head[at]))
        ++at;
    const QByteArray start = head.sliced(at, qMin<qsizetype>(64, head.size() - at)).toByteArray().toLower();
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<head") ||
        start.startsWith("<body") || start.startsWith("<!--"))
        return QStringLiteral("HTML page");
    if (start.startsWith("<?xml") || start.startsWith("<"))
        return QStringLiteral("XML or HTML document");
    if (isText(head))
        return QStringLiteral("text");
    return QStringLiteral("content of an unknown kind");
}

QString ExtensionForContent(const QByteArray& bytes)
{
    const QByteArrayView head(bytes);
    if (startsWith(head, "\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral(".png");
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return QStringLiteral(".gif");
    if (startsWith(head, "RIFF") && startsWith(head, "WEBP", 8))
        return QStringLiteral(".webp");
    if (isBmp(head))
        return QStringLiteral(".bmp");
    if (isAvif(head))
        return QStringLiteral(".avif");
    if (isIco(head))
        return QStringLiteral(".ico");
    if (isTiff(head))
        return QStringLiteral(".tif");
    if (isSvg(head))
        return QStringLiteral(".svg");
    return {};
}
