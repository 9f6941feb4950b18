#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct BatchOptionRow;

// A command line sorted by the option table (BatchOptionTable): the options given with their values, the arguments
// that are no option, and Qt's own options of the window. Nothing is checked beyond the form of the arguments: a
// value is read by its option's row later.
struct OptionArguments
{
    // By an option's long name: every value it was given, in order; a switch has one empty value.
    QHash<QString, QStringList> values;
    QStringList givenOrder; // the long names as first given
    QStringList positional;
    // For each positional argument: the row of an option whose value may be left out (--links [only]) when the
    // argument came right after it, for the message when it was meant as that value; null otherwise.
    QList<const BatchOptionRow*> afterOptionalValue;
    QStringList windowOptions; // Qt's own options, and what follows --webEngineArgs, as given
    QString error;             // the first argument that is no known option, lacks its value or repeats

    bool isSet(const QString& name) const { return values.contains(name); }
};

// Reads the arguments, the program's name first. An option is "--name VALUE", "--name=VALUE" or "-name VALUE"; a
// one-letter name is typed "-h". After "--" every argument is positional. A value-taking option given twice is an
// error unless its row repeats; a switch given twice is the switch.
OptionArguments ReadOptionArguments(const QStringList& arguments);
