/*
 * Ties plain functions to a widget's key presses and size changes through event filters, so the
 * widget needs no subclass. Each call installs a further filter object, which is a child of the
 * widget and is deleted with it; whatever the function captures must live that long. A matching
 * key press is swallowed, while a resize goes on to the widget.
 */
#include "window/WidgetEvents.h"

#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace {

class KeyAction final : public QObject
{
public:
    KeyAction(QWidget* widget, int key, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_key(key), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad flag is masked out before the comparison: 5 on the keypad counts as 5, Ctrl+5
        // does not.
        if (key->key() != m_key || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_action();
        return true;
    }

private:
    QWidget* m_widget;
    int m_key;
    std::function<void()> m_action;
};

class ResizeAction final : public QObject
{
public:
    ResizeAction(QWidget* widget, std::function<void()> action)
        : QObject(widget), m_widget(widget), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Resize)
            m_action();
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_action;
};

} // namespace

void OnKeyPress(QWidget* widget, int key, std::function<void()> action)
{
    widget->installEventFilter(new KeyAction(widget, key, std::move(action)));
}

void OnResize(QWidget* widget, std::function<void()> action)
{
    widget->installEventFilter(new ResizeAction(widget, std::move(action)));
}
