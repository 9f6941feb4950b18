#pragma once

#include <QRect>
#include <QSize>

// Where the main window opens and how small the user may make it, as outer sizes (frame included).
struct WindowPlacement
{
    QSize minimum;
    QRect frame;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The designed size and minimum, each cut down to the screen's available area where that is smaller, with the
// window centred in that area. A screen that holds the designed size changes nothing.
WindowPlacement PlaceWindow(const QSize& designed, const QSize& designedMinimum, const QRect& available);
