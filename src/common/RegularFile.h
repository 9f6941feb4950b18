#pragma once

#include <QByteArray>
#include <QString>

// The program's own data files that the user names (--archive, --cookies) must be regular files. A FIFO would hold
// open() or read() until somebody writes into it, and a device such as /dev/zero never ends; neither is ever waited
// for.

// Opens `path` with the `flags` of open(2) and O_NONBLOCK, so that opening never waits, then checks the descriptor
// itself (not the name, which may be swapped meanwhile) for a regular file. Returns the descriptor, which keeps
// O_NONBLOCK (regular files ignore it), or -1 with `error` set in plain words: the system's reason, or what the file
// is ("is not a regular file but a FIFO").
int OpenRegularFile(const QString& path, int flags, QString* error, int mode = 0644);

// Reads a regular file whole, refusing one larger than `maxBytes`; `error` is empty when it was read.
struct RegularFileText
{
    QByteArray bytes;
    QString error;
};
RegularFileText ReadRegularFile(const QString& path, qint64 maxBytes);
