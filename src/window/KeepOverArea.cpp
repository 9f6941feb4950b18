/*
 * Event filters on the child, the area and every widget between them keep two positions: where the
 * child was put and where fitting last placed it. Changes around the area refit from the first, so
 * repeated shrinking loses nothing.
 */
#include "window/KeepOverArea.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

KeepOverArea::KeepOverArea(QWidget* child, QWidget* area)
    : QObject(child), m_child(child), m_area(area), m_height(child->height()), m_wanted(child->pos())
{
    Q_ASSERT(child->parentWidget()->isAncestorOf(area));
    m_placed = m_wanted;
    m_child->installEventFilter(this);
    // The area moves or changes its size with any of the widgets between it and the parent.
    for (QWidget* widget = m_area; widget != m_child->parentWidget(); widget = widget->parentWidget())
        widget->installEventFilter(this);
}

bool KeepOverArea::eventFilter(QObject* watched, QEvent* event)
{
    // fit() sets m_placed before moving the child, so a move to any other position came from
    // outside and becomes the new wish.
    if (watched == m_child && event->type() == QEvent::Move && m_child->pos() != m_placed)
        m_wanted = m_placed = m_child->pos();
    else if (watched != m_child && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fit();
    return QObject::eventFilter(watched, event);
}

void KeepOverArea::fit()
{
    const QRect area = areaInParent();
    const int height = std::max(m_child->minimumHeight(), std::min(m_height, area.height()));
    const int width = m_child->width();
    // An area from x 100 to 399 holds a 120-wide child up to x 280; a wider child than the area
    // aligns left.
    m_placed = QPoint(std::clamp(m_wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - width)),
                      std::clamp(m_wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
    m_child->setGeometry(QRect(m_placed, QSize(width, height)));
}

QRect KeepOverArea::areaInParent() const
{
    return QRect(m_area->mapTo(m_child->parentWidget(), QPoint(0, 0)), m_area->size());
}
