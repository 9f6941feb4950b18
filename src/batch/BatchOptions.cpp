#include "batch/BatchOptions.h"

#include "batch/BatchOptionTable.h"
#include "common/PrintableText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include <algorithm>

namespace {

// The column where the help texts of --help begin.
constexpr qsizetype kHelpColumn = 20;

BatchOptions invalid(const QString& error)
{
    BatchOptions options;
    options.error = error;
    return options;
}

bool isSet(const QCommandLineParser& parser, const char* name)
{
    return parser.isSet(QString::fromLatin1(name));
}

// "-h, --help", "--min-kb N".
QString shownNames(const BatchOptionRow& row)
{
    QStringList shown;
    for (const QString& name : row.names)
        shown.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    std::sort(shown.begin(), shown.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QString text = shown.join(QStringLiteral(", "));
    if (!row.valueName.isEmpty())
        text += QLatin1Char(' ') + row.valueName;
    return text;
}

QString helpLines(BatchHelpBlock block)
{
    const QString indent(kHelpColumn, QLatin1Char(' '));
    QString text;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.block != block)
            continue;
        const QString head = QStringLiteral("  ") + shownNames(row);
        // A name too long for its column puts its text on the next line.
        text += head.size() + 2 <= kHelpColumn ? head.leftJustified(kHelpColumn) : head + QLatin1Char('\n') + indent;
        text += QString(row.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) + QLatin1Char('\n');
    }
    return text;
}

// QCommandLineParser knows no value that may be left out: "--links only" becomes "--links=only", a lone "--links"
// "--links=", so that the next argument stays the page's address.
QStringList withOptionalValues(const QStringList& arguments)
{
    QStringList result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        result.append(argument);
        if (argument == QLatin1String("--")) {
            result.append(arguments.mid(i + 1));
            break;
        }
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument.contains(QLatin1Char('=')))
            continue;
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        for (const BatchOptionRow& row : BatchOptionTable()) {
            if (row.optionalValues.isEmpty() || !row.names.contains(name))
                continue;
            const bool valueFollows = i + 1 < arguments.size() && row.optionalValues.contains(arguments.at(i + 1));
            result.last() += QLatin1Char('=') + (valueFollows ? arguments.at(++i) : QString());
        }
    }
    return result;
}

} // namespace

bool IsBatchCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString name;
        if (argument.startsWith(QLatin1String("--")))
            name = argument.mid(2).section(QLatin1Char('='), 0, 0);
        else if (argument.size() == 2 && argument.startsWith(QLatin1Char('-')))
            name = argument.mid(1); // a one-letter option
        else
            continue;
        for (const BatchOptionRow& row : BatchOptionTable()) {
            if (row.names.contains(name) && (name.size() > 1 || argument.size() == 2))
                return true;
        }
    }
    return false;
}

BatchOptions ParseBatchOptions(const QStringList& arguments, const QString& currentDirectory)
{
    QCommandLineParser parser;
    // "-abc" is no bundle of one-letter options here: every option has a long name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const BatchOptionRow& row : BatchOptionTable())
        parser.addOption(QCommandLineOption(row.names, row.help, row.valueName));
    if (!parser.parse(withOptionalValues(arguments)))
        return invalid(parser.errorText());

    BatchOptions options;
    if (isSet(parser, "help")) {
        options.action = BatchOptions::Action::Help;
        return options;
    }
    if (isSet(parser, "version")) {
        options.action = BatchOptions::Action::Version;
        return options;
    }
    if (!isSet(parser, "batch"))
        return invalid(QStringLiteral("options of a batch run need --batch"));

    if (isSet(parser, "continue") && isSet(parser, "overwrite"))
        return invalid(
            QStringLiteral("--continue keeps the pictures that --overwrite would replace; give one of them"));

    const QStringList addresses = parser.positionalArguments();
    if (isSet(parser, "from")) {
        if (!addresses.isEmpty() && !parser.value(QStringLiteral("from")).isEmpty())
            return invalid(QStringLiteral("--from reads the addresses from its file; give no address besides"));
    } else {
        if (addresses.isEmpty() || addresses.first().trimmed().isEmpty())
            return invalid(QStringLiteral("--batch needs the address of a web page"));
        if (addresses.size() > 1)
            return invalid(QStringLiteral("--batch takes one address, got %1").arg(addresses.size()));
        options.url = addresses.first();
        const QString addressProblem = PageAddressProblem(options.url);
        if (!addressProblem.isEmpty())
            return invalid(addressProblem);
    }

    options.outputFolder = QDir::cleanPath(currentDirectory);
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (!row.read || !parser.isSet(row.names.first()))
            continue;
        const QStringList values = row.valueName.isEmpty() ? QStringList{QString()}
                                   : row.repeatable        ? parser.values(row.names.first())
                                                           : QStringList{parser.value(row.names.first())};
        for (const QString& value : values) {
            const QString error = row.read(value, currentDirectory, options);
            if (!error.isEmpty())
                return invalid(error);
        }
    }
    options.action = BatchOptions::Action::Run;
    return options;
}

