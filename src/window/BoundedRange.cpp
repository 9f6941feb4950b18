/*
 * Both bound setters go through setRange, which settles the bounds first and then clamps the
 * stored position into them.
 */
#include "window/BoundedRange.h"

#include "common/AppError.h"

#include <algorithm>

BoundedRange::BoundedRange(QString typeName, InvalidRange rule, int minimum, int maximum)
    : m_typeName(std::move(typeName))
    , m_rule(rule)
    , m_minimum(minimum)
    , m_maximum(std::max(minimum, maximum))
    , m_position(minimum)
{
}

void BoundedRange::setPosition(int position)
{
    m_position = std::clamp(position, m_minimum, m_maximum);
}

void BoundedRange::setMinimum(int minimum)
{
    setRange(minimum, m_maximum);
}

void BoundedRange::setMaximum(int maximum)
{
    setRange(m_minimum, maximum);
}

void BoundedRange::setRange(int minimum, int maximum)
{
    // The refusal comes before the members are written, so a refused range leaves the old one in
    // force.
    if (maximum < minimum) {
        if (m_rule == InvalidRange::Refuse)
            throw AppError(QStringLiteral("%1 property out of range").arg(m_typeName));
        maximum = minimum;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    setPosition(m_position);
}

int BoundedRange::percentDone() const
{
    // 64-bit arithmetic keeps the span and the product from overflowing int. From 0 to 3 at
    // position 2, 200 / 3 gives 66.
    const qint64 span = qint64(m_maximum) - m_minimum;
    if (span <= 0)
        return 0;
    return int((qint64(m_position) - m_minimum) * 100 / span);
}
