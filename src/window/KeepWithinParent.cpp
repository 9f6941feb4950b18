/*
 * Refits the child on each parent resize, starting from the wanted position and not the current
 * one, so it can return; a move that fitting did not make replaces that position.
 */
#include "window/KeepWithinParent.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

KeepWithinParent::KeepWithinParent(QWidget* child) : QObject(child), m_child(child), m_wanted(child->pos())
{
    m_placed = m_wanted;
    m_child->installEventFilter(this);
    m_child->parentWidget()->installEventFilter(this);
}

bool KeepWithinParent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && event->type() == QEvent::Move && m_child->pos() != m_placed)
        m_wanted = m_placed = m_child->pos();
    else if (watched == m_child->parentWidget() && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

void KeepWithinParent::fit()
{
    const QSize room = m_child->parentWidget()->size() - m_child->size();
    // With a parent 300 wide and a child 100, a wanted x of 250 becomes 200; an oversized child
    // goes to 0.
    m_placed = QPoint(std::clamp(m_wanted.x(), 0, std::max(0, room.width())),
                      std::clamp(m_wanted.y(), 0, std::max(0, room.height())));
    m_child->move(m_placed);
}
