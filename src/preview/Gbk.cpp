#include "preview/Gbk.h"

#include "common/AppError.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

// Owns one conversion descriptor; iconv_t is not shareable between threads, so each call opens its own.
class GbkConverter final
{
public:
    GbkConverter() : m_descriptor(iconv_open("GBK", "UTF-8"))
    {
        if (m_descriptor == invalidDescriptor())
            throw AppError(QStringLiteral("Cannot convert text to GBK"));
    }
    ~GbkConverter() { iconv_close(m_descriptor); }
    Q_DISABLE_COPY_MOVE(GbkConverter)

    iconv_t get() const { return m_descriptor; }

private:
    static iconv_t invalidDescriptor() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t m_descriptor;
};

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Reads the UTF-8 sequence at `in` that the converter refused; returns its code point and how many bytes it
// spans. A damaged sequence yields its lead byte alone, so the caller always moves on.
std::pair<char32_t, size_t> decodeUtf8(const char* in, size_t available)
{
    const auto lead = static_cast<unsigned char>(in[0]);
    size_t length = 1;
    char32_t codePoint = lead;
    if (lead >= 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    }
    if (length > available)
        return {lead, 1};
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(in[i]);
        if ((next & 0xC0) != 0x80)
            return {lead, 1};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, length};
}

} // namespace

QByteArray ToGbk(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    // GBK keeps ASCII as it is, and most lines of a page (addresses, markup) are pure ASCII.
    if (isAscii(utf8))
        return utf8;

    GbkConverter converter;
    QByteArray result;
    result.reserve(utf8.size());

    char* in = utf8.data();
    size_t inLeft = static_cast<size_t>(utf8.size());
    std::array<char, 1024> buffer{};
    while (inLeft > 0) {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t converted = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        result.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (converted != static_cast<size_t>(-1) || error == E2BIG)
            continue;
        // EILSEQ (no GBK code for it) or EINVAL (cut-off sequence): the input stops at the character.
        const auto [codePoint, length] = decodeUtf8(in, inLeft);
        result.append("&#").append(QByteArray::number(static_cast<quint32>(codePoint))).append(';');
        in += length;
        inLeft -= length;
    }
    return result;
}
