/*
 * Turns the command line into checked batch options, and holds the usage text and the reading of
 * address lists that go with them. A quick scan first tells whether the arguments ask for batch
 * mode at all; the full parse then checks them in a fixed order and returns at the first problem.
 * Problems are not thrown to the caller but come back as text in the error field, so that field
 * has to be looked at before the rest. The address check is a function of its own because
 * addresses read from a list are checked later, page by page, with the same rules.
 */
#include "app/batch/BatchOptions.h"

#include "app/batch/PictureNames.h"
#include "common/AppError.h"
#include "extract/IntegerText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include <optional>
#include <utility>

namespace {

// Option names without their dashes. A new one has to go into both the list of IsBatchCommandLine
// and the parser's list in ParseBatchOptions: missing in the first, it does not mark a batch
// command line by itself; missing in the second, the parse rejects it as unknown.
const QString kBatch = QStringLiteral("batch");
const QString kMinimum = QStringLiteral("min-kb");
const QString kOut = QStringLiteral("out");
const QString kScroll = QStringLiteral("scroll");
const QString kLoadPictures = QStringLiteral("load-pictures");
const QString kThumbnailHeight = QStringLiteral("thumb-height");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kJson = QStringLiteral("json");
const QString kConnections = QStringLiteral("connections");
const QString kMaxMegabytes = QStringLiteral("max-mb");
// The limit in bytes is at most 2^30 * 2^20 = 2^50, well inside a signed 64-bit number.
constexpr qint64 kMostMegabytes = qint64(1) << 30; // far beyond any disk, small enough to count in bytes
constexpr int kMostConnections = 64;
const QString kLoadTimeout = QStringLiteral("load-timeout");
const QString kMinWidth = QStringLiteral("min-width");
const QString kMinHeight = QStringLiteral("min-height");
const QString kType = QStringLiteral("type");
const QString kUnique = QStringLiteral("unique");
const QString kName = QStringLiteral("name");
const QString kSrcset = QStringLiteral("srcset");
const QString kBackgrounds = QStringLiteral("backgrounds");
const QString kFrom = QStringLiteral("from");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// Starts from fresh options, so whatever was parsed before the problem is dropped and the caller
// gets the defaults with the error text.
BatchOptions invalid(const QString& error)
{
    BatchOptions options;
    options.error = error;
    return options;
}

// The types --type knows, by the name the manifest gives them, with the other names people use for them.
QString typeName(const QString& text)
{
    // Blanks and case do not matter: " JPEG " becomes "jpg". An unknown name gives an empty
    // string, which the caller turns into its error message.
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (name == QLatin1String("tiff"))
        return QStringLiteral("tif");
    // The same nine types are spelled out in the --type error message and in the usage text; a
    // change here needs both of them changed as well.
    static const QStringList known{QStringLiteral("jpg"),  QStringLiteral("png"),  QStringLiteral("gif"),
                                   QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("bmp"),
                                   QStringLiteral("svg"),  QStringLiteral("ico"),  QStringLiteral("tif")};
    return known.contains(name) ? name : QString();
}

// Accepts 0 and up. A negative number, text such as "12px" and a number too large for an int all
// give no value, which keeps them apart from a real 0.
std::optional<int> pixels(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

// Any known option counts, not just --batch: a line with --out alone still goes to
// ParseBatchOptions, which can then say that --batch is needed.
bool IsBatchCommandLine(const QStringList& arguments)
{
    static const QStringList names{
        kBatch, kMinimum, kOut,         kScroll,       kThumbnailHeight, kOverwrite, kJson,
        kHelp,  kVersion, kConnections, kMaxMegabytes, kLoadTimeout,     kMinWidth,  kMinHeight,
        kType,  kUnique,  kName,        kSrcset,       kBackgrounds,     kFrom,      kLoadPictures};
    // Starts at 1 because the first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h"))
            return true;
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        // Cuts off a value joined with "=", so "--min-kb=80" is looked up as "min-kb". A long
        // option that is not in the list is passed over and does not decide anything.
        const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
        if (names.contains(name))
            return true;
    }
    return false;
}

// Relative paths are resolved against the directory passed in, not the process's own. Options that
// are not given keep the defaults of BatchOptions, apart from the output folder, which becomes
// that directory.
BatchOptions ParseBatchOptions(const QStringList& arguments, const QString& currentDirectory)
{
    QCommandLineParser parser;
    // "-abc" is no bundle of one-letter options here: every option has a long name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option with a value name, such as "N", must be followed by a value; the others are plain
    // switches. The descriptions stay empty because BatchUsage holds the help text.
    parser.addOptions({
        QCommandLineOption(kBatch),
        QCommandLineOption(kMinimum, QString(), QStringLiteral("N")),
        QCommandLineOption(kOut, QString(), QStringLiteral("DIR")),
        QCommandLineOption(kScroll),
        QCommandLineOption(kLoadPictures),
        QCommandLineOption(kThumbnailHeight, QString(), QStringLiteral("N")),
        QCommandLineOption(kOverwrite),
        QCommandLineOption(kJson),
        QCommandLineOption(kConnections, QString(), QStringLiteral("N")),
        QCommandLineOption(kMaxMegabytes, QString(), QStringLiteral("N")),
        QCommandLineOption(kLoadTimeout, QString(), QStringLiteral("SECONDS")),
        QCommandLineOption(kMinWidth, QString(), QStringLiteral("N")),
        QCommandLineOption(kMinHeight, QString(), QStringLiteral("N")),
        QCommandLineOption(kType, QString(), QStringLiteral("TYPES")),
        QCommandLineOption(kUnique),
        QCommandLineOption(kName, QString(), QStringLiteral("TEMPLATE")),
        QCommandLineOption(kSrcset, QString(), QStringLiteral("largest")),
        QCommandLineOption(kBackgrounds),
        QCommandLineOption(kFrom, QString(), QStringLiteral("FILE")),
        QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}),
        QCommandLineOption(kVersion),
    });
    // parse() reports an unknown option or a missing value through its result, where process()
    // would print the error and end the program itself.
    if (!parser.parse(arguments))
        return invalid(parser.errorText());

    BatchOptions options;
    // Help and version come before the other checks, so "--help --connections 0" shows the help
    // without complaining about the 0, and neither needs --batch.
    if (parser.isSet(kHelp)) {
        options.action = BatchOptions::Action::Help;
        return options;
    }
    if (parser.isSet(kVersion)) {
        options.action = BatchOptions::Action::Version;
        return options;
    }
    if (!parser.isSet(kBatch))
        return invalid(QStringLiteral("options of a batch run need --batch"));

    const QStringList addresses = parser.positionalArguments();
    if (parser.isSet(kFrom)) {
        options.fromFile = parser.value(kFrom);
        // Checked before the path is resolved: an empty name would turn into the current directory
        // and no longer look empty.
        if (options.fromFile.isEmpty())
            return invalid(QStringLiteral("--from needs a file of page addresses, or - for standard input"));
        // A lone "-" stands for standard input and has to stay as it is, since
        // BatchRun::pageAddresses compares against it; made absolute, it would name a file called
        // "-".
        if (options.fromFile != QLatin1String("-"))
            options.fromFile = QDir(currentDirectory).absoluteFilePath(options.fromFile);
        if (!addresses.isEmpty())
            return invalid(QStringLiteral("--from reads the addresses from its file; give no address besides"));
    } else {
        // The empty list is tested first, as first() needs an element. A blank address counts as
        // none.
        if (addresses.isEmpty() || addresses.first().trimmed().isEmpty())
            return invalid(QStringLiteral("--batch needs the address of a web page"));
        if (addresses.size() > 1)
            return invalid(QStringLiteral("--batch takes one address, got %1").arg(addresses.size()));
        // Kept as typed; the check judges the address but does not rewrite it. Addresses from a
        // --from file are not checked here: BatchRun::runPage does that, so one bad line fails its
        // own page and the others still run.
        options.url = addresses.first();
        const QString addressProblem = PageAddressProblem(options.url);
        if (!addressProblem.isEmpty())
            return invalid(addressProblem);
    }

    // Each name is paired with the field it fills, so both sizes share one check and one message.
    for (const auto& [name, target] :
         {std::pair{kMinWidth, &options.minWidth}, std::pair{kMinHeight, &options.minHeight}}) {
        if (!parser.isSet(name))
            continue;
        const std::optional<int> value = pixels(parser.value(name));
        if (!value)
            return invalid(
                QStringLiteral("--%1 takes a whole number of pixels, got \"%2\"").arg(name, parser.value(name)));
        *target = *value;
    }
    if (parser.isSet(kType)) {
        // Empty parts are skipped, so "jpg,,png" is accepted, while a part of blanks is refused as
        // an unknown type. When --type is repeated, value() returns the last one: "--type png
        // --type gif" keeps gif alone.
        for (const QString& part : parser.value(kType).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString type = typeName(part);
            if (type.isEmpty()) {
                return invalid(QStringLiteral("--type: unknown picture type \"%1\"; the types are "
                                              "jpg, png, gif, webp, avif, bmp, svg, ico and tif")
                                   .arg(part.trimmed()));
            }
            // Compared after the names are unified, so "jpeg,JPG,png" gives the two entries jpg
            // and png.
            if (!options.types.contains(type))
                options.types.append(type);
        }
        // Reached with an empty list when the value was empty or held nothing but commas, because
        // the loop above then had no part to refuse.
        if (options.types.isEmpty())
            return invalid(QStringLiteral("--type needs at least one picture type, e.g. jpg,png"));
    }
    options.unique = parser.isSet(kUnique);
    if (parser.isSet(kName)) {
        QString error;
        // Parsed here for its error, so that a bad template is refused before any page is loaded;
        // the options carry the text, not the parsed template.
        if (!PictureNameTemplate::parse(parser.value(kName), &error))
            return invalid(error);
        options.nameTemplate = parser.value(kName);
    }
    if (parser.isSet(kSrcset)) {
        // The comparison is exact, so "Largest" is refused too.
        if (parser.value(kSrcset) != QLatin1String("largest"))
            return invalid(QStringLiteral("--srcset takes \"largest\", got \"%1\"").arg(parser.value(kSrcset)));
        options.largestCandidates = true;
    }
    options.backgrounds = parser.isSet(kBackgrounds);

    if (parser.isSet(kMinimum)) {
        options.minimumSizeText = parser.value(kMinimum);
        try {
            // Called for its exception alone and the number is dropped: the options pass the
            // minimum on as text, and this makes a bad one fail at the start rather than after a
            // page has loaded.
            StrToInt(options.minimumSizeText);
        } catch (const AppError& error) {
            return invalid(error.message());
        }
    }
    if (parser.isSet(kThumbnailHeight))
        options.thumbnailHeightText = parser.value(kThumbnailHeight);

    QString out = currentDirectory;
    if (parser.isSet(kOut)) {
        // An empty folder would resolve to the current directory without a word, for instance when
        // a script passes a variable that is not set.
        if (parser.value(kOut).isEmpty())
            return invalid(QStringLiteral("--out needs a folder"));
        out = QDir(currentDirectory).absoluteFilePath(parser.value(kOut));
    }
    // Removes "." and ".." steps and doubled slashes: with /work/a as the current directory,
    // "--out ../pics" first gives /work/a/../pics and then /work/pics.
    options.outputFolder = QDir::cleanPath(out);

    if (parser.isSet(kConnections)) {
        bool ok = false;
        options.connections = parser.value(kConnections).toInt(&ok);
        // A failed conversion, which includes a number too large for an int, clears ok. The upper
        // end is allowed: 64 passes, 65 does not. The value 1 has a further meaning in BatchRun,
        // which then limits the downloads over all hosts to one at a time.
        if (!ok || options.connections < 1 || options.connections > kMostConnections) {
            return invalid(QStringLiteral("--connections takes a whole number from 1 to %1, got \"%2\"")
                               .arg(kMostConnections)
                               .arg(parser.value(kConnections)));
        }
    }

    if (parser.isSet(kMaxMegabytes)) {
        bool ok = false;
        options.maxMegabytes = parser.value(kMaxMegabytes).toLongLong(&ok);
        // The upper bound must hold before BatchRun multiplies the value by 1024 * 1024, or the
        // limit in bytes could overflow.
        if (!ok || options.maxMegabytes < 1 || options.maxMegabytes > kMostMegabytes) {
            return invalid(QStringLiteral("--max-mb takes a whole number of at least 1, got \"%1\"")
                               .arg(parser.value(kMaxMegabytes)));
        }
    }

    if (parser.isSet(kLoadTimeout)) {
        bool ok = false;
        options.loadTimeoutSeconds = parser.value(kLoadTimeout).toInt(&ok);
        // One day is the longest wait. BatchRun::load turns the seconds into milliseconds in an
        // int, and 86400 * 1000 = 86400000 still fits.
        if (!ok || options.loadTimeoutSeconds < 1 || options.loadTimeoutSeconds > 24 * 3600)
            return invalid(QStringLiteral("--load-timeout needs a number of seconds from 1 to 86400"));
    }

    options.scroll = parser.isSet(kScroll);
    options.loadPictures = parser.isSet(kLoadPictures);
    options.overwrite = parser.isSet(kOverwrite);
    options.json = parser.isSet(kJson);
    // Set after the last check, so a result marked Run by this function has passed them all.
    options.action = BatchOptions::Action::Run;
    return options;
}

