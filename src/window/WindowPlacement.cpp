/*
 * Fits the window to the screen: 1000 by 800 on an available 800 by 900 becomes 800 by 800, 50
 * pixels from its top.
 */
#include "window/WindowPlacement.h"

WindowPlacement PlaceWindow(const QSize& designed, const QSize& designedMinimum, const QRect& available)
{
    const QSize size = designed.boundedTo(available.size());
    const QPoint topLeft(available.left() + (available.width() - size.width()) / 2,
                         available.top() + (available.height() - size.height()) / 2);
    return WindowPlacement{designedMinimum.boundedTo(available.size()), QRect(topLeft, size)};
}
