#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one run of the program left behind.
struct BatchProcessResult
{
    bool finished = false; // false: it did not end in time and was killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 milliseconds = 0;
};

// Runs the built program with the arguments in the working folder and waits for it, killing it when it does not
// end within the time.
BatchProcessResult RunWebpix(const QStringList& arguments, const QString& workingFolder, int timeoutMs = 120000);
