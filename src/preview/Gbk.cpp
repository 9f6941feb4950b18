#include "preview/Gbk.h"

#include "common/AppError.h"

#include <QStringEncoder>

#include <algorithm>

namespace {

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The code point at `at` and how many UTF-16 units it spans; a lone surrogate stands for the replacement character.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text.at(at + 1)), 2};
    if (unit.isSurrogate())
        return {QChar::ReplacementCharacter, 1};
    return {unit.unicode(), 1};
}

} // namespace

QByteArray ToGbk(const QString& text)
{
    // GBK keeps ASCII as it is, and most lines of a page (addresses, markup) are pure ASCII.
    if (isAscii(text))
        return text.toLatin1();

    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        throw AppError(QStringLiteral("Cannot convert text to GBK"));
    QByteArray whole = encoder.encode(text);
    if (!encoder.hasError())
        return whole;

    // Some character has no GBK code: the text again, one character at a time.
    QByteArray result;
    result.reserve(whole.size());
    for (qsizetype at = 0; at < text.size();) {
        const auto [codePoint, length] = codePointAt(text, at);
        if (codePoint < 0x80) {
            result.append(char(codePoint));
            ++at;
            continue;
        }
        // A fresh encoder each time: resetting one built on ICU would drop its converter.
        QStringEncoder single("GBK");
        const QByteArray bytes = single.encode(QStringView(text).sliced(at, length));
        if (single.hasError())
            result.append("&#").append(QByteArray::number(quint32(codePoint))).append(';');
        else
            result.append(bytes);
        at += length;
    }
    return result;
}
