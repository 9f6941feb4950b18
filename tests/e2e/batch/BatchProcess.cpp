#include "e2e/batch/BatchProcess.h"

#include <QElapsedTimer>
#include <QProcess>

BatchProcessResult RunWebpix(const QStringList& arguments, const QString& workingFolder, int timeoutMs)
{
    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    QElapsedTimer timer;
    timer.start();
    process.start();

    BatchProcessResult result;
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.milliseconds = timer.elapsed();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
