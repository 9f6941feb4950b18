/*
 * Reads typed decimal and hexadecimal whole numbers into 32 bits. parseInteger takes the text from
 * left to right, first blanks, then sign, then base prefix, then digits, and gives no value at the
 * first thing that does not fit; StrToInt turns that into an exception carrying the whole text.
 */
#include "extract/IntegerText.h"

#include "common/AppError.h"

#include <limits>
#include <optional>

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isDecimalDigit(QChar c)
{
    // Only ASCII digits: QChar::isDigit would also take full-width and other scripts' digits.
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isLetterX(QChar c)
{
    return c == QLatin1Char('x') || c == QLatin1Char('X');
}

std::optional<qint32> parseInteger(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Only the blank is skipped, not tabs; a blank after the digits is refused as a non-digit.
    while (i < size && text.at(i) == QLatin1Char(' '))
        ++i;

    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    bool hex = false;
    // A lone "0" matches neither prefix and stays a decimal digit. A bare "$" or "0x" uses up the
    // text and is refused below.
    if (i < size && (text.at(i) == QLatin1Char('$') || isLetterX(text.at(i)))) {
        hex = true;
        ++i;
    } else if (i + 1 < size && text.at(i) == QLatin1Char('0') && isLetterX(text.at(i + 1))) {
        hex = true;
        i += 2;
    }

    if (i == size)
        return std::nullopt; // no digits at all

    // Accumulate the magnitude in 64 bits; both limits below stay far from overflowing it.
    const quint64 limit = hex ? quint64(std::numeric_limits<quint32>::max())
                              : quint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        const int digit = hex ? hexDigitValue(c) : (isDecimalDigit(c) ? c.unicode() - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        // Tested after each digit, so a long text is refused before 64 bits could wrap.
        // "2147483648" exceeds the decimal limit by one, but passes behind a "-".
        if (magnitude > limit)
            return std::nullopt;
    }

    // Two's complement in 32 bits: "$FFFFFFFF" is -1, "-$1" is -1, "-2147483648" stays in range.
    const quint32 bits = negative ? quint32(0u - quint32(magnitude)) : quint32(magnitude);
    // A minus before hexadecimal digits negates modulo 2^32, so "-$FFFFFFFF" is 1.
    return static_cast<qint32>(bits);
}

} // namespace

qint32 StrToInt(const QString& text)
{
    if (const std::optional<qint32> value = parseInteger(text))
        return *value;
    throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
