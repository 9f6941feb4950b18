#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// What one run of the program left behind.
struct BatchProcessResult
{
    bool finished = false; // false: it did not end in time and was killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 milliseconds = 0;
    qint64 afterSignalMilliseconds = -1; // from the signal to the end; -1 when none was sent
};

// Runs the built program with the arguments in the working folder and waits for it, killing it when it does not
// end within the time.
BatchProcessResult RunWebpix(const QStringList& arguments, const QString& workingFolder, int timeoutMs = 120000);

// The same, sending the program `signalNumber` once what it wrote on its standard error so far satisfies `when`,
// with `temporaryFolder` as its TMPDIR when given.
BatchProcessResult RunWebpixAndSignal(const QStringList& arguments, const QString& workingFolder, int signalNumber,
                                      const std::function<bool(const QByteArray& errorSoFar)>& when,
                                      const QString& temporaryFolder = {}, int timeoutMs = 120000);
