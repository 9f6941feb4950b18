#pragma once

#include <QObject>

#include <functional>

// Sees Esc wherever the keyboard focus is (the browser panes included) while installed on the application, and
// hands it to `onEscape` instead of the focused control. A modal box keeps its own Esc.
class EscapeKeyFilter final : public QObject
{
    Q_OBJECT

public:
    EscapeKeyFilter(std::function<void()> onEscape, QObject* parent = nullptr);

    // Watches the whole application until stop().
    void start();
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onEscape;
    bool m_started = false;
};
