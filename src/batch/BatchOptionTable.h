#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct BatchOptions;

// The block of --help an option is listed in.
enum class BatchHelpBlock
{
    None,     // not listed on a line of its own (--batch is in the usage lines; --thumb-height is refused)
    Run,      // "Options of --batch:"
    Pictures, // "Choosing, naming and finding pictures:"
    Program,  // the program's own: help and version
};

// One option of the command line, described once: the parser, --help and the test whether a command line is the
// window's or a batch run's all read it from here.
struct BatchOptionRow
{
    QStringList names; // the long name first; a one-letter name is typed with one dash ("-h")
    QString valueName; // as --help shows it ("N", "DIR"); empty for a switch without a value
    BatchHelpBlock block = BatchHelpBlock::None;
    QString help; // the --help text; "\n" starts a line of its own below it
    // Reads the option's value (empty for a switch) into its typed field; returns why the value is refused, or an
    // empty text. Relative paths are taken below `currentDirectory`. Null for options the parser handles itself
    // (--batch, --help, --version).
    std::function<QString(const QString& value, const QString& currentDirectory, BatchOptions& options)> read;
    // For an option whose value may be left out (valueName "[…]"): the values it takes as the next argument. Given
    // without one of them, the option reads an empty value.
    QStringList optionalValues = {};
    bool repeatable = false; // every value given is read, in order; else a second value is an error
    // Known only to say why it is not taken (the window's --thumb-height): --help, the manual, the completion and
    // the suggestions for a mistyped option leave it out.
    bool refused = false;
};

// Every option, in the order --help lists them and the parser reads their values.
const QList<BatchOptionRow>& BatchOptionTable();

// The heading of a block's options in --help and the manual ("Options of --batch"); empty for the blocks without.
QString BatchHelpBlockTitle(BatchHelpBlock block);

// What an exit code of a run means, as --help and the manual tell it.
struct BatchExitCode
{
    int code;
    QString meaning;
};
const QList<BatchExitCode>& BatchExitCodes();
