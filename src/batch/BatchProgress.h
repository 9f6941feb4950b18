#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Progress of a batch run for the person or the log watching it: on a terminal one bar that redraws itself in
// place, elsewhere one line per step, so that a log shows how far the run came.
class BatchProgress final
{
public:
    using Writer = std::function<void(const QByteArray&)>;

    BatchProgress(bool terminal, Writer write);
    // Writes to the standard error stream; a bar when that stream is a terminal.
    static BatchProgress toStandardError();

    // A line about the phase that begins now.
    void phase(const QString& text);
    // `done` of `total` items have had `what` done to them ("probed", "saved").
    void step(int done, int total, const QString& what);

private:
    void endBar();

    bool m_terminal;
    Writer m_write;
    bool m_barOpen = false; // a bar is on the terminal's current line
};
