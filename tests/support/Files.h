#pragma once

// Files as a test reads them back.

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; "<missing>" when it cannot be opened, so that a missing file never passes for an empty one.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
