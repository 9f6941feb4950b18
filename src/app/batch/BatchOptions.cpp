#include "app/batch/BatchOptions.h"

#include "common/AppError.h"
#include "extract/IntegerText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

namespace {

const QString kBatch = QStringLiteral("batch");
const QString kMinimum = QStringLiteral("min-kb");
const QString kOut = QStringLiteral("out");
const QString kScroll = QStringLiteral("scroll");
const QString kThumbnailHeight = QStringLiteral("thumb-height");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kJson = QStringLiteral("json");
const QString kConnections = QStringLiteral("connections");
const QString kMaxMegabytes = QStringLiteral("max-mb");
constexpr qint64 kMostMegabytes = qint64(1) << 30; // far beyond any disk, small enough to count in bytes
constexpr int kMostConnections = 64;
const QString kLoadTimeout = QStringLiteral("load-timeout");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

BatchOptions invalid(const QString& error)
{
    BatchOptions options;
    options.error = error;
    return options;
}

} // namespace

bool IsBatchCommandLine(const QStringList& arguments)
{
    static const QStringList names{kBatch, kMinimum, kOut,          kScroll,       kThumbnailHeight, kOverwrite,
                                   kJson,  kHelp,    kVersion,      kConnections, kMaxMegabytes,    kLoadTimeout};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h"))
            return true;
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
        if (names.contains(name))
            return true;
    }
    return false;
}

BatchOptions ParseBatchOptions(const QStringList& arguments, const QString& currentDirectory)
{
    QCommandLineParser parser;
    // "-abc" is no bundle of one-letter options here: every option has a long name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        QCommandLineOption(kBatch),
        QCommandLineOption(kMinimum, QString(), QStringLiteral("N")),
        QCommandLineOption(kOut, QString(), QStringLiteral("DIR")),
        QCommandLineOption(kScroll),
        QCommandLineOption(kThumbnailHeight, QString(), QStringLiteral("N")),
        QCommandLineOption(kOverwrite),
        QCommandLineOption(kJson),
        QCommandLineOption(kConnections, QString(), QStringLiteral("N")),
        QCommandLineOption(kMaxMegabytes, QString(), QStringLiteral("N")),
        QCommandLineOption(kLoadTimeout, QString(), QStringLiteral("SECONDS")),
        QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}),
        QCommandLineOption(kVersion),
    });
    if (!parser.parse(arguments))
        return invalid(parser.errorText());

    BatchOptions options;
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
    if (addresses.isEmpty() || addresses.first().trimmed().isEmpty())
        return invalid(QStringLiteral("--batch needs the address of a web page"));
    if (addresses.size() > 1)
        return invalid(QStringLiteral("--batch takes one address, got %1").arg(addresses.size()));
    options.url = addresses.first();
    const QString addressProblem = PageAddressProblem(options.url);
    if (!addressProblem.isEmpty())
        return invalid(addressProblem);

    if (parser.isSet(kMinimum)) {
        options.minimumSizeText = parser.value(kMinimum);
        try {
            StrToInt(options.minimumSizeText);
        } catch (const AppError& error) {
            return invalid(error.message());
        }
    }
    if (parser.isSet(kThumbnailHeight))
        options.thumbnailHeightText = parser.value(kThumbnailHeight);

    QString out = currentDirectory;
    if (parser.isSet(kOut)) {
        if (parser.value(kOut).isEmpty())
            return invalid(QStringLiteral("--out needs a folder"));
        out = QDir(currentDirectory).absoluteFilePath(parser.value(kOut));
    }
    options.outputFolder = QDir::cleanPath(out);

    if (parser.isSet(kConnections)) {
        bool ok = false;
        options.connections = parser.value(kConnections).toInt(&ok);
        if (!ok || options.connections < 1 || options.connections > kMostConnections) {
            return invalid(QStringLiteral("--connections takes a whole number from 1 to %1, got \"%2\"")
                               .arg(kMostConnections)
                               .arg(parser.value(kConnections)));
        }
    }

    if (parser.isSet(kMaxMegabytes)) {
        bool ok = false;
        options.maxMegabytes = parser.value(kMaxMegabytes).toLongLong(&ok);
        if (!ok || options.maxMegabytes < 1 || options.maxMegabytes > kMostMegabytes) {
            return invalid(QStringLiteral("--max-mb takes a whole number of at least 1, got \"%1\"")
                               .arg(parser.value(kMaxMegabytes)));
        }
    }

    if (parser.isSet(kLoadTimeout)) {
        bool ok = false;
        options.loadTimeoutSeconds = parser.value(kLoadTimeout).toInt(&ok);
        if (!ok || options.loadTimeoutSeconds < 1 || options.loadTimeoutSeconds > 24 * 3600)
            return invalid(QStringLiteral("--load-timeout needs a number of seconds from 1 to 86400"));
    }

    options.scroll = parser.isSet(kScroll);
    options.overwrite = parser.isSet(kOverwrite);
    options.json = parser.isSet(kJson);
    options.action = BatchOptions::Action::Run;
    return options;
}

QString PageAddressProblem(const QString& url)
{
    // Read as WebEnginePane::urlFromUserText reads it.
    const QUrl address = QUrl::fromUserInput(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid())
        return QStringLiteral("\"%1\" is no web page address").arg(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (address.host().isEmpty())
            return QStringLiteral("\"%1\" is no web page address: it names no host").arg(url);
        return {};
    }
    if (scheme == QLatin1String("file")) {
        if (address.path().isEmpty() || address.path() == QLatin1String("/"))
            return QStringLiteral("\"%1\" is no web page address: it names no file").arg(url);
        return {};
    }
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return {};
    return QStringLiteral("\"%1\" is no web page address: a page is loaded from http, https or file addresses")
        .arg(url);
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage: webpix                          start the window\n"
        "       webpix --batch URL [options]    save the pictures of a web page without a window\n"
        "\n"
        "Options of --batch:\n"
        "  --min-kb N        keep the pictures larger than N KB (default 50)\n"
        "  --out DIR         save into DIR/QxImg<date> (default: the current directory)\n"
        "  --scroll          scroll the page to its bottom first, so that pictures it adds on scroll are found\n"
        "  --thumb-height N  thumbnail height of the gallery page (default 100)\n"
        "  --overwrite       replace the numbered pictures of an earlier save into the same folder\n"
        "  --json            print the summary as one JSON object\n"
        "  --connections N   download up to N pictures at a time from one host (default 6; 1: one after another)\n"
        "  --max-mb N        a picture larger than N MiB fails instead of filling the disk (default 1024)\n"
        "  --load-timeout S  extract what the page holds once it has loaded for S seconds (default 60)\n"
        "\n"
        "  -h, --help        show this text\n"
        "  --version         show the version\n"
        "\n"
        "Exit codes: 0 every kept picture saved (or nothing to save), 1 some pictures failed,\n"
        "2 bad arguments, a page that could not be loaded, or a question that needs a person,\n"
        "130 stopped by Ctrl+C (SIGINT), 143 stopped by SIGTERM.\n");
}
