/*
 * Filters the events of the whole application between start() and stop(), and calls the callback
 * for an Esc press while no modal widget is active.
 */
#include "window/EscapeKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>

#include <utility>

EscapeKeyFilter::EscapeKeyFilter(std::function<void()> onEscape, QObject* parent)
    : QObject(parent), m_onEscape(std::move(onEscape))
{
}

void EscapeKeyFilter::start()
{
    // Installing a filter again would move it ahead of those installed since, so a repeated
    // start() changes nothing.
    if (!m_started)
        qApp->installEventFilter(this);
    m_started = true;
}

void EscapeKeyFilter::stop()
{
    qApp->removeEventFilter(this);
    m_started = false;
}

bool EscapeKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        QApplication::activeModalWidget() == nullptr) {
        m_onEscape();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
