#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Keeps a floating child widget whole inside its parent when the parent becomes smaller than the child's place
// allows (a small screen): the child moves in by as little as needed, and goes back towards where it was put (by
// the layout or by the user's drag) when the parent grows again.
class KeepWithinParent final : public QObject
{
public:
    explicit KeepWithinParent(QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QWidget* m_child;
    QPoint m_wanted;
    QPoint m_placed;
};
