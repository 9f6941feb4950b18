#pragma once

#include <QString>
#include <QStringList>

// How one run of a program ended, with everything it printed.
struct ProgramRun
{
    bool finished = false; // false: it did not start, or it was killed after the time limit
    int exitCode = -1;
    QString out;
    QString err;

    // For failure messages: the exit code and both outputs.
    QString describe() const;
};

// Runs the program to its end, killing it when it takes longer than the limit.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& workingDirectory = {},
                      int timeoutMs = 120000);
