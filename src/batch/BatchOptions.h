#pragma once

#include "batch/CookieFile.h"
#include "extract/PictureRules.h"
#include "extract/SizeMinimum.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a command line asks of the program when it works without its window, for scripts. Every value is read and
// checked once, when the command line is read (BatchOptionTable describes each option).
struct BatchOptions
{
    enum class Action
    {
        Run,     // extract and save the pictures of `url`
        Help,    // print the usage text
        Version, // print the version
        Invalid, // print `error` and where the options are listed, exit 2
    };

    Action action = Action::Invalid;
    QString url;                                         // as typed, read like the address bar reads it
    SizeMinimum minimum;                                 // --min-kb, as typed and as read
    QString outputFolder;                                // absolute; the chosen folder of a save
    bool scroll = false;                                 // scroll to the bottom before extracting
    bool loadPictures = false;                           // the engine loads the page's pictures, as a browser does
    bool overwrite = false;                              // consent to replace the pictures of an earlier save
    bool json = false;                                   // summary as one JSON object
    qint64 maxMegabytes = 1024;                          // one picture's bytes at most, in MiB
    int loadTimeoutSeconds = 60;                         // how long the page may take to load
    // Logging in: what the page's requests and the picture downloads carry beyond the engine's own.
    QString cookieFile;          // --cookies, absolute; read once, never written
    QList<FileCookie> cookies;   // its cookies, in the engine's store before the first page loads
    QList<RequestHeader> headers; // --header, in the order given
    bool headersEverywhere = false; // --header-everywhere: to every host, not only to the page's site
    QString userAgent;           // --user-agent; empty: the engine's own
    QString error;                                       // why the command line is Invalid

    // Where pictures are found, which are downloaded and kept, and how they are downloaded: the rules the window's
    // extraction options give too (--lazy, --links, --frames, --srcset, --backgrounds, --match, --exclude,
    // --min-width, --min-height, --type, --unique, --retries, --connections). The defaults change nothing.
    PictureRules rules;
    QString nameTemplate;      // --name; empty: the pictures are named by their number
    QString fromFile;          // --from: a file of page addresses, "-" for standard input; empty: `url` alone
    QString archiveFile;       // --archive: absolute; the pictures saved before are skipped; empty: none
    bool continueSave = false; // --continue: save after the highest number of an existing picture folder

    // What the page is read for.
    PictureReading reading() const { return rules.reading(); }

    // True when a rule beyond the byte minimum chooses the pictures or names them.
    bool hasPictureRules() const
    {
        return rules.choosesByContent() || !nameTemplate.isEmpty() || !archiveFile.isEmpty();
    }
};

// The page addresses of a --from file: one a line; blank lines and lines starting with "#" are skipped.
QStringList PageAddressesFromText(const QString& text);

// The window's start when the arguments (the program's name first) are Qt's own options of a window and at most
// one page address: the address to open, empty for none. nullopt for anything else, which is the command line's
// side of the program (--batch, --help, --version) or an error that ParseBatchOptions() words.
std::optional<QString> WindowCommandLine(const QStringList& arguments);

// Reads the arguments (the program's name first). A relative --out is taken below `currentDirectory`, which is
// also the default. The minimum is checked with the minimum box's own rule and the address with
// PageAddressProblem, so a typing slip ends the run before the page is loaded. An error is one line that names the
// option and the value it refuses.
BatchOptions ParseBatchOptions(const QStringList& arguments, const QString& currentDirectory);

// The longest address a page can have: the browser engine takes no longer one.
constexpr qsizetype kMostAddressLength = 2 * 1024 * 1024;

// Why the engine cannot load `url` as a web page (no host, a scheme that is no page's such as javascript:, too long),
// or empty when it can. The address is read as the address bar reads it, except that one naming its scheme must be
// an address as written, read as browsers read one: characters an address may not hold as such ("|", "{", "}",
// "^", quotes, angle brackets, blanks, a lone "%") are taken, percent-encoded. Messages quote the address as given,
// cut short when long.
QString PageAddressProblem(const QString& url);

// An address as given, for a message: control characters written out, and cut short after a few hundred characters.
QString ShownAddress(const QString& url);

// The text of --help.
QString BatchUsage();
