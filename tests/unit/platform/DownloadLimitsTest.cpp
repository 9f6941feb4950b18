#include "platform/DownloadLimits.h"

#include <gtest/gtest.h>

TEST(DownloadLimitsTest, AFrontEndsChoicesBecomeTheLimitsAndTheRestStaysAsEveryDownloadHasIt)
{
    constexpr qint64 MiB = 1024 * 1024;
    const struct
    {
        const char* name;
        DownloadChoices choices;
        int connections;
        int transfersAtOnce;
    } cases[] = {
        {"the window's", {.maxBytes = 5 * MiB}, 0, 32},
        {"six to a host", {.maxBytes = 1024 * MiB, .connectionsPerHost = 6, .retries = 3}, 0, 32},
        {"one after another", {.maxBytes = 10 * MiB, .connectionsPerHost = 1, .retries = 0}, 1, 1},
        {"no limit to a host", {.maxBytes = 1, .connectionsPerHost = 0, .retries = 9}, 0, 32},
    };
    const DownloadLimits defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DownloadLimits limits = DownloadLimitsFor(c.choices);
        EXPECT_EQ(limits.maxBytes, c.choices.maxBytes);
        EXPECT_EQ(limits.connectionsPerHost, c.choices.connectionsPerHost);
        EXPECT_EQ(limits.retries, c.choices.retries);
        EXPECT_EQ(limits.connections, c.connections);
        EXPECT_EQ(limits.transfersAtOnce(), c.transfersAtOnce);
        EXPECT_EQ(limits.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
        EXPECT_EQ(limits.retryAfterMaxMs, defaults.retryAfterMaxMs);
    }
}

TEST(DownloadLimitsTest, TransfersAtOnceKeepToTheLowerOfTransfersAndConnections)
{
    const struct
    {
        int transfers;
        int connections;
        int atOnce;
    } cases[] = {{32, 0, 32}, {0, 0, 32}, {-4, 0, 32}, {10, 0, 10}, {32, 4, 4}, {3, 8, 3}, {0, 64, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transfers << " transfers, " << c.connections << " connections");
        DownloadLimits limits;
        limits.transfers = c.transfers;
        limits.connections = c.connections;
        EXPECT_EQ(limits.transfersAtOnce(), c.atOnce);
    }
}
