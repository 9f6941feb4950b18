#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Keeps a floating widget whole over an area of its parent (the delete-list panel over the image list) whenever the
// area changes, so that it never covers what lies around the area (the bin's buttons on a small screen): it moves in
// by as little as needed, and goes back towards where it was put (by the layout or by the user's drag) when the area
// grows again; where the area is lower than the widget, the widget becomes as low as the area, down to its minimum.
// The user's own drags are free, as they always were.
class KeepOverArea final : public QObject
{
public:
    // `area` lies inside `child`'s parent (the image list's rows, below its header and beside its scroll bar).
    KeepOverArea(QWidget* child, QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    QRect areaInParent() const;

    QWidget* m_child;
    QWidget* m_area;
    int m_height; // as designed
    QPoint m_wanted;
    QPoint m_placed;
};
