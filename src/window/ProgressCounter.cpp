/*
 * Holds position and range in a BoundedRange and copies them into the QProgressBar after each
 * change; a refused maximum throws before the copy, so the bar keeps its earlier numbers.
 */
#include "window/ProgressCounter.h"

ProgressCounter::ProgressCounter(QWidget* parent)
    : QProgressBar(parent)
    , m_range(QString::fromLatin1(staticMetaObject.className()), BoundedRange::InvalidRange::Refuse)
{
    mirror();
}

void ProgressCounter::setPosition(int position)
{
    m_range.setPosition(position);
    mirror();
}

void ProgressCounter::setRangeMinimum(int minimum)
{
    m_range.setMinimum(minimum);
    mirror();
}

void ProgressCounter::setRangeMaximum(int maximum)
{
    m_range.setMaximum(maximum);
    mirror();
}

void ProgressCounter::mirror()
{
    setRange(m_range.minimum(), m_range.maximum());
    setValue(m_range.position());
}
