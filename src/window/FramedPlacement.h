#pragma once

#include "window/WindowPlacement.h"

#include <QObject>

#include <functional>

class QWidget;

// Places a top-level window by its outer sizes, frame and title bar included. A window manager's frame is known only
// once the window is shown and framed: until then it counts as nothing, and as soon as it is known the window is
// placed once more with the frame taken off, so that the whole window, frame and status bar included, is where the
// placement says and no smaller than its minimum allows.
class FramedPlacement final : public QObject
{
public:
    FramedPlacement(QWidget* window, std::function<WindowPlacement()> placement);

    // Sizes and places the window with the frame known so far.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<WindowPlacement()> m_placement;
    bool m_framed = false;
};
