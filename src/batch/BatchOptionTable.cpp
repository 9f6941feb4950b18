/*
 * Turns the text of each batch option into a checked field of BatchOptions, and holds the table
 * that ties option names, help texts and readers together. A reader gets the option's value, the
 * current directory and the options being filled. It returns an empty string when it accepts the
 * value, otherwise the message for the user, so a refusal travels as text and not as an exception.
 * Paths are resolved against the directory passed in, not the process's own. The options and their
 * rules are the only state the readers share, so options that touch different fields can be read
 * in any order.
 */
#include "batch/BatchOptionTable.h"

#include "batch/BatchOptions.h"
#include "batch/PictureNames.h"
#include "common/AppError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Counted in bytes, the limit is 2^30 times 2^20, or 2^50, which leaves ample room below the 2^63
// where a qint64 ends.
constexpr qint64 kMostMegabytes = qint64(1) << 30; // far beyond any disk, small enough to count in bytes
// Taken from PictureRules, so that the range checked here and the number quoted in the message
// follow the rules' own limit.
constexpr int kMostConnections = PictureRules::kMostConnections;
constexpr int kMostRetries = PictureRules::kMostRetries;
// One day, 86400 seconds; the message of --load-timeout prints that number.
constexpr int kMostLoadSeconds = 24 * 3600;

