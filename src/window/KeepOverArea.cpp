#include "window/KeepOverArea.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

KeepOverArea::KeepOverArea(QWidget* child, QWidget* area)
    : QObject(child), m_child(child), m_area(area), m_height(child->height()), m_wanted(child->pos())
{
    Q_ASSERT(child->parentWidget() == area->parentWidget());
    m_placed = m_wanted;
    m_child->installEventFilter(this);
    m_area->installEventFilter(this);
}

bool KeepOverArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && event->type() == QEvent::Move && m_child->pos() != m_placed)
        m_wanted = m_placed = m_child->pos();
    else if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fit();
    return QObject::eventFilter(watched, event);
}

void KeepOverArea::fit()
{
    const QRect area = m_area->geometry();
    const int height = std::max(m_child->minimumHeight(), std::min(m_height, area.height()));
    const int width = m_child->width();
    m_placed = QPoint(std::clamp(m_wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - width)),
                      std::clamp(m_wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
    m_child->setGeometry(QRect(m_placed, QSize(width, height)));
}
