/*
 * Converts the extraction rules to and from text values under one settings prefix. Reading starts
 * from default-constructed rules and passes each stored text through a small parser, which yields
 * the default, or an empty pattern for the two expressions, when the text is missing or not
 * accepted, so one bad entry never spoils the others. Writing uses the same keys and spellings, so
 * the two functions must change together.
 */
#include "window/ExtractionSettings.h"

#include <QSettings>

#include <optional>

namespace {

QString key(const char* name)
{
    return QStringLiteral("extraction/") + QLatin1String(name);
}

// Trimming and lowering come first, so " TRUE " counts as true, while "yes" or a missing key gives
// the fallback.
bool readSwitch(const QSettings& settings, const char* name, bool fallback)
{
    const QString text = settings.value(key(name)).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

// Parsed as 64 bits so that 3000000000 is read whole and then fails the range check instead of
// overflowing an int. A number out of range gives the fallback and is not clamped: with least 0,
// "-1" does not become 0.
int readNumber(const QSettings& settings, const char* name, int least, int most, int fallback)
{
    bool ok = false;
    const qint64 value = settings.value(key(name)).toString().trimmed().toLongLong(&ok);
    return ok && value >= least && value <= most ? int(value) : fallback;
}

// A pattern that does not compile is replaced by an empty one, so callers get a valid expression
// in either case.
QRegularExpression readPattern(const QSettings& settings, const char* name)
{
    const QRegularExpression pattern(settings.value(key(name)).toString());
    return pattern.isValid() ? pattern : QRegularExpression();
}

QString linksText(LinkedPictures links)
{
    switch (links) {
    case LinkedPictures::Add:
        return QStringLiteral("on");
    case LinkedPictures::Only:
        return QStringLiteral("only");
    case LinkedPictures::None:
        break;
    }
    return QStringLiteral("off");
}

// Unlike the switches, this comparison is case-sensitive: "On" gives nullopt, which the reader
// turns into the default.
std::optional<LinkedPictures> linksOf(const QString& text)
{
    if (text == QLatin1String("off"))
        return LinkedPictures::None;
    if (text == QLatin1String("on"))
        return LinkedPictures::Add;
    if (text == QLatin1String("only"))
        return LinkedPictures::Only;
    return std::nullopt;
}

} // namespace

PictureRules ReadExtractionRules(const QSettings& settings)
{
    const PictureRules defaults;
    PictureRules rules;
    rules.lazy = readSwitch(settings, "lazy", defaults.lazy);
    rules.links = linksOf(settings.value(key("links")).toString().trimmed()).value_or(defaults.links);
    rules.followPages = readSwitch(settings, "followPages", defaults.followPages);
    rules.frames = readSwitch(settings, "frames", defaults.frames);
    const QString srcset = settings.value(key("srcset")).toString().trimmed();
    // At most one of the two flags comes out true; "src", a missing key and any other text leave
    // both false.
    rules.largestCandidates = srcset == QLatin1String("largest");
    rules.shownCandidates = srcset == QLatin1String("shown");
    rules.backgrounds = readSwitch(settings, "backgrounds", defaults.backgrounds);
    rules.minWidth = readNumber(settings, "minWidth", 0, std::numeric_limits<int>::max(), defaults.minWidth);
    rules.minHeight = readNumber(settings, "minHeight", 0, std::numeric_limits<int>::max(), defaults.minHeight);
    // QSettings hands back an unquoted comma-separated INI value as a string list, but a quoted or
    // single one as a string, so both forms are accepted.
    const QVariant types = settings.value(key("types"));
    const QStringList typeTexts =
        types.typeId() == QMetaType::QStringList ? types.toStringList() : types.toString().split(QLatin1Char(','));
    for (const QString& text : typeTexts) {
        // Entries without a type name are dropped, and a repeated type keeps its first place in
        // the list.
        const QString type = PictureTypeName(text);
        if (!type.isEmpty() && !rules.types.contains(type))
            rules.types.append(type);
    }
    rules.unique = readSwitch(settings, "unique", defaults.unique);
    rules.addresses.match = readPattern(settings, "match");
    rules.addresses.exclude = readPattern(settings, "exclude");
    rules.retries = readNumber(settings, "retries", 0, PictureRules::kMostRetries, defaults.retries);
    rules.connections = readNumber(settings, "connections", 1, PictureRules::kMostConnections, defaults.connections);
    return rules;
}

void WriteExtractionRules(QSettings& settings, const PictureRules& rules)
{
    const auto boolText = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    settings.setValue(key("lazy"), boolText(rules.lazy));
    settings.setValue(key("links"), linksText(rules.links));
    settings.setValue(key("followPages"), boolText(rules.followPages));
    settings.setValue(key("frames"), boolText(rules.frames));
    // Largest wins if both flags are set, so such rules read back with only that one.
    settings.setValue(key("srcset"), rules.largestCandidates ? QStringLiteral("largest")
                                     : rules.shownCandidates ? QStringLiteral("shown")
                                                             : QStringLiteral("src"));
    settings.setValue(key("backgrounds"), boolText(rules.backgrounds));
    settings.setValue(key("minWidth"), rules.minWidth);
    settings.setValue(key("minHeight"), rules.minHeight);
    settings.setValue(key("types"), rules.types.join(QLatin1Char(',')));
    settings.setValue(key("unique"), boolText(rules.unique));
    // Only the pattern's text is stored; options set on the expression itself do not come back.
    settings.setValue(key("match"), rules.addresses.match.pattern());
    settings.setValue(key("exclude"), rules.addresses.exclude.pattern());
    settings.setValue(key("retries"), rules.retries);
    settings.setValue(key("connections"), rules.connections);
}
