/*
 * Emits clicked() after the box has handled the mouse release, but keyDown() before it handles the
 * key.
 */
#include "window/AddressEdit.h"

#include <QKeyEvent>

void AddressEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    Q_EMIT clicked();
}

void AddressEdit::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
}
