#pragma once

#include "platform/DownloadTypes.h"

// Fetches one address into one local file, synchronously. On failure the file at `path` is left as it was.
class UrlDownloader
{
public:
    virtual ~UrlDownloader() = default;

    virtual DownloadResult downloadUrlToFile(const QString& address, const QString& path) = 0;
    // Applies to every download from now on. Cookies that servers set during earlier downloads are dropped, so
    // that requests carry no more than the context gives.
    virtual void setContext(const DownloadContext& context) = 0;
};
