/*
 * Parses a naming template into a list of pieces, then uses that list in two directions: expand()
 * turns one picture's facts into a name, and stemPattern() turns the same pieces into an
 * expression that recognises such names. A raw name becomes a file name by passing through
 * SafeFileStem(), which cleans and shortens it, and then UniqueFileNames::claim(), which settles
 * clashes but does no cleaning itself. stemPattern() repeats the character replacement of
 * SafeFileStem(), so the two must change together.
 */
#include "batch/PictureNames.h"

#include <QUrl>

namespace {

// Covers the stem, a "-2" suffix and the extension together: with ".jpg" the stem may take 196
// bytes, and 194 once "-2" is added.
constexpr qsizetype kMostNameBytes = 200;

qsizetype utf8Bytes(const QString& text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that takes at most `bytes` bytes of UTF-8, never cutting a character in two.
QString leftBytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A character outside the basic plane is two UTF-16 units but four bytes of UTF-8, so both
        // units are measured and taken as one.
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = utf8Bytes(text.mid(end, units));
        if (used + size > bytes)
            break;
        used += size;
        end += units;
    }
    return text.left(end);
}

// Besides the control ranges this catches invisible format characters, such as the marks that
// reverse the direction of text.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.category() == QChar::Other_Format;
}

} // namespace

std::optional<PictureNameTemplate> PictureNameTemplate::parse(const QString& text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<PictureNameTemplate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("--name needs a template, e.g. {n}"));

    PictureNameTemplate result;
    QString literal;
    // Gathers neighbouring literal characters into one piece and adds none when there are none, so
    // "{n}{w}" gives exactly two pieces.
    const auto flush = [&result, &literal] {
        if (!literal.isEmpty())
            result.m_pieces.append(Piece{Field::Text, literal, 0});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A field's own closing brace never gets here, since the loop jumps past it; this one
        // stands in literal text.
        if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('}')) {
                literal += c;
                ++i;
                continue;
            }
            return fail(QStringLiteral("--name: a \"}\" without its \"{\"; write \"}}\" for the brace itself"));
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        // Tested before a field is looked for, so "{{n}}" becomes the literal text "{n}" and not a
        // number.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('{')) {
            literal += c;
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0)
            return fail(QStringLiteral("--name: a \"{\" without its \"}\"; write \"{{\" for the brace itself"));
        const QString name = text.mid(i + 1, close - i - 1);
        Piece piece;
        if (name == QLatin1String("n")) {
            piece.field = Field::Number;
        } else if (name.startsWith(QLatin1String("n:"))) {
            bool ok = false;
            piece.field = Field::Number;
            piece.width = name.mid(2).toInt(&ok);
            // toInt() would also accept a sign or a blank before the number, hence the digit test.
            // "{n:03}" gives width 3, while "{n:0}", "{n:+3}" and "{n:}" are refused.
            if (!ok || name.size() < 3 || !name.at(2).isDigit() || piece.width < 1 || piece.width > 9)
                return fail(QStringLiteral("--name: {%1} is no number field; {n:03} pads to three digits").arg(name));
        } else if (name == QLatin1String("stem")) {
            piece.field = Field::Stem;
        } else if (name == QLatin1String("host")) {
            piece.field = Field::Host;
        } else if (name == QLatin1String("sha8")) {
            piece.field = Field::Sha8;
            result.m_usesHash = true;
        } else if (name == QLatin1String("w")) {
            piece.field = Field::Width;
            result.m_usesPixels = true;
        } else if (name == QLatin1String("h")) {
            piece.field = Field::Height;
            result.m_usesPixels = true;
        } else {
            return fail(QStringLiteral("--name: unknown field {%1}; the fields are {n}, {n:03}, {stem}, {host}, "
                                       "{sha8}, {w} and {h}")
                            .arg(name));
        }
        // The text before the field must be stored first to keep the pieces in template order.
        flush();
        result.m_pieces.append(piece);
        i = close;
    }
    flush();
    return result;
}

// Unknown facts add nothing, so a template such as "{w}" can give an empty name; claim() then uses
// its fallback.
QString PictureNameTemplate::expand(const PictureNameFields& fields) const
{
    QString name;
    for (const Piece& piece : m_pieces) {
        switch (piece.field) {
        case Field::Text:
            name += piece.text;
            break;
        case Field::Number:
            // The width is a minimum: with {n:03}, 7 becomes "007" and 1234 stays "1234". A plain
            // {n} has width 0 and gets no padding.
            name += QString::number(fields.number).rightJustified(piece.width, QLatin1Char('0'));
            break;
        case Field::Stem:
            name += AddressStem(fields.address);
            break;
        case Field::Host:
            name += QUrl(fields.address).host();
            break;
        case Field::Sha8:
            name += fields.sha256.left(8);
            break;
        case Field::Width:
            if (fields.size.isValid())
                name += QString::number(fields.size.width());
            break;
        case Field::Height:
            if (fields.size.isValid())
                name += QString::number(fields.size.height());
            break;
        }
    }
    return name;
}