// A whole number from `least` to `most`, or nullopt.
std::optional<qint64> wholeNumber(const QString& text, qint64 least, qint64 most)
{
    // Text that is not a number from end to end, such as "5x" or "1.5", clears `ok`, and so does a
    // number too large for 64 bits.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // `ok` has to be part of the test: a failed conversion yields 0, which would pass as a real
    // value wherever `least` is 0, as for --retries. Both bounds are themselves allowed.
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

QString readMinimum(const QString& value, const QString&, BatchOptions& options)
{
    try {
        options.minimum = SizeMinimum::fromText(value);
    } catch (const AppError&) {
        return QStringLiteral("--min-kb takes a whole number of KB, got \"%1\"").arg(value);
    }
    return {};
}

// The thumbnail height sizes the window's gallery page, which a batch run does not write.
QString refuseThumbnailHeight(const QString& value, const QString&, BatchOptions&)
{
    const QString why = QStringLiteral("a batch run writes no gallery, so leave it out");
    // Both paths refuse. The number is checked first only to choose the message: "abc" is told
    // that it is no number and that the option does not belong here, while "200" gets the second
    // reason alone.
    if (!wholeNumber(value, 0, std::numeric_limits<int>::max()))
        return QStringLiteral("--thumb-height takes a whole number of pixels, got \"%1\", and %2").arg(value, why);
    return QStringLiteral("--thumb-height sizes the thumbnails of the window's gallery: %1").arg(why);
}

// Stores an absolute path with its "." and ".." parts resolved: "../pics" given in /home/u/work
// becomes /home/u/pics. A value that is already absolute ignores the current directory. The folder
// is neither looked for nor created at this point.
QString readOut(const QString& value, const QString& currentDirectory, BatchOptions& options)
{
    if (value.isEmpty())
        return QStringLiteral("--out needs a folder");
    options.outputFolder = QDir::cleanPath(QDir(currentDirectory).absoluteFilePath(value));
    return {};
}

QString readConnections(const QString& value, const QString&, BatchOptions& options)
{
    // Starts at 1, since 1 already means one picture after another; 0 would allow no download at
    // all.
    const std::optional<qint64> connections = wholeNumber(value, 1, kMostConnections);
    if (!connections) {
        return QStringLiteral("--connections takes a whole number from 1 to %1, got \"%2\"")
            .arg(kMostConnections)
            .arg(value);
    }
    // The cast loses nothing, because wholeNumber has already held the value to a limit that is an
    // int.
    options.rules.connections = int(*connections);
    return {};
}

QString readMaxMegabytes(const QString& value, const QString&, BatchOptions& options)
{
    const std::optional<qint64> megabytes = wholeNumber(value, 1, kMostMegabytes);
    if (!megabytes)
        return QStringLiteral("--max-mb takes a whole number of at least 1, got \"%1\"").arg(value);
    options.maxMegabytes = *megabytes;
    return {};
}

QString readRetries(const QString& value, const QString&, BatchOptions& options)
{
    // Unlike --connections this accepts 0, which means that a failed picture is not tried again.
    const std::optional<qint64> retries = wholeNumber(value, 0, kMostRetries);
    if (!retries)
        return QStringLiteral("--retries takes a whole number from 0 to %1, got \"%2\"").arg(kMostRetries).arg(value);
    options.rules.retries = int(*retries);
    return {};
}

QString readLoadTimeout(const QString& value, const QString&, BatchOptions& options)
{
    // At least one second: 0 is refused and does not stand for waiting without limit.
    const std::optional<qint64> seconds = wholeNumber(value, 1, kMostLoadSeconds);
    if (!seconds)
        return QStringLiteral("--load-timeout takes a whole number of seconds from 1 to %1, got \"%2\"")
            .arg(kMostLoadSeconds)
            .arg(value);
    options.loadTimeoutSeconds = int(*seconds);
    return {};
}

// --min-width and --min-height.
auto pixelsInto(int PictureRules::*field, const QString& name)
{
    // The member pointer and the name are captured by value because the table keeps this reader
    // long after pixelsInto has returned; a captured reference would dangle.
    return [field, name](const QString& value, const QString&, BatchOptions& options) -> QString {
        // The upper bound is the largest int, so the cast below is exact: 3000000000 is refused
        // here, where a bare cast could have made it negative. 0 is accepted.
        const std::optional<qint64> pixels = wholeNumber(value, 0, std::numeric_limits<int>::max());
        if (!pixels)
            return QStringLiteral("--%1 takes a whole number of pixels, got \"%2\"").arg(name, value);
        options.rules.*field = int(*pixels);
        return {};
    };
}

// Makes the reader of an option that takes no value. It can only set its field to true, so giving
// the switch twice changes nothing, and a field meant for it has to start as false to have any
// effect.
auto switchOn(bool BatchOptions::*field)
{
    // The return type is spelled out because `return {}` gives the compiler nothing to deduce it
    // from.
    return [field](const QString&, const QString&, BatchOptions& options) -> QString {
        options.*field = true;
        return {};
    };
}

// The counterpart of switchOn for fields inside options.rules; a pointer to a member of
// PictureRules cannot be applied to BatchOptions itself, hence a second function.
auto ruleOn(bool PictureRules::*field)
{
    return [field](const QString&, const QString&, BatchOptions& options) -> QString {
        options.rules.*field = true;
        return {};
    };
}

// Each --type adds its types to the list.
QString readTypes(const QString& value, const QString&, BatchOptions& options)
{
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // all_of is true for an empty list, so this one test refuses an empty value and "," (no parts
    // left after the split) as well as " , " (only blank parts).
    if (std::all_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part.trimmed().isEmpty(); }))
        return QStringLiteral("--type needs at least one picture type, e.g. jpg,png; got \"%1\"").arg(value);
    for (const QString& part : parts) {
        // An empty name from PictureTypeName means that the type is unknown. The reader stops at
        // the first such part, so for "jpg,foo" the message names foo, and jpg has already joined
        // the list by then.
        const QString type = PictureTypeName(part);
        if (type.isEmpty()) {
            return QStringLiteral("--type: unknown picture type \"%1\"; the types are "
                                  "jpg, png, gif, webp, avif, bmp, svg, ico and tif")
                .arg(part.trimmed());
        }
        // Compares the name PictureTypeName returned, not the text as typed, and so keeps the list
        // free of duplicates, both within one value and across several --type options.
        if (!options.rules.types.contains(type))
            options.rules.types.append(type);
    }
    return {};
}

QString readNameTemplate(const QString& value, const QString&, BatchOptions& options)
{
    QString error;
    // Parsed only to find errors while the command line is read; the result is dropped and the
    // text itself is stored. BatchJob holds a PictureNameTemplate of its own, made by prepare().
    if (!PictureNameTemplate::parse(value, &error))
        return error;
    options.nameTemplate = value;
    return {};
}

