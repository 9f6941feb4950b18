/*
 * Runs a child process, waits for it within a time limit and returns how it ended together with
 * its output.
 */
#include "ProgramRun.h"

#include <QProcess>

QString ProgramRun::describe() const
{
    // The last arg() fills both outputs in at once, so a "%4" inside the printed text is not taken
    // for a placeholder.
    return QStringLiteral("finished: %1, exit code: %2\n--- stdout ---\n%3\n--- stderr ---\n%4")
        .arg(finished ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(exitCode)
        .arg(out, err);
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                      int timeoutMs)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);

    ProgramRun run;
    if (!process.waitForStarted()) {
        // finished stays false and exitCode stays -1 here.
        run.err = process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that what it had printed can still be read
        // below.
        process.waitForFinished();
        run.err = QStringLiteral("killed after %1 ms\n").arg(timeoutMs);
    } else {
        // A crash also leaves finished false.
        run.finished = process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err += QString::fromUtf8(process.readAllStandardError());
    return run;
}
