#include "manual/BashCompletion.h"

#include "batch/BatchOptionTable.h"

#include <QStringList>

namespace {

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What the completion function does after an option that takes a value; nothing for a switch.
QString valueAction(const BatchOptionRow& row)
{
    if (row.valueName.isEmpty())
        return {};
    // A value that may be left out completes to its words or, failing those, to the options.
    if (!row.optionalValues.isEmpty()) {
        return QStringLiteral("            COMPREPLY=($(compgen -W \"%1 ${options}\" -- \"$current\"))\n")
            .arg(row.optionalValues.join(QLatin1Char(' ')));
    }
    // Names of files and folders may hold spaces: one a line, and marked as names so that bash quotes them.
    if (row.valueName == QLatin1String("FILE") || row.valueName == QLatin1String("DIR")) {
        return QStringLiteral("            local IFS=$'\\n'\n"
                              "            compopt -o filenames 2>/dev/null\n"
                              "            COMPREPLY=($(compgen -%1 -- \"$current\"))\n")
            .arg(row.valueName == QLatin1String("DIR") ? QLatin1Char('d') : QLatin1Char('f'));
    }
    // A value named by words in lower case ("largest|shown") is one of them.
    if (!row.valueName.front().isUpper() && !row.valueName.startsWith(QLatin1Char('"')))
        return QStringLiteral("            COMPREPLY=($(compgen -W \"%1\" -- \"$current\"))\n")
            .arg(QString(row.valueName).replace(QLatin1Char('|'), QLatin1Char(' ')));
    // Any other value (a number, a pattern, a text) is the user's to type: no completion.
    return QStringLiteral("            # a value of the user's own\n");
}

} // namespace

QString BashCompletion()
{
    QStringList options;
    // The options after which the same is done, in the order of the table.
    QStringList actions;
    QList<QStringList> optionsOfAction;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.refused)
            continue;
        QStringList names;
        for (const QString& name : row.names)
            names.append(dashed(name));
        options.append(names);
        const QString action = valueAction(row);
        if (action.isEmpty())
            continue;
        qsizetype index = actions.indexOf(action);
        if (index < 0) {
            index = actions.size();
            actions.append(action);
            optionsOfAction.append(QStringList());
        }
        optionsOfAction[index].append(names);
    }
    QString valueCases;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        valueCases += QStringLiteral("        ") + optionsOfAction[i].join(QLatin1Char('|')) + QStringLiteral(")\n") +
                      actions[i] + QStringLiteral("            return ;;\n");
    }
    return QStringLiteral("# bash completion of webpix, written from the program's table of options\n"
                          "_webpix()\n"
                          "{\n"
                          "    local current=${COMP_WORDS[COMP_CWORD]}\n"
                          "    local previous=${COMP_WORDS[COMP_CWORD-1]}\n"
                          "    local options=\"%1\"\n"
                          "    case $previous in\n"
                          "%2"
                          "    esac\n"
                          "    COMPREPLY=($(compgen -W \"$options\" -- \"$current\"))\n"
                          "}\n"
                          "complete -F _webpix webpix\n")
        .arg(options.join(QLatin1Char(' ')), valueCases);
}