QString readSrcset(const QString& value, const QString&, BatchOptions& options)
{
    // The two words are matched exactly, so "Shown" is refused. Each sets a flag of its own, and
    // without the option neither is set here: a third state, in which a picture is measured by its
    // src.
    if (value == QLatin1String("shown")) {
        options.rules.shownCandidates = true;
        return {};
    }
    if (value != QLatin1String("largest"))
        return QStringLiteral("--srcset takes \"largest\" or \"shown\", got \"%1\"").arg(value);
    options.rules.largestCandidates = true;
    return {};
}

QString readFrom(const QString& value, const QString& currentDirectory, BatchOptions& options)
{
    if (value.isEmpty())
        return QStringLiteral("--from needs a file of page addresses, or - for standard input");
    // "-" has to stay as it is: resolved like a path it would become a file named "-" in the
    // current directory and could no longer be told from standard input. A real file of that name
    // can still be given as "./-".
    options.fromFile = value == QLatin1String("-") ? value : QDir(currentDirectory).absoluteFilePath(value);
    return {};
}

auto patternInto(QRegularExpression AddressPatterns::*field, const QString& option)
{
    // Hands ReadAddressPattern the very field to fill, match or exclude, and passes its answer on
    // as the reader's own. The option's name goes along by value, for the same lifetime reason as
    // in pixelsInto.
    return [field, option](const QString& value, const QString&, BatchOptions& options) {
        return ReadAddressPattern(option, value, options.rules.addresses.*field);
    };
}

QString readArchive(const QString& value, const QString& currentDirectory, BatchOptions& options)
{
    if (value.isEmpty())
        return QStringLiteral("--archive needs a file that records the saved pictures");
    // Only the path is settled here. The archive is opened later by BatchJob::prepare, which
    // throws AppError when that fails, so a bad path is not reported by this reader.
    options.archiveFile = QDir(currentDirectory).absoluteFilePath(value);
    return {};
}

QString readCookies(const QString& value, const QString& currentDirectory, BatchOptions& options)
{
    if (value.isEmpty())
        return QStringLiteral("--cookies needs a cookies.txt file");
    const QString path = QDir(currentDirectory).absoluteFilePath(value);
    // The file is read at once, while the options are being parsed, so a missing or malformed
    // cookie file is reported as an error of the command line before a page is loaded.
    CookieFileText read = ReadCookieFile(path);
    if (!read.error.isEmpty())
        return QStringLiteral("--cookies: %1").arg(read.error);
    // Path and cookies are stored together and only after the error check, so a refused file
    // leaves neither behind.
    options.cookieFile = path;
    options.cookies = std::move(read.cookies);
    return {};
}

// A header name as HTTP allows it: letters, digits and !#$%&'*+-.^_`|~.
bool isHeaderName(const QString& name)
{
    static const QString others = QStringLiteral("!#$%&'*+-.^_`|~");
    // The test for an empty name is needed because all_of accepts an empty text.
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        // The ASCII bound matters because isLetterOrNumber also accepts letters such as é, which a
        // header name may not hold. "X-Id" passes; "X Id" fails on its space.
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || others.contains(c));
    });
}

bool holdsLineBreak(const QString& text)
{
    // The null character counts as a line break here, so the callers refuse it with the same
    // message.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull(); });
}

// A control character other than the tab, which a header value may hold: sent raw, ESC and its kin reach whatever
// logs or shows the request.
bool holdsControlCharacter(const QString& text)
{
    // The category covers CR, LF, DEL and the range U+0080 to U+009F besides ESC. readHeader asks
    // holdsLineBreak first so that a line break gets its more exact message.
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control && c != QLatin1Char('\t'); });
}

