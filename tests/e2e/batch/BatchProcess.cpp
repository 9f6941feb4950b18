/*
 * Runs the program as a child process and collects its exit code, output and times. Both functions
 * share one loop, which gathers standard error and, if asked to, sends a signal once that text
 * meets the caller's condition. A child that outlives its time is killed, and its result stays
 * marked as not finished.
 */
#include "e2e/batch/BatchProcess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <signal.h>

BatchProcessResult RunWebpix(const QStringList& arguments, const QString& workingFolder, int timeoutMs)
{
    return RunWebpixAndSignal(arguments, workingFolder, 0, {}, {}, timeoutMs);
}

BatchProcessResult RunWebpixAndSignal(const QStringList& arguments, const QString& workingFolder, int signalNumber,
                                      const std::function<bool(const QByteArray& errorSoFar)>& when,
                                      const QString& temporaryFolder, int timeoutMs)
{
    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (!temporaryFolder.isEmpty()) {
        // The child's environment is replaced as a whole, so the copy keeps the other variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
        process.setProcessEnvironment(environment);
    }
    QElapsedTimer timer;
    timer.start();
    process.start();

    BatchProcessResult result;
    if (!process.waitForStarted(timeoutMs))
        return result;
    const QDeadlineTimer deadline(timeoutMs);
    // Without a condition there is no signal to send, and the loop goes straight to waiting for
    // the end.
    bool signalled = !when;
    QElapsedTimer sinceSignal;
    // The signal follows what the program writes as soon as it is written.
    process.setReadChannel(QProcess::StandardError);
    while (!result.finished && !deadline.hasExpired()) {
        if (signalled)
            result.finished = process.waitForFinished(int(deadline.remainingTime()));
        else if (!process.waitForReadyRead(20))
            result.finished = process.state() == QProcess::NotRunning;
        result.err += process.readAllStandardError();
        // The condition sees all the text so far, so a phrase split over two reads is still found.
        // Testing signalled first keeps an empty condition from being called and the signal from
        // being sent twice.
        if (!signalled && when(result.err)) {
            ::kill(pid_t(process.processId()), signalNumber);
            sinceSignal.start();
            signalled = true;
        }
    }
    if (sinceSignal.isValid() && result.finished)
        result.afterSignalMilliseconds = sinceSignal.elapsed();
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.milliseconds = timer.elapsed();
    // A child ended by a signal it did not handle, the kill above included, has no exit code of
    // its own and gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    return result;
}
