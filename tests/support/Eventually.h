#pragma once

// Waiting for what the window does on its own time, in GoogleTest tests. Qt Test's QTRY_* report to Qt Test's own
// log, which a GoogleTest run does not read: a QTRY_VERIFY that times out there ends the function without failing
// the test. These wait the same way (the event loop runs) and fail the GoogleTest test.

#include <QTest>

#include <gtest/gtest.h>

inline constexpr int kEventuallyMs = 10000;

#define WEBPIX_WAIT_FOR(condition, ms) QTest::qWaitFor([&] { return bool(condition); }, ms)

#define EXPECT_EVENTUALLY_WITHIN(ms, condition) EXPECT_TRUE(WEBPIX_WAIT_FOR(condition, ms)) << "never held: " #condition
#define ASSERT_EVENTUALLY_WITHIN(ms, condition) ASSERT_TRUE(WEBPIX_WAIT_FOR(condition, ms)) << "never held: " #condition
#define EXPECT_EVENTUALLY(condition) EXPECT_EVENTUALLY_WITHIN(kEventuallyMs, condition)
#define ASSERT_EVENTUALLY(condition) ASSERT_EVENTUALLY_WITHIN(kEventuallyMs, condition)

// Waits until the two are equal, then compares them, so that a failure shows both values.
#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                                         \
    do {                                                                                                               \
        static_cast<void>(WEBPIX_WAIT_FOR((actual) == (expected), kEventuallyMs));                                     \
        EXPECT_EQ(actual, expected);                                                                                   \
    } while (false)
#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                                         \
    do {                                                                                                               \
        static_cast<void>(WEBPIX_WAIT_FOR((actual) == (expected), kEventuallyMs));                                     \
        ASSERT_EQ(actual, expected);                                                                                   \
    } while (false)
