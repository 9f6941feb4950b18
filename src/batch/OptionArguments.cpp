/*
 * Sorts the program's arguments into option values, positional arguments and options meant for the
 * window or the browser engine. ReadOptionArguments walks them once from left to right, looks each
 * option up in BatchOptionTable and files its values under the row's first name, so that aliases
 * share one entry. The first mistake ends the walk with an error text; what was read before it
 * stays in the result.
 */
#include "batch/OptionArguments.h"

#include "batch/BatchOptionTable.h"
#include "batch/NearestOption.h"

#include <optional>
#include <utility>

namespace {

// Qt's own command-line options of a window (QGuiApplication, QApplication and the X11 platform), which it reads
// from the arguments the window is started with.
const QStringList kQtOptionsWithValue{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),     QStringLiteral("geometry"),
    QStringLiteral("title"),           QStringLiteral("icon"),
    QStringLiteral("session"),         QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("display"),
    QStringLiteral("visual"),
};
const QStringList kQtSwitches{
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),          QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("testability"), QStringLiteral("qmljsdebugger"),
};
// What follows it goes to the browser engine (Chromium's own switches).
const QString kEngineArguments = QStringLiteral("--webEngineArgs");

// The pointer ends up in `afterOptionalValue`, so the table's rows have to outlive the result.
const BatchOptionRow* rowNamed(const QString& name)
{
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.names.contains(name))
            return &row;
    }
    return nullptr;
}

// The options a mistyped one may have meant.
QStringList suggestedNames()
{
    QStringList names;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        // Refused options are known to the table but are not worth suggesting.
        if (!row.refused)
            names.append(row.names.first());
    }
    return names;
}

QString shownOption(const BatchOptionRow& row)
{
    const QString& name = row.names.first();
    // A name of one letter is shown with one dash, a longer one with two.
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

OptionArguments ReadOptionArguments(const QStringList& arguments)
{
    OptionArguments read;
    const BatchOptionRow* optionalBefore = nullptr; // the option right before, when its value may be left out
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Cleared on each turn, so the mark reaches just the argument directly after the option.
        const BatchOptionRow* const justBefore = std::exchange(optionalBefore, nullptr);
        if (argument == QLatin1String("--")) {
            for (const QString& rest : arguments.mid(i + 1)) {
                read.positional.append(rest);
                // The two lists grow together: entry n here belongs to positional argument n.
                // After "--" nothing counts as a possible value.
                read.afterOptionalValue.append(nullptr);
            }
            break;
        }
        if (argument == kEngineArguments) {
            // The switch itself goes along with what follows it.
            read.windowOptions += arguments.mid(i);
            break;
        }
        // A lone "-" is a positional argument, not an option.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            read.positional.append(argument);
            read.afterOptionalValue.append(justBefore);
            continue;
        }
        const QString written = argument.section(QLatin1Char('='), 0, 0); // "--min-kb" of "--min-kb=5"
        // One dash or two make no difference: "-min-kb" and "--min-kb" both give "min-kb".
        const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
        // Only the first "=" splits, so "--a=b=c" attaches "b=c". "--a=" attaches an empty text,
        // which is not the same as no value.
        const std::optional<QString> attached = argument.contains(QLatin1Char('='))
                                                    ? std::optional<QString>(argument.section(QLatin1Char('='), 1))
                                                    : std::nullopt;
        const BatchOptionRow* row = rowNamed(name);
        if (row == nullptr) {
            // Reached only when the table has no such name, so the program's own options come
            // before Qt's.
            if (kQtSwitches.contains(name) || kQtOptionsWithValue.contains(name)) {
                read.windowOptions.append(argument);
                // Qt's value is taken along here; otherwise the next turn would read it as a
                // positional argument or an option.
                if (kQtOptionsWithValue.contains(name) && !attached && i + 1 < arguments.size())
                    read.windowOptions.append(arguments.at(++i));
                continue;
            }
            read.error = QStringLiteral("unknown option %1").arg(written) + OptionSuggestion(name, suggestedNames());
            return read;
        }
        const QString shown = shownOption(*row);
        QString value;
        if (row->valueName.isEmpty()) {
            if (attached) {
                read.error = QStringLiteral("%1 takes no value, got \"%2\"").arg(shown, *attached);
                return read;
            }
        } else if (attached) {
            value = *attached;
        } else if (!row->optionalValues.isEmpty()) {
            // The next argument is taken only if it is one of the listed values. Otherwise it is
            // read on its own, and the row is remembered in case it was a mistyped value.
            if (i + 1 < arguments.size() && row->optionalValues.contains(arguments.at(i + 1)))
                value = arguments.at(++i);
            else
                optionalBefore = row;
        } else if (i + 1 < arguments.size()) {
            // A required value is taken whatever it looks like, even with a leading dash.
            value = arguments.at(++i);
        } else {
            read.error = QStringLiteral("%1 needs a value: %1 %2").arg(shown, row->valueName);
            return read;
        }
        const QString& key = row->names.first();
        if (read.isSet(key)) {
            // Repeating a switch changes nothing; repeating an option with a value is an error
            // unless its row allows it.
            if (row->valueName.isEmpty())
                continue;
            if (!row->repeatable) {
                read.error = QStringLiteral("%1 is given twice (\"%2\", then \"%3\"); give it once")
                                 .arg(shown, read.values.value(key).first(), value);
                return read;
            }
        } else {
            read.givenOrder.append(key);
        }
        // A switch, or an option whose optional value was left out, stores an empty text, so its
        // key is present all the same.
        read.values[key].append(value);
    }
    return read;
}
