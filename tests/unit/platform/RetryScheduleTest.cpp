/*
 * Checks retryPauseMs(), which works out how many milliseconds to wait before a download is tried
 * again. It takes the limits, the attempt counted from 0, the server's Retry-After in seconds and
 * a chance value passed in by the caller, so the results are repeatable. The tables cover the
 * doubling pause, a Retry-After that replaces it, and extreme numbers that would overflow in plain
 * int or 64-bit arithmetic.
 */
#include "platform/downloads/RetrySchedule.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 MostSeconds = std::numeric_limits<qint64>::max();
constexpr qint64 LeastSeconds = std::numeric_limits<qint64>::min();
// "Fri, 31 Dec 9999 23:59:59 GMT" as curl reads it: that many seconds from now (here, from 2024).
constexpr qint64 FarFutureDate = 253'402'300'799 - 1'704'067'200;

DownloadLimits limitsOf(int baseMs, int maxMs, int afterMaxMs)
{
    DownloadLimits limits;
    limits.retryBaseMs = baseMs;
    limits.retryMaxMs = maxMs;
    limits.retryAfterMaxMs = afterMaxMs;
    return limits;
}

} // namespace

TEST(RetryScheduleTest, ThePauseDoublesUpToItsCapAndHalfOfItIsLeftToChance)
{
    const DownloadLimits limits; // 1 s, doubling up to 30 s
    // Attempt 4 gives 1000 * 2^4 = 16000 ms; attempt 5 would give 32000 and is cut to 30000.
    // Chance then takes away up to half: 0.5 turns 1000 into 1000 - 0.5 * 500 = 750. A chance of 1
    // or more counts as the full half, while a negative, NaN or infinite one takes nothing away.
    const struct
    {
        int attempt;
        double chance;
        int pauseMs;
    } cases[] = {
        {0, 0.0, 1000},         {0, 0.5, 750},           {0, 0.9999999, 500},
        {1, 0.0, 2000},         {4, 0.0, 16'000},        {5, 0.0, 30'000},
        {5, 0.9999999, 15'000}, {40, 0.0, 30'000},       {INT_MAX, 0.0, 30'000},
        {-3, 0.0, 1000},        {0, 1.0, 500},           {0, 7.0, 500},
        {0, -1.0, 1000},        {0, std::nan(""), 1000}, {0, std::numeric_limits<double>::infinity(), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << ", chance " << c.chance);
        EXPECT_EQ(retryPauseMs(limits, c.attempt, 0, c.chance), c.pauseMs);
    }
}

TEST(RetryScheduleTest, ARetryAfterIsBelievedUpToItsCapWhateverTheNumber)
{
    // The cap has to be applied before seconds become milliseconds: MostSeconds / 1000 + 1 is
    // 9223372036854776, and a thousand times that is just past the largest qint64. A Retry-After
    // of zero or less counts as none and falls back to the doubling pause, here 1000 ms, whereas a
    // cap of zero or less gives no pause at all.
    const struct
    {
        const char* name;
        DownloadLimits limits;
        qint64 retryAfterSeconds;
        int pauseMs;
    } cases[] = {
        {"one second", {}, 1, 1000},
        {"just below the cap", {}, 59, 59'000},
        {"at the cap", {}, 60, 60'000},
        {"past the cap", {}, 61, 60'000},
        {"a far-future date", {}, FarFutureDate, 60'000},
        {"the largest number", {}, MostSeconds, 60'000},
        {"overflows when multiplied", {}, MostSeconds / 1000 + 1, 60'000},
        {"the largest cap", limitsOf(1000, 30'000, INT_MAX), MostSeconds, INT_MAX},
        {"a cap below a second", limitsOf(1000, 30'000, 250), 1, 250},
        {"no pause allowed", limitsOf(1000, 30'000, 0), 5, 0},
        {"a negative cap", limitsOf(1000, 30'000, -5), MostSeconds, 0},
        // A date in the past, a number curl could not read (garbage): the usual pause instead.
        {"a past date", {}, -3600, 1000},
        {"the most negative number", {}, LeastSeconds, 1000},
        {"none or garbage", {}, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retryPauseMs(c.limits, 0, c.retryAfterSeconds, 0.0), c.pauseMs);
    }
}

TEST(RetryScheduleTest, LimitsAtTheirExtremesGiveAPauseWithinThem)
{
    // The bounds are half of the capped pause and the whole of it. A base of 5000 with a cap of
    // 100 is cut to 100 first, so the pause lies between 50 and 100. A base of 0 stays 0 however
    // often it is doubled, and negative limits give 0 rather than a negative pause.
    const struct
    {
        const char* name;
        DownloadLimits limits;
        int attempt;
        int leastMs;
        int mostMs;
    } cases[] = {
        {"largest base and cap", limitsOf(INT_MAX, INT_MAX, 0), 20, INT_MAX / 2, INT_MAX},
        {"largest base, past the doublings", limitsOf(INT_MAX, INT_MAX, 0), INT_MAX, INT_MAX / 2, INT_MAX},
        {"a cap below the base", limitsOf(5000, 100, 0), 0, 50, 100},
        {"no base", limitsOf(0, 30'000, 0), 7, 0, 0},
        {"negative base and cap", limitsOf(-1, -1, -1), 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No chance, a quarter and almost one, to reach both ends of the permitted range and a
        // point between them.
        for (const double chance : {0.0, 0.25, 0.9999999}) {
            const int pause = retryPauseMs(c.limits, c.attempt, 0, chance);
            EXPECT_GE(pause, c.leastMs) << "chance " << chance;
            EXPECT_LE(pause, c.mostMs) << "chance " << chance;
        }
    }
}
