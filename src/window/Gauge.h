#pragma once

#include "window/BoundedRange.h"

#include <QTimer>
#include <QWidget>

// A horizontal bar, black on white with a single border, that shows the percentage done as centred text.
// Its value follows every call at once; the bar itself repaints at most once every repaint interval, however fast
// the value moves, and not within an interval of any composition of the window: on a display where the window is
// composed by OpenGL, each repaint costs a composition of the whole window (see RepaintPace). The ends of the range
// show at once: a command's start at 0 %, its end at 100 % by the time its message shows.
class Gauge final : public QWidget
{
    Q_OBJECT

public:
    explicit Gauge(QWidget* parent = nullptr);

    int minimum() const { return m_range.minimum(); }
    int maximum() const { return m_range.maximum(); }
    int value() const { return m_range.position(); }
    void setMaximum(int maximum);
    void setValue(int value);
    QString text() const;
    int repaintInterval() const { return m_pace.interval(); }
    void setRepaintInterval(int milliseconds) { m_pace.setInterval(milliseconds); }
    // The window was composed: a repaint of the bar waits an interval from now unless it already waits.
    void windowComposed();
    // Shows the value at once, whatever the pace: where a command stopped shows as it stops, and stays.
    void paintNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void repaintSoon();

    BoundedRange m_range;
    int m_paintedPercent = 0; // as painted last, or as the pending repaint will paint it
    QTimer m_pace;            // runs for one interval after each repaint or composition
    bool m_stale = false;     // the value moved while the pace timer ran
};
