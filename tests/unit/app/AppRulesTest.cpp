/*
 * Checks rules that turn plain values into plain results: text from a date or a program path, a
 * bounded position and its percentage, the place of a window on a screen area, and the time
 * between repaints. The table tests name the failing input in their message. The BoundedRange
 * tests call one object step by step, so each check depends on the calls before it.
 */
#include "app/ApplicationTitle.h"
#include "app/DateText.h"
#include "common/AppError.h"
#include "window/BoundedRange.h"
#include "window/RepaintPace.h"
#include "window/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(DateText, RemovesSlashesAndKeepsOtherSeparators)
{
    // A one-digit day and month show whether the locale's pattern pads them: M/d/yy gives 1/5/24,
    // which becomes 1524.
    const QDate date(2024, 1, 5);
    struct Case
    {
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), "202415"},      // yyyy/M/d
        {QLocale(QLocale::English, QLocale::UnitedStates), "1524"}, // M/d/yy
        {QLocale(QLocale::Swedish, QLocale::Sweden), "2024-01-05"}, // dashes stay
        {QLocale(QLocale::German, QLocale::Germany), "05.01.24"},   // dots stay
        {QLocale::c(), "2024-01-05"},                               // no pattern of its own: ISO
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateText(date, c.locale), QString::fromUtf8(c.expected)) << c.locale.name().toStdString();
}

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotWithTheRestInLowerCase)
{
    // The folder goes first, then everything from the first dot on, so a name that starts with a
    // dot gives an empty title. The first letter keeps its case: WebPix becomes Webpix.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/webpix", "webpix"},
        {"/opt/WebPix/WebPix.bin", "Webpix"},
        {"WEBPIX.tar.gz", "Webpix"},
        {"./qxImgUrl", "qximgurl"},
        {"/x/.hidden", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitle(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

TEST(BoundedRange, PositionsAreHeldWithinTheRange)
{
    BoundedRange range(QStringLiteral("ProgressCounter"), BoundedRange::InvalidRange::Refuse);
    // No maximum has been set yet, so this shows the starting range of 0 to 100.
    range.setPosition(150);
    EXPECT_EQ(range.position(), 100);
    range.setPosition(-3);
    EXPECT_EQ(range.position(), 0);
    range.setMaximum(10);
    range.setPosition(11);
    EXPECT_EQ(range.position(), 10);
    range.setPosition(4);
    EXPECT_EQ(range.percentDone(), 40);
}

TEST(BoundedRange, TheCounterRefusesAMaximumBelowItsMinimum)
{
    BoundedRange counter(QStringLiteral("ProgressCounter"), BoundedRange::InvalidRange::Refuse);
    counter.setMaximum(5);
    counter.setPosition(3);
    // A refused maximum must change nothing: the maximum and the position set above have to
    // survive the exception.
    try {
        counter.setMaximum(-1);
        FAIL() << "expected an error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("ProgressCounter property out of range"));
    }
    EXPECT_EQ(counter.maximum(), 5);
    EXPECT_EQ(counter.position(), 3);
}

TEST(BoundedRange, TheGaugeLowersItsValueWithItsMaximum)
{
    BoundedRange gauge(QStringLiteral("Gauge"), BoundedRange::InvalidRange::Clamp);
    gauge.setPosition(80);
    // The position of 80 no longer fits and follows the maximum down to 50, which makes the gauge
    // full.
    gauge.setMaximum(50);
    EXPECT_EQ(gauge.position(), 50);
    EXPECT_EQ(gauge.percentDone(), 100);
    gauge.setMaximum(-5); // clamped to the minimum: an empty range shows 0
    EXPECT_EQ(gauge.maximum(), 0);
    EXPECT_EQ(gauge.position(), 0);
    EXPECT_EQ(gauge.percentDone(), 0);
}

TEST(BoundedRange, PercentIsTruncatedToWholePercent)
{
    BoundedRange gauge(QStringLiteral("Gauge"), BoundedRange::InvalidRange::Clamp);
    gauge.setMaximum(3);
    gauge.setPosition(2);
    // 200 / 3 is 66.67, and the fraction is cut, not rounded.
    EXPECT_EQ(gauge.percentDone(), 66);
}

TEST(WindowPlacement, FitsTheWindowAndItsMinimumIntoTheAvailableAreaOfSmallScreens)
{
    const QSize designed(1366, 850);
    const QSize minimum(1360, 850);
    struct Case
    {
        QRect available;
        WindowPlacement expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {{1360, 850}, {277, 115, 1366, 850}}},  // room to spare: centred, as designed
        {{0, 0, 1366, 850}, {{1360, 850}, {0, 0, 1366, 850}}},       // holds the window exactly
        {{0, 0, 1366, 768}, {{1360, 768}, {0, 0, 1366, 768}}},       // the laptop screen: as high as the screen
        {{0, 27, 1366, 741}, {{1360, 741}, {0, 27, 1366, 741}}},     // a panel along the top
        {{0, 0, 1280, 1024}, {{1280, 850}, {0, 87, 1280, 850}}},     // narrower: as wide as the screen
        {{1920, 0, 1024, 600}, {{1024, 600}, {1920, 0, 1024, 600}}}, // a small second screen on the right
    };
    for (const Case& c : cases) {
        // Each axis is cut to the available area on its own; the space left over is halved and
        // added to the area's corner: (1920 - 1366) / 2 = 277 and (1080 - 850) / 2 = 115. The
        // minimum shrinks too, since a larger one would not let the window fit.
        const WindowPlacement placement = PlaceWindow(designed, minimum, c.available);
        EXPECT_EQ(placement.minimum, c.expected.minimum) << c.available.width() << "x" << c.available.height();
        EXPECT_EQ(placement.frame, c.expected.frame) << c.available.width() << "x" << c.available.height();
    }
}

TEST(RepaintPace, KeepsCompositionsToATenthOfTheTimeAndRepaintsTwentyToTwoTimesASecond)
{
    // The intervals fit ten times the median composition, held between 50 and 500 ms. For 230, 22,
    // 21, 23, 22 the median is 22, so the outlier does not count; in the last row the newest seven
    // are three 100s and four 10s, median 10, giving 100.
    const struct
    {
        const char* what;
        QList<qint64> composedMs;
        int intervalMs;
    } cases[] = {
        {"nothing composed yet", {}, 50},
        {"a GPU", {1, 2, 1}, 50},
        {"software OpenGL", {22, 21, 23, 22}, 220},
        {"one slow composition, a pane shown first", {230, 22, 21, 23, 22}, 220},
        {"very slow compositions", {300, 400, 300}, 500},
        {"only the last seven count", {100, 100, 100, 100, 100, 100, 100, 10, 10, 10, 10}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RepaintPace pace;
        // The pace takes nanoseconds, the table is in milliseconds.
        for (qint64 composed : c.composedMs)
            pace.composed(composed * 1000000);
        EXPECT_EQ(pace.intervalMs(), c.intervalMs);
    }
}