// Returns an empty string for an address that can be loaded, and otherwise a full sentence for the
// user. It looks at the form of the address alone and does not open the page or the file.
QString PageAddressProblem(const QString& url)
{
    // Read as WebEnginePane::urlFromUserText reads it.
    const QUrl address = QUrl::fromUserInput(url);
    // The scheme is taken from the completed address: fromUserInput gives a bare host name the
    // http scheme, so such input is judged as a web address and not refused for lacking one.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid())
        return QStringLiteral("\"%1\" is no web page address").arg(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (address.host().isEmpty())
            return QStringLiteral("\"%1\" is no web page address: it names no host").arg(url);
        return {};
    }
    if (scheme == QLatin1String("file")) {
        // A path of just "/" is the root folder, so it is refused like an empty one.
        if (address.path().isEmpty() || address.path() == QLatin1String("/"))
            return QStringLiteral("\"%1\" is no web page address: it names no file").arg(url);
        return {};
    }
    // These have neither a host nor a file to check, so the scheme alone is enough.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return {};
    // Reached by an address that is valid but has another scheme, such as ftp or mailto.
    return QStringLiteral("\"%1\" is no web page address: a page is loaded from http, https or file addresses")
        .arg(url);
}

// The defaults and the type list are written out as plain text, not taken from the options, so a
// change to a default, a name or an exit code has to be repeated here by hand.
QString BatchUsage()
{
    return QStringLiteral(
        "Usage: webpix                          start the window\n"
        "       webpix --batch URL [options]    save the pictures of a web page without a window\n"
        "       webpix --batch --from FILE [options]  the same for every page listed in FILE\n"
        "\n"
        "Options of --batch:\n"
        "  --min-kb N        keep the pictures larger than N KB (default 50)\n"
        "  --out DIR         save into DIR/QxImg<date> (default: the current directory)\n"
        "  --scroll          scroll the page to its bottom first, so that pictures it adds on scroll are found\n"
        "  --thumb-height N  thumbnail height of the gallery page (default 100)\n"
        "  --overwrite       replace the numbered pictures of an earlier save into the same folder\n"
        "  --json            print the summary as one JSON object, with every picture of the page\n"
        "  --connections N   download up to N pictures at a time from one host (default 6; 1: one after another)\n"
        "  --max-mb N        a picture larger than N MiB fails instead of filling the disk (default 1024)\n"
        "  --load-timeout S  extract what the page holds once it has loaded for S seconds (default 60)\n"
        "  --load-pictures   let the browser engine download and show the page's pictures while it loads, as\n"
        "                    the window does, and wait for them. Without it the page loads without them and\n"
        "                    the run downloads each picture once; this is not detected: give it for pages\n"
        "                    whose scripts add pictures only once others have been shown\n"
        "\n"
        "Choosing, naming and finding pictures:\n"
        "  --min-width N     keep pictures at least N pixels wide (a picture whose size is unknown is kept)\n"
        "  --min-height N    keep pictures at least N pixels high\n"
        "  --type LIST       keep these types, by content: jpg,png,gif,webp,avif,bmp,svg,ico,tif\n"
        "  --unique          keep the first of pictures with identical bytes\n"
        "  --name TEMPLATE   name the files: {n} {n:03} {stem} {host} {sha8} {w} {h} (default {n});\n"
        "                    the extension comes from the content\n"
        "  --srcset largest  measure the largest candidate of responsive pictures instead of their src\n"
        "  --backgrounds     add the CSS background pictures of visible elements\n"
        "  --from FILE       run the pages listed in FILE (one address a line, - for standard input), each\n"
        "                    into its own folder below --out; --json prints one line per page\n"
        "\n"
        "  -h, --help        show this text\n"
        "  --version         show the version\n"
        "\n"
        "Exit codes (the worst of the pages with --from): 0 every kept picture saved (or nothing to save),\n"
        "1 some pictures failed,\n"
        "2 bad arguments, a page that could not be loaded, or a question that needs a person,\n"
        "130 stopped by Ctrl+C (SIGINT), 143 stopped by SIGTERM.\n");
}

// Keeps the order of the lines and any duplicates, so a page listed twice is run twice. The result
// may be empty, which BatchRun::pageAddresses reports as an error.
QStringList PageAddressesFromText(const QString& text)
{
    QStringList addresses;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a CRLF line end. It comes before the "#"
        // test, so an indented comment line is skipped too, while a "#" inside an address stays
        // part of it.
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('#')))
            addresses.append(address);
    }
    return addresses;
}
