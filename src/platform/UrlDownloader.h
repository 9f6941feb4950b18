#pragma once

#include <QString>

struct DownloadResult
{
    bool ok = false;
    QString error; // plain-words reason when !ok

    explicit operator bool() const { return ok; }
    static DownloadResult success() { return {true, {}}; }
    static DownloadResult failure(const QString& reason) { return {false, reason}; }
};

// Request details that make a picture download look like the page's own request.
struct DownloadContext
{
    QString referer;      // the page the pictures come from; empty for none
    QString userAgent;    // empty: the downloader's default
    QString cookieHeader; // "a=1; b=2" for the picture's host; empty for none
};

// Fetches one address into one local file, synchronously. On failure the file at `path` is left as it was.
class UrlDownloader
{
public:
    virtual ~UrlDownloader() = default;

    virtual DownloadResult downloadUrlToFile(const QString& address, const QString& path) = 0;
    virtual void setContext(const DownloadContext& context) = 0;
};
