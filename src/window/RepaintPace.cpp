/*
 * Keeps the last seven composition times in a ring and turns their median into the interval
 * between progress repaints.
 */
#include "window/RepaintPace.h"

#include <algorithm>

void RepaintPace::composed(qint64 nanoseconds)
{
    m_recent.at(static_cast<std::size_t>(m_next)) = nanoseconds;
    m_next = (m_next + 1) % static_cast<int>(m_recent.size());
    m_count = std::min(m_count + 1, static_cast<int>(m_recent.size()));
}

int RepaintPace::intervalMs() const
{
    if (m_count == 0)
        return ShortestIntervalMs;
    std::array<qint64, 7> recent = m_recent;
    const auto end = recent.begin() + m_count;
    const auto middle = recent.begin() + m_count / 2;
    // With two entries the larger one counts. A 20 ms median gives 200 ms; 3 ms gives 30, raised
    // to 50.
    std::nth_element(recent.begin(), middle, end);
    // Composing for one interval in ten: nine intervals of other work for each.
    const qint64 interval = *middle * 10 / 1000000;
    return static_cast<int>(std::clamp<qint64>(interval, ShortestIntervalMs, LongestIntervalMs));
}
