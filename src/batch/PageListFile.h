#pragma once

#include <QByteArray>
#include <QString>

// The text of a --from file, "-" for standard input, read whole. A pipe or a FIFO is waited for until its writer
// ends, but a stop signal ends the wait (the signals restart a blocking read, so the file is only read once it has
// something to give). Throws AppError when it cannot be read, or "stopped" when a stop signal came.
QByteArray ReadPageList(const QString& fromFile);
