#pragma once

#include <QObject>

class QWidget;

// While closed, drops what the user does to the controls it watches, so that nothing of it is carried out: mouse
// presses, clicks and double clicks (a check box, a row, a column header, a drag), context menus, and every key but
// those that only move through a list or on to the next control. Scrolling, hovering and tool tips still work. The
// window closes it while a command runs: a click on a list that the command is about to replace must not count.
class CommandInputGate final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Watches the widget from now on. Install it after the widget's other event filters: the last one installed
    // sees an event first.
    void watch(QWidget* widget);
    void setClosed(bool closed) { m_closed = closed; }
    bool isClosed() const { return m_closed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_closed = false;
};
