#include "window/FramedPlacement.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

FramedPlacement::FramedPlacement(QWidget* window, std::function<WindowPlacement()> placement)
    : QObject(window), m_window(window), m_placement(std::move(placement))
{
    m_window->installEventFilter(this);
}

void FramedPlacement::apply()
{
    const WindowPlacement placement = m_placement();
    const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
    m_window->setMinimumSize(placement.minimum - frame);
    m_window->resize(placement.frame.size() - frame);
    m_window->move(placement.frame.topLeft());
}

bool FramedPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // The frame shows in the window's geometry when the window manager has taken the window in: it moves it into
    // its frame. Placed again from the event loop, not from inside the window's own event.
    const QEvent::Type type = event->type();
    if (!m_framed && watched == m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
        m_window->frameGeometry().size() != m_window->geometry().size()) {
        m_framed = true;
        m_window->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!m_window->isMaximized() && !m_window->isFullScreen())
                apply();
        });
    }
    return QObject::eventFilter(watched, event);
}
