/*
 * Turns the program's arguments into checked settings and writes the help text, both driven by the
 * option table. ReadOptionArguments splits the arguments; WindowCommandLine decides from the
 * result whether the window starts, while ParseBatchOptions lets the table's rows read their
 * values into one BatchOptions and then checks combinations and the address. Both judge addresses
 * with PageAddressProblem. A refusal travels back as text, and an empty text means that nothing is
 * wrong.
 */
#include "batch/BatchOptions.h"

#include "batch/BatchOptionTable.h"
#include "batch/OptionArguments.h"
#include "common/PrintableText.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace {

// The column where the help texts of --help begin.
constexpr qsizetype kHelpColumn = 20;

// The action keeps its default, Invalid, and values read before the error are dropped with the old
// object.
BatchOptions invalid(const QString& error)
{
    BatchOptions options;
    options.error = error;
    return options;
}

// "-h, --help", "--min-kb N".
QString shownNames(const BatchOptionRow& row)
{
    QStringList shown;
    for (const QString& name : row.names)
        shown.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    // The table puts the long name first; sorting by length shows "-h" before "--help". Names of
    // equal length have no guaranteed order.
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
        // The head needs two blanks after it within the 20 columns, so up to 18 characters fit: "
        // --min-kb N" has 12 and is padded by 8, while one of 19 gets a line of its own.
        const QString head = QStringLiteral("  ") + shownNames(row);
        // A name too long for its column puts its text on the next line.
        text += head.size() + 2 <= kHelpColumn ? head.leftJustified(kHelpColumn) : head + QLatin1Char('\n') + indent;
        // replace() changes the string in place, so it works on a copy of the table's text.
        text += QString(row.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) + QLatin1Char('\n');
    }
    return text;
}

// Why a command line without --batch that is not the window's is refused.
QString withoutBatchProblem(const OptionArguments& given)
{
    // Names the first such option as typed, not the first in the table.
    for (const QString& name : given.givenOrder) {
        if (name != QLatin1String("batch"))
            return QStringLiteral("--%1 is an option of batch runs: give --batch and the page's address too").arg(name);
    }
    if (given.positional.size() > 1) {
        return QStringLiteral("the window opens one address, got %1; --batch saves the pictures of a page without it")
            .arg(given.positional.size());
    }
    if (given.positional.size() == 1) {
        const QString problem = PageAddressProblem(given.positional.first());
        if (!problem.isEmpty())
            return problem;
    }
    // Left for a line that names no option and has at most one address, itself a good one.
    return QStringLiteral("options of a batch run need --batch");
}

// An argument right after an option whose value may be left out ("--links foo") is read as an address. When that
// makes one address too many, it was meant as the option's value: the option's own message says what it takes.
QString misreadOptionalValue(const OptionArguments& given, qsizetype addressesWanted, const QString& currentDirectory)
{
    // With one address wanted, "--links foo" plus a real address makes two, so "foo" is tried as
    // the value of --links. Without a surplus the argument stays an address.
    if (given.positional.size() <= addressesWanted)
        return {};
    for (qsizetype i = 0; i < given.positional.size(); ++i) {
        // afterOptionalValue runs parallel to positional: the same index, and null where the
        // address did not follow such an option.
        const BatchOptionRow* row = given.afterOptionalValue.at(i);
        if (row == nullptr)
            continue;
        // The reader writes into a throwaway object, as only its refusal is of interest here. A
        // value it accepts moves the search on, and the caller then reports the surplus address
        // itself.
        BatchOptions scratch;
        const QString error = row->read(given.positional.at(i), currentDirectory, scratch);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

} // namespace

std::optional<QString> WindowCommandLine(const QStringList& arguments)
{
    const OptionArguments given = ReadOptionArguments(arguments);
    // Any option filed in values rules the window out, even --help. ParseBatchOptions reads the
    // same arguments again and finds the words for an error.
    if (!given.error.isEmpty() || !given.values.isEmpty() || given.positional.size() > 1)
        return std::nullopt;
    // An empty text inside the optional means a window without an address; nullopt would mean no
    // window.
    if (given.positional.isEmpty())
        return QString();
    if (!PageAddressProblem(given.positional.first()).isEmpty())
        return std::nullopt;
    return given.positional.first();
}

BatchOptions ParseBatchOptions(const QStringList& arguments, const QString& currentDirectory)
{
    const OptionArguments given = ReadOptionArguments(arguments);
    if (!given.error.isEmpty())
        return invalid(given.error);

    BatchOptions options;
    // Help wins over version, and both win over bad values and missing addresses, but not over
    // arguments that could not be split.
    if (given.isSet(QStringLiteral("help"))) {
        options.action = BatchOptions::Action::Help;
        return options;
    }
    if (given.isSet(QStringLiteral("version"))) {
        options.action = BatchOptions::Action::Version;
        return options;
    }

    // Each value is read first: a bad one is named whatever else is amiss.
    options.outputFolder = QDir::cleanPath(currentDirectory);
    // Of two bad values, the one whose row comes first in the table is reported, whatever the
    // typed order. The default folder is set before the loop so that a row can replace it.
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (!row.read || !given.isSet(row.names.first()))
            continue;
        // The values of a repeatable option are read one after the other into the same object, so
        // a later one finds what the earlier ones left.
        for (const QString& value : given.values.value(row.names.first())) {
            const QString error = row.read(value, currentDirectory, options);
            if (!error.isEmpty())
                return invalid(error);
        }
    }

    if (!given.isSet(QStringLiteral("batch")))
        return invalid(withoutBatchProblem(given));
    if (!given.windowOptions.isEmpty()) {
        return invalid(
            QStringLiteral("%1 is an option of the window, not of a batch run").arg(given.windowOptions.first()));
    }
    if (given.isSet(QStringLiteral("continue")) && given.isSet(QStringLiteral("overwrite")))
        return invalid(
            QStringLiteral("--continue keeps the pictures that --overwrite would replace; give one of them"));
    // Tests the fields the rows have filled, so it must come after the loop.
    if (options.rules.followPages && options.rules.links == LinkedPictures::None)
        return invalid(QStringLiteral("--follow-pages follows the page's links: give --links or --links only too"));

    // With --from no address is wanted, so a single stray one is already a surplus. This check
    // precedes the general messages below because its own names the option that was misused.
    const bool fromFile = given.isSet(QStringLiteral("from"));
    const QString misread = misreadOptionalValue(given, fromFile ? 0 : 1, currentDirectory);
    if (!misread.isEmpty())
        return invalid(misread);
    const QStringList& addresses = given.positional;
    if (fromFile) {
        if (!addresses.isEmpty())
            return invalid(QStringLiteral("--from reads the addresses from its file; give no address besides"));
    } else {
        // A blank address counts as none, as when a script passes an empty variable in quotes.
        if (addresses.isEmpty() || addresses.first().trimmed().isEmpty())
            return invalid(QStringLiteral("--batch needs the address of a web page"));
        if (addresses.size() > 1)
            return invalid(QStringLiteral("--batch takes one address, got %1").arg(addresses.size()));
        options.url = addresses.first();
        const QString addressProblem = PageAddressProblem(options.url);
        if (!addressProblem.isEmpty())
            return invalid(addressProblem);
    }
    // Only a line that passed every check becomes a run. With --from, url stays empty, and
    // BatchRun checks each listed address when its turn comes.
    options.action = BatchOptions::Action::Run;
    return options;
}

