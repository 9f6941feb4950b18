#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C, `kill` or a logout, the terminal going away) into a Qt signal delivered by
// the event loop, so that the program can stop what it does and clean up instead of dying half-way. The previous
// handlers come back when this object goes. One at a time per process.
class StopSignals final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    Q_DISABLE_COPY_MOVE(StopSignals)

    // The signal number of the first stop request, 0 while there was none.
    int received() const { return m_received; }
    // The same, known at once, before the event loop has delivered it: for a wait outside the event loop (a lock
    // of a file another process holds) that is to end when a stop is asked for.
    static int pending();

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    int m_received = 0;
};
