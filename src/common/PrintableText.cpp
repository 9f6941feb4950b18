/*
 * Turns text from outside into something a terminal shows as mere characters. One function writes
 * control and invisible format characters out as escapes, the other takes tags and character
 * references out of an error message. They do not call each other: a numeric reference such as
 * "&#27;" is decoded into a real control character, so plain error text still needs PrintableText
 * before it goes to a terminal.
 */
#include "common/PrintableText.h"

#include <QRegularExpression>

namespace {

bool isFormatCharacter(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

} // namespace

QString PrintableText(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    // Goes by code points, not UTF-16 units, so that a format character above U+FFFF, two units in
    // a QString, is classified as one.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'\n':
            printable += QStringLiteral("\\n");
            continue;
        case U'\r':
            printable += QStringLiteral("\\r");
            continue;
        case U'\t':
            printable += QStringLiteral("\\t");
            continue;
        case U'\x1B':
            printable += QStringLiteral("\\e");
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F)
            printable += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if ((c >= 0x80 && c <= 0x9F) || isFormatCharacter(c) || c == 0x2028 || c == 0x2029)
            printable += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            printable += QString::fromUcs4(&c, 1);
    }
    return printable;
}

QString PlainErrorText(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|amp|lt|gt|quot|apos|nbsp);"));
    QString plain = text;
    // Tags go before references are read, so "&lt;b&gt;" survives as the text "<b>".
    plain.replace(tag, QString());
    QString decoded;
    qsizetype from = 0;
    // A single pass over the references: "&amp;lt;" gives "&lt;", which is not read again.
    for (auto match = reference.globalMatch(plain); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        decoded += QStringView(plain).mid(from, found.capturedStart() - from);
        const QString name = found.captured(1);
        if (name == QLatin1String("amp"))
            decoded += QLatin1Char('&');
        else if (name == QLatin1String("lt"))
            decoded += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            decoded += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            decoded += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            decoded += QLatin1Char('\'');
        else if (name == QLatin1String("nbsp"))
            decoded += QLatin1Char(' ');
        else {
            bool ok = false;
            const uint code =
                name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, numbers above 0x10FFFF and ones too long for a uint become the replacement
            // character.
            const char32_t character = ok && code > 0 && code <= 0x10FFFF ? char32_t(code) : U'\uFFFD';
            decoded += QString::fromUcs4(&character, 1);
        }
        from = found.capturedEnd();
    }
    decoded += QStringView(plain).mid(from);
    return decoded.simplified();
}
