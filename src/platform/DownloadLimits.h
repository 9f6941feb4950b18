#pragma once

#include <QtGlobal>

// Bounds that keep downloads from blocking a command for ever or filling the disk, and how many run at once.
struct DownloadLimits
{
    // Per download; zero switches a bound off.
    long connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 512; // slower than this for lowSpeedSeconds ends the transfer
    long lowSpeedSeconds = 30;
    long totalTimeoutSeconds = 600;    // a server that drips forever still ends
    qint64 maxBytes = qint64(1) << 30; // one download's bytes; past them it fails as "too large"
    long maxRedirects = 10;            // as curl takes it: 0 follows none, -1 any number

    // At once. Downloads beyond these wait, in the order they were started.
    int connectionsPerHost = 6; // open connections to one host, as browsers keep them; 0: no limit
    // Downloads under way over all hosts, and so open connections at most; 1 runs one download after another.
    // 0: no limit but `transfers`.
    int connections = 0;
    // Downloads under way, each with an open temporary file, when `connections` sets no lower bound. 0: 32.
    int transfers = 32;

    // A transfer that fails for a passing reason (no connection, a broken or stalled connection, a timeout, HTTP
    // 408, 429, 500, 502, 503, 504) is tried again up to `retries` times, each time from its first byte. The pause
    // before a retry doubles from retryBaseMs up to retryMaxMs, of which a random part is left out so that many
    // pictures do not come back at the same moment; a server's Retry-After replaces it, up to retryAfterMaxMs.
    int retries = 3;
    int retryBaseMs = 1000;
    int retryMaxMs = 30'000;
    int retryAfterMaxMs = 60'000;

    // How many downloads are under way at most, by `transfers` and `connections`.
    int transfersAtOnce() const;
};

// What a person chooses of the limits: in the window's settings (UserSettings.h) or in batch mode's options. The rest
// is as every download has it.
struct DownloadChoices
{
    qint64 maxBytes = DownloadLimits().maxBytes;
    int connectionsPerHost = DownloadLimits().connectionsPerHost; // 1: one download after another, whatever the host
    int retries = DownloadLimits().retries;
};

// The one place where a front end's choices become the downloader's limits.
DownloadLimits DownloadLimitsFor(const DownloadChoices& choices);