// Builds one expression from the pieces, for example "{n:03}_{w}" matches "007_640", "007_" when
// the width was unknown, and "007_640-2" for a repeated name.
QRegularExpression PictureNameTemplate::stemPattern() const
{
    QString pattern;
    bool alwaysSomething = false; // the name is never empty, so it never falls back to the number
    for (const Piece& piece : m_pieces) {
        switch (piece.field) {
        case Field::Text: {
            QString text = piece.text;
            for (QChar& c : text) {
                if (c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c))
                    c = QLatin1Char('_');
            }
            pattern += QRegularExpression::escape(text);
            alwaysSomething = alwaysSomething || !text.trimmed().isEmpty();
            break;
        }
        case Field::Number:
            // Mirrors expand(): padded numbers may be longer than their width, and unpadded ones
            // start with 1 to 9 because rows count from 1.
            pattern += piece.width > 0 ? QStringLiteral("\\d{%1,}").arg(piece.width) : QStringLiteral("[1-9]\\d*");
            alwaysSomething = true;
            break;
        case Field::Stem:
        case Field::Host:
            pattern += QStringLiteral(".*");
            break;
        case Field::Sha8:
            pattern += QStringLiteral("[0-9a-f]{0,8}");
            break;
        case Field::Width:
        case Field::Height:
            pattern += QStringLiteral("\\d*");
            break;
        }
    }
    QString whole = QStringLiteral("(?:%1)(?:-\\d+)?").arg(pattern);
    // A template like "{stem}" can expand to nothing, and the picture is then named by its bare
    // number, which has to match as well.
    if (!alwaysSomething)
        whole += QStringLiteral("|[1-9]\\d*");
    // Anchoring wraps the whole alternation, so the bare number also has to match from start to
    // end.
    return QRegularExpression(QRegularExpression::anchoredPattern(whole),
                              QRegularExpression::DotMatchesEverythingOption);
}

QString AddressStem(const QString& address)
{
    const QUrl url(address);
    // A data: address has no file name, only its content.
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    const QString fileName = url.fileName(QUrl::FullyDecoded);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "a.tar.gz" gives "a.tar". A dot in first place is no
    // extension, so ".jpg" stays whole.
    return dot > 0 ? fileName.left(dot) : fileName;
}

// The order of steps matters. "../a/b." becomes ".._a_b.", then "._a_b.", and ends as "_a_b" once
// the outer dots are gone.
QString SafeFileStem(const QString& stem, const QString& extension)
{
    QString safe;
    safe.reserve(stem.size());
    for (const QChar c : stem) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c))
            safe += QLatin1Char('_');
        else
            safe += c;
    }
    // One pass may leave new pairs: "...." becomes ".." and only then ".".
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("."));
    // A leading dot hides the file (and the save's own half-written files start with one); a trailing dot or blank
    // would meet the extension's dot or vanish on other systems.
    while (!safe.isEmpty() && (safe.front() == QLatin1Char('.') || safe.front().isSpace()))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == QLatin1Char('.') || safe.back().isSpace()))
        safe.chop(1);
    safe = leftBytes(safe, kMostNameBytes - utf8Bytes(extension));
    // Shortening can expose a dot or blank that was inside the name before, so the end is trimmed
    // again.
    while (!safe.isEmpty() && (safe.back() == QLatin1Char('.') || safe.back().isSpace()))
        safe.chop(1);
    return safe;
}

// Tries the base name, then "-2", "-3" and so on. Whole names are compared for given files, so
// "a.jpg" and "a.png" can coexist, while a reserved stem blocks "a" with either extension. The
// returned stem keeps its case; only the comparison folds it.
QString UniqueFileNames::claim(const QString& stem, const QString& extension, const QString& fallback)
{
    const QString base = stem.isEmpty() ? fallback : stem;
    QString name = base;
    for (int copy = 2;
         m_taken.contains(QString(name + extension).toCaseFolded()) || m_reservedStems.contains(name.toCaseFolded());
         ++copy) {
        const QString suffix = QStringLiteral("-%1").arg(copy);
        // Shortens the base afresh for each suffix, so that the number survives at the end and a
        // long name stays within the limit.
        name = leftBytes(base, kMostNameBytes - utf8Bytes(extension) - utf8Bytes(suffix)) + suffix;
    }
    m_taken.insert(QString(name + extension).toCaseFolded());
    return name;
}
