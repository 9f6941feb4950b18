#pragma once

class QElapsedTimer;

// The time since the timer started, in seconds with the timer's full precision: the summaries' "seconds".
double secondsSince(const QElapsedTimer& timer);