QString readHeader(const QString& value, const QString&, BatchOptions& options)
{
    // Only the first colon separates, so a value may hold more of them: "X-Time: 10:30" gives the
    // name X-Time and the text 10:30. Without a colon the index is -1 and both parts come out as
    // the whole text, which is why the test below checks the index too.
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString name = value.left(colon).trimmed();
    const QString text = value.mid(colon + 1).trimmed();
    // A value may be a password: messages name the header alone.
    if (colon < 0 || !isHeaderName(name) || text.isEmpty()) {
        return QStringLiteral("--header takes \"Name: value\": a name of letters, digits and -, a colon and a "
                              "value");
    }
    // Tests the value as given, not the trimmed text: trimming drops a line break at either end,
    // and "X-A: 1" followed by one would otherwise be accepted without a word.
    if (holdsLineBreak(value))
        return QStringLiteral("--header %1: a header may not hold a line break").arg(name);
    if (holdsControlCharacter(value))
        return QStringLiteral("--header %1: a header may not hold a control character").arg(name);
    // The run sends these itself, each by its own rule.
    static const QList<std::pair<QString, QString>> own{
        {QStringLiteral("cookie"), QStringLiteral("give the cookies with --cookies")},
        {QStringLiteral("user-agent"), QStringLiteral("give it with --user-agent")},
        {QStringLiteral("referer"), QStringLiteral("the Referer follows the page's referrer policy")},
        {QStringLiteral("host"), QStringLiteral("the host is the address's")},
    };
    for (const auto& [ownName, why] : own) {
        // Header names do not depend on case, so "Cookie" and "COOKIE" are both caught by the
        // lower-case entry. The message repeats the user's spelling.
        if (name.compare(ownName, Qt::CaseInsensitive) == 0)
            return QStringLiteral("--header cannot set %1: %2").arg(name, why);
    }
    // Latin-1 loses nothing, since isHeaderName admitted ASCII alone; the value may hold other
    // characters and goes out as UTF-8. Appending keeps the order given, and a name given twice
    // stays in the list twice.
    options.headers.append(RequestHeader{name.toLatin1(), text.toUtf8()});
    return {};
}

QString readUserAgent(const QString& value, const QString&, BatchOptions& options)
{
    // Checked before trimming, so a line break at the end is refused too, not silently removed. A
    // value of blanks counts as no text.
    if (value.trimmed().isEmpty() || holdsLineBreak(value))
        return QStringLiteral("--user-agent needs a text on one line");
    options.userAgent = value.trimmed();
    return {};
}

QString readLinks(const QString& value, const QString&, BatchOptions& options)
{
    // An empty value is the bare --links, a valid form and not a missing argument as in readOut or
    // readFrom. The mode is a single field, so of two --links options the one read last decides.
    if (value.isEmpty()) {
        options.rules.links = LinkedPictures::Add;
        return {};
    }
    if (value != QLatin1String("only"))
        return QStringLiteral("--links takes \"only\" or nothing, got \"%1\"").arg(value);
    options.rules.links = LinkedPictures::Only;
    return {};
}

// Wraps a single name in the list that a row expects; --help is the one row with two names and
// builds its list itself.
QStringList names(const char* name)
{
    return {QString::fromLatin1(name)};
}

} // namespace

QString BatchHelpBlockTitle(BatchHelpBlock block)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // block that lacks a title. None and Program leave the switch and get an empty title.
    switch (block) {
    case BatchHelpBlock::Run:
        return QStringLiteral("Options of --batch");
    case BatchHelpBlock::Pictures:
        return QStringLiteral("Choosing, naming and finding pictures");
    case BatchHelpBlock::None:
    case BatchHelpBlock::Program:
        break;
    }
    return {};
}

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference.
const QList<BatchExitCode>& BatchExitCodes()
{
    // The last three follow the shell's convention of 128 plus the signal's number: SIGINT is 2
    // and gives 130, SIGTERM 15 gives 143, SIGHUP 1 gives 129. Code 2 is also what RunCommandLine
    // returns for an invalid command line. These texts only describe the codes; changing a number
    // here does not change what the program returns.
    static const QList<BatchExitCode> codes{
        {0, QStringLiteral("every kept picture saved (or nothing to save)")},
        {1, QStringLiteral("some kept pictures were not saved, or some pictures could not be downloaded to be "
                           "measured: each is named with its reason (its status in the --json manifest); an element "
                           "without an address (an <img> without src) is listed as skipped and changes no exit "
                           "code")},
        {2, QStringLiteral("bad arguments, a page that could not be loaded, or a question that needs a person")},
        {130, QStringLiteral("stopped by Ctrl+C (SIGINT)")},
        {143, QStringLiteral("stopped by SIGTERM")},
        {129, QStringLiteral("stopped by SIGHUP")},
    };
    return codes;
}

