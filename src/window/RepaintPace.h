#pragma once

#include <QtGlobal>

#include <array>

// How often progress may repaint. Each repaint of a window that holds browser panes composes the whole window, on a
// display without a GPU in software OpenGL, some 20 ms during which the window does nothing else: progress repaints
// no more than 20 times a second, and no more often than keeps its compositions to a tenth of the window's time.
class RepaintPace final
{
public:
    static constexpr int ShortestIntervalMs = 50;
    static constexpr int LongestIntervalMs = 500;

    // One composition of the window took this long.
    void composed(qint64 nanoseconds);
    int intervalMs() const;

private:
    // The last few compositions: their median is the cost, so that a single slow one (the first showing of a
    // pane) does not slow the progress for long.
    std::array<qint64, 7> m_recent{};
    int m_count = 0;
    int m_next = 0;
};
