#pragma once

#include "app/BoundedRange.h"

#include <QWidget>

// A horizontal bar, black on white with a single border, that shows the percentage done as centred text.
class Gauge final : public QWidget
{
    Q_OBJECT

public:
    explicit Gauge(QWidget* parent = nullptr);

    int minimum() const { return m_range.minimum(); }
    int maximum() const { return m_range.maximum(); }
    int value() const { return m_range.position(); }
    void setMaximum(int maximum);
    void setValue(int value);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoundedRange m_range;
};
