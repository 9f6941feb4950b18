#include "platform/downloads/RetrySchedule.h"

#include <algorithm>
#include <cmath>

namespace {

// Past this the doubling has long reached any cap an int can hold: 2^31 ms << 20 still fits in 64 bits.
constexpr int MostDoublings = 20;

} // namespace

int retryPauseMs(const DownloadLimits& limits, int attempt, qint64 retryAfterSeconds, double chance)
{
    if (retryAfterSeconds > 0) {
        const qint64 mostMs = std::max(0, limits.retryAfterMaxMs);
        // Clamped before it is multiplied: a date far ahead or a huge number of seconds must not overflow.
        const qint64 seconds = std::min<qint64>(retryAfterSeconds, mostMs / 1000 + 1);
        return int(std::min(seconds * 1000, mostMs));
    }
    const qint64 full =
        std::min<qint64>(qint64(std::max(0, limits.retryBaseMs)) << std::clamp(attempt, 0, MostDoublings),
                         std::max(0, limits.retryMaxMs));
    const double picked = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 0.0;
    // Of the random half, 0 up to all of it is left out.
    const qint64 leftOut = std::min(full / 2, qint64(picked * double(full / 2 + 1)));
    return int(full - leftOut);
}
