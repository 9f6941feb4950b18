/*
 * One filter object can serve several widgets, and its single flag opens or closes the gate for
 * them together. Returning true swallows an event before the widget sees it; returning false lets
 * it through.
 */
#include "window/CommandInputGate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool MovesOnly(const QKeyEvent* key)
{
    // Judged by the key alone, without its modifiers. The modifier keys pass because pressing one
    // by itself carries nothing out.
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

} // namespace

void CommandInputGate::watch(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool CommandInputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_closed)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    case QEvent::KeyPress:
        // Keys outside the list, such as Space, Enter and letters, are swallowed.
        return !MovesOnly(static_cast<QKeyEvent*>(event));
    default:
        return QObject::eventFilter(watched, event);
    }
}