QString ShownAddress(const QString& url)
{
    constexpr qsizetype kShownLength = 200;
    if (url.size() <= kShownLength)
        return PrintableText(url);
    return PrintableText(url.left(kShownLength)) + QChar(0x2026);
}

QString PageAddressProblem(const QString& url)
{
    const QString shown = ShownAddress(url);
    if (url.size() > kMostAddressLength) {
        return QStringLiteral("\"%1\" is no web page address: it is %2 characters long, more than the %3 a browser "
                              "takes")
            .arg(shown)
            .arg(url.size())
            .arg(kMostAddressLength);
    }
    // Read as WebEnginePane::urlFromUserText reads it.
    const QUrl address = QUrl::fromUserInput(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid())
        return QStringLiteral("\"%1\" is no web page address").arg(shown);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (address.host().isEmpty())
            return QStringLiteral("\"%1\" is no web page address: it names no host").arg(shown);
        // An address that names its scheme must be one as written: the address bar's guessing would turn a slip
        // such as "http://[::1" into another address ("http://http//[::1"). It is read as browsers read it, though:
        // "|", "{", "}", "^", quotes, angle brackets, blanks and a lone "%" are taken and sent percent-encoded.
        if (url.contains(QLatin1String("://")) && !QUrl(url.trimmed(), QUrl::TolerantMode).isValid())
            return QStringLiteral("\"%1\" is no web page address").arg(shown);
        return {};
    }
    if (scheme == QLatin1String("file")) {
        if (address.path().isEmpty() || address.path() == QLatin1String("/"))
            return QStringLiteral("\"%1\" is no web page address: it names no file").arg(shown);
        return {};
    }
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return {};
    return QStringLiteral("\"%1\" is no web page address: a page is loaded from http, https or file addresses")
        .arg(shown);
}

QString BatchUsage()
{
    return QStringLiteral("Usage: webpix                          start the window\n"
                          "       webpix --batch URL [options]    save the pictures of a web page without a window\n"
                          "       webpix --batch --from FILE [options]  the same for every page listed in FILE\n"
                          "\n") +
           BatchHelpBlockTitle(BatchHelpBlock::Run) + QStringLiteral(":\n") + helpLines(BatchHelpBlock::Run) +
           QLatin1Char('\n') + BatchHelpBlockTitle(BatchHelpBlock::Pictures) + QStringLiteral(":\n") +
           helpLines(BatchHelpBlock::Pictures) + QLatin1Char('\n') + helpLines(BatchHelpBlock::Program) +
           QStringLiteral(
               "\n"
               "Exit codes (the worst of the pages with --from): 0 every kept picture saved (or nothing to "
               "save),\n"
               "1 some kept pictures were not saved, or some pictures could not be downloaded to be measured:\n"
               "  each is named with its reason (its status in the --json manifest),\n"
               "2 bad arguments, a page that could not be loaded, or a question that needs a person,\n"
               "130 stopped by Ctrl+C (SIGINT), 143 stopped by SIGTERM, 129 stopped by SIGHUP.\n");
}

QStringList PageAddressesFromText(const QString& text)
{
    QStringList addresses;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('#')))
            addresses.append(address);
    }
    return addresses;
}
