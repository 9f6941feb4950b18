#pragma once

#include "platform/DownloadLimits.h"

#include <QtGlobal>

// The pause in milliseconds before the next try of a download whose try number `attempt` (0 for the first) failed
// for a passing reason. A server's Retry-After (`retryAfterSeconds`, as curl reads the header: seconds from now,
// whether it came as a number or as a date) is believed when it is positive, up to limits.retryAfterMaxMs; any value
// at all is taken, the largest and the most negative too. Otherwise the pause doubles from limits.retryBaseMs with
// each try, up to limits.retryMaxMs; half of it always, the other half as `chance` (from 0 up to 1) picks, so that
// many pictures do not come back at the same moment. Negative limits count as 0.
int retryPauseMs(const DownloadLimits& limits, int attempt, qint64 retryAfterSeconds, double chance);