QString ShownAddress(const QString& url)
{
    // The cut comes before control characters are written out, so the shown text can be longer
    // than 200, and a huge address is not converted whole.
    constexpr qsizetype kShownLength = 200;
    if (url.size() <= kShownLength)
        return PrintableText(url);
    return PrintableText(url.left(kShownLength)) + QChar(0x2026);
}

QString PageAddressProblem(const QString& url)
{
    const QString shown = ShownAddress(url);
    // Length is tested before parsing; an address of exactly the limit, 2097152 characters, still
    // passes.
    if (url.size() > kMostAddressLength) {
        return QStringLiteral("\"%1\" is no web page address: it is %2 characters long, more than the %3 a browser "
                              "takes")
            .arg(shown)
            .arg(url.size())
            .arg(kMostAddressLength);
    }
    // Read as WebEnginePane::urlFromUserText reads it.
    const QUrl address = QUrl::fromUserInput(url);
    // fromUserInput adds http to a bare host name, so such an address passes the scheme test
    // below.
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
    // These carry no host or file to check, so the scheme alone is enough.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return {};
    return QStringLiteral("\"%1\" is no web page address: a page is loaded from http, https or file addresses")
        .arg(shown);
}

QString BatchUsage()
{
    // The program's own options follow after a blank line without a heading, since their block has
    // none.
    return QStringLiteral("Usage: webpix [URL]                    start the window, at URL when given\n"
                          "       webpix --batch URL [options]    save the pictures of a web page without a window\n"
                          "       webpix --batch --from FILE [options]  the same for every page listed in FILE\n"
                          "\n") +
           BatchHelpBlockTitle(BatchHelpBlock::Run) + QStringLiteral(":\n") + helpLines(BatchHelpBlock::Run) +
           QLatin1Char('\n') + BatchHelpBlockTitle(BatchHelpBlock::Pictures) + QStringLiteral(":\n") +
           helpLines(BatchHelpBlock::Pictures) + QLatin1Char('\n') + helpLines(BatchHelpBlock::Program) +
           QStringLiteral(
               "\n"
               "The summary counts what each rule left out (size, type, width, height, duplicate, archived,\n"
               "address) and ends with hints: what was left out and the option that brings it in (\"hints\" in\n"
               "--json).\n"
               "\n"
               "Exit codes (the worst of the pages with --from): 0 every kept picture saved (or nothing to "
               "save),\n"
               "1 some kept pictures were not saved, or some pictures could not be downloaded to be measured:\n"
               "  each is named with its reason (its status in the --json manifest); an element without an\n"
               "  address (an <img> without src) is listed as skipped and changes no exit code,\n"
               "2 bad arguments, a page that could not be loaded, or a question that needs a person,\n"
               "130 stopped by Ctrl+C (SIGINT), 143 stopped by SIGTERM, 129 stopped by SIGHUP.\n");
}

QStringList PageAddressesFromText(const QString& text)
{
    QStringList addresses;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the "\r" of Windows line ends and lets an indented "#" start a
        // comment. A "#" later in the line stays part of the address; order and duplicates are
        // kept.
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(QLatin1Char('#')))
            addresses.append(address);
    }
    return addresses;
}
