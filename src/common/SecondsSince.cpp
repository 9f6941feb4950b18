/*
 * Divides the timer's elapsed nanoseconds into seconds, keeping the fraction.
 */
#include "common/SecondsSince.h"

#include <QElapsedTimer>

double secondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}
