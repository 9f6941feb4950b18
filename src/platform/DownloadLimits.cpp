/*
 * Turns a person's choices into limits and works out how many transfers may run together.
 */
#include "platform/DownloadLimits.h"

#include <algorithm>

namespace {

constexpr int DefaultTransfers = 32;

} // namespace

int DownloadLimits::transfersAtOnce() const
{
    const int most = transfers > 0 ? transfers : DefaultTransfers;
    // With transfers 0 and connections 40 this gives min(32, 40) = 32.
    return connections > 0 ? std::min(most, connections) : most;
}

DownloadLimits DownloadLimitsFor(const DownloadChoices& choices)
{
    DownloadLimits limits;
    limits.maxBytes = choices.maxBytes;
    limits.connectionsPerHost = choices.connectionsPerHost;
    limits.retries = choices.retries;
    // Sets the overall bound too, so transfersAtOnce() gives min(32, 1) = 1.
    if (choices.connectionsPerHost == 1)
        limits.connections = 1;
    return limits;
}