// The one list of option names, placeholders, help texts and readers. Rows for batch, help and
// version have no reader, so a caller must test for null before calling one. The readers made by
// switchOn, ruleOn, pixelsInto and patternInto carry captured state, so the row's reader type
// cannot be a plain function pointer.
const QList<BatchOptionRow>& BatchOptionTable()
{
    using Block = BatchHelpBlock;
    // Columns are filled by position, so a new member in the middle of BatchOptionRow would shift
    // every row. --header and --type, whose readers append to a list, set the first flag after the
    // value list. The defaults and the limit of 60 s in the help are plain text, not taken from
    // the fields or constants: whoever changes a default must change its sentence too. Line breaks
    // inside the longer texts are set by hand.
    static const QList<BatchOptionRow> rows{
        {names("batch"), {}, Block::None, {}, nullptr},
        {names("min-kb"), QStringLiteral("N"), Block::Run,
         QStringLiteral("keep the pictures larger than N KB (default 50)"), readMinimum},
        {names("out"), QStringLiteral("DIR"), Block::Run,
         QStringLiteral("save into DIR/QxImg<date> (default: the current directory)"), readOut},
        {names("scroll"),
         {},
         Block::Run,
         QStringLiteral("scroll the page to its bottom first, so that pictures it adds on scroll are found"),
         switchOn(&BatchOptions::scroll)},
        {names("thumb-height"), QStringLiteral("N"), Block::None, {}, refuseThumbnailHeight, {}, false, true},
        {names("overwrite"),
         {},
         Block::Run,
         QStringLiteral("replace the numbered pictures of an earlier save into the same folder"),
         switchOn(&BatchOptions::overwrite)},
        {names("json"),
         {},
         Block::Run,
         QStringLiteral("print the summary as one JSON object, with every picture of the page"),
         switchOn(&BatchOptions::json)},
        {names("connections"), QStringLiteral("N"), Block::Run,
         QStringLiteral("download up to N pictures at a time from one host (default 6; 1: one after another)"),
         readConnections},
        {names("max-mb"), QStringLiteral("N"), Block::Run,
         QStringLiteral("a picture larger than N MiB fails instead of filling the disk (default 1024)"),
         readMaxMegabytes},
        {names("retries"), QStringLiteral("N"), Block::Run,
         QStringLiteral("try a picture again up to N times when the server or the connection fails for a\n"
                        "moment (HTTP 408, 429, 500, 502, 503, 504, a broken or stalled connection), waiting\n"
                        "longer each time or as long as the server asks, up to 60 s (default 3; 0: never)"),
         readRetries},
        {names("load-timeout"), QStringLiteral("S"), Block::Run,
         QStringLiteral("extract what the page holds once it has loaded for S seconds (default 60)"), readLoadTimeout},
        {names("load-pictures"),
         {},
         Block::Run,
         QStringLiteral("let the browser engine download and show the page's pictures while it loads, as\n"
                        "the window does, and wait for them. Without it the page loads without them and\n"
                        "the run downloads each picture once; this is not detected: give it for pages\n"
                        "whose scripts add pictures only once others have been shown"),
         switchOn(&BatchOptions::loadPictures)},
        {names("cookies"), QStringLiteral("FILE"), Block::Run,
         QStringLiteral("log in with the cookies of FILE, a cookies.txt as browsers export it: the\n"
                        "engine holds them before the page loads, and the picture downloads carry them\n"
                        "as the engine's own cookies; the file is only read"),
         readCookies},
        {names("header"),
         QStringLiteral("\"NAME: VALUE\""),
         Block::Run,
         QStringLiteral("send this header with the run's requests to the page's own site (by the public\n"
                        "suffix list): the page's, its frames' and scripts' there, and the picture\n"
                        "downloads from there; a redirect that would carry it to another site is\n"
                        "refused; may be given again for more headers"),
         readHeader,
         {},
         true},
        {names("header-everywhere"),
         {},
         Block::Run,
         QStringLiteral("send the --header headers to every host, other sites' too"),
         switchOn(&BatchOptions::headersEverywhere)},
        {names("user-agent"), QStringLiteral("TEXT"), Block::Run,
         QStringLiteral("the User-Agent of the page's requests and of the picture downloads"), readUserAgent},

        {names("min-width"), QStringLiteral("N"), Block::Pictures,
         QStringLiteral("keep pictures at least N pixels wide (a picture whose size is unknown is kept)"),
         pixelsInto(&PictureRules::minWidth, QStringLiteral("min-width"))},
        {names("min-height"), QStringLiteral("N"), Block::Pictures,
         QStringLiteral("keep pictures at least N pixels high"),
         pixelsInto(&PictureRules::minHeight, QStringLiteral("min-height"))},
        {names("type"),
         QStringLiteral("LIST"),
         Block::Pictures,
         QStringLiteral("keep these types, by content: jpg,png,gif,webp,avif,bmp,svg,ico,tif;\n"
                        "given again, it adds to the list"),
         readTypes,
         {},
         true},
        {names("unique"),
         {},
         Block::Pictures,
         QStringLiteral("keep the first of pictures with identical bytes"),
         ruleOn(&PictureRules::unique)},
        {names("name"), QStringLiteral("TEMPLATE"), Block::Pictures,
         QStringLiteral("name the files: {n} {n:03} {stem} {host} {sha8} {w} {h} (default {n});\n"
                        "the extension comes from the content"),
         readNameTemplate},
        {names("srcset"), QStringLiteral("largest|shown"), Block::Pictures,
         QStringLiteral("measure the largest candidate of responsive pictures instead of their src, or\n"
                        "the one the browser shows at a 1366-pixel-wide window (<source> media and type too)"),
         readSrcset},
        {names("backgrounds"),
         {},
         Block::Pictures,
         QStringLiteral("add the CSS background pictures of visible elements"),
         ruleOn(&PictureRules::backgrounds)},
        {names("lazy"),
         {},
         Block::Pictures,
         QStringLiteral("measure the address a lazy-loading script would show instead of a placeholder:\n"
                        "data-src, data-original, data-lazy-src, data-url, data-srcset, or an <img> in a\n"
                        "<noscript> beside the picture"),
         ruleOn(&PictureRules::lazy)},
        {names("links"), QStringLiteral("[only]"), Block::Pictures,
         QStringLiteral("add the pictures the page's links point to, after its own (only: just those);\n"
                        "a link whose first bytes show no picture is left out, its transfer stopped"),
         readLinks, QStringList{QStringLiteral("only")}},
        {names("follow-pages"),
         {},
         Block::Pictures,
         QStringLiteral("with --links: a link to a page of the page's own site (a photo page) stands for\n"
                        "that page's main picture, its largest <img>; two pages load at a time"),
         ruleOn(&PictureRules::followPages)},
        {names("frames"),
         {},
         Block::Pictures,
         QStringLiteral("add the pictures of every frame of the page, of other sites too, after the page's\n"
                        "own, frame by frame in document order; their downloads name their frame as Referer"),
         ruleOn(&PictureRules::frames)},
        {names("match"), QStringLiteral("REGEX"), Block::Pictures,
         QStringLiteral("measure only the pictures whose address contains a match of REGEX;\n"
                        "the others are left out before any download, as if the page lacked them"),
         patternInto(&AddressPatterns::match, QStringLiteral("match"))},
        {names("exclude"), QStringLiteral("REGEX"), Block::Pictures,
         QStringLiteral("leave out the pictures whose address contains a match of REGEX"),
         patternInto(&AddressPatterns::exclude, QStringLiteral("exclude"))},
        {names("archive"), QStringLiteral("FILE"), Block::Pictures,
         QStringLiteral("skip the pictures FILE records (by address, not downloaded; or by bytes), and\n"
                        "record each picture this run saves: one JSON line each, appended under a lock,\n"
                        "so several runs may share the file"),
         readArchive},
        {names("continue"),
         {},
         Block::Pictures,
         QStringLiteral("save into an existing picture folder after its highest number, leaving its\n"
                        "pictures as they are"),
         switchOn(&BatchOptions::continueSave)},
        {names("from"), QStringLiteral("FILE"), Block::Pictures,
         QStringLiteral("run the pages listed in FILE (one address a line, - for standard input), each\n"
                        "into its own folder below --out; --json prints one line per page"),
         readFrom},

        {QStringList{QStringLiteral("help"), QStringLiteral("h")},
         {},
         Block::Program,
         QStringLiteral("show this text"),
         nullptr},
        {names("version"), {}, Block::Program, QStringLiteral("show the version"), nullptr},
    };
    return rows;
}
