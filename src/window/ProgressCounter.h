#pragma once

#include "window/BoundedRange.h"

#include <QProgressBar>

// A progress bar that is never shown; commands keep their position and maximum in it. Unlike a plain
// QProgressBar it clamps positions into its range and refuses a maximum below its minimum with an error.
class ProgressCounter final : public QProgressBar
{
    Q_OBJECT

public:
    explicit ProgressCounter(QWidget* parent = nullptr);

    int position() const { return m_range.position(); }
    int rangeMinimum() const { return m_range.minimum(); }
    int rangeMaximum() const { return m_range.maximum(); }
    void setPosition(int position);
    void setRangeMinimum(int minimum);
    void setRangeMaximum(int maximum); // throws AppError when below the minimum
    void stepBy(int delta) { setPosition(position() + delta); }

private:
    void mirror();

    BoundedRange m_range;
};
