/*
 * Turns a program's path into a title; a file name that starts with a dot gives an empty one.
 */
#include "app/ApplicationTitle.h"

#include <QFileInfo>

QString ApplicationTitle(const QString& programFilePath)
{
    QString name = QFileInfo(programFilePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}
