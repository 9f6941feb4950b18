#pragma once

#include <QString>

// Minimum, maximum and a position that always lies within them, as the progress counter and the gauge keep them.
// A position beyond a bound is stored as that bound. A maximum below the minimum is either refused with
// "<type> property out of range" (the progress counter) or clamped to the minimum (the gauge).
class BoundedRange final
{
public:
    enum class InvalidRange
    {
        Refuse,
        Clamp,
    };

    BoundedRange(QString typeName, InvalidRange rule, int minimum = 0, int maximum = 100);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }

    void setPosition(int position);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    // Whole percent done, truncated; 0 when the range is empty.
    int percentDone() const;

private:
    void setRange(int minimum, int maximum);

    QString m_typeName;
    InvalidRange m_rule;
    int m_minimum;
    int m_maximum;
    int m_position;
};
