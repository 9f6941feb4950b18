#pragma once

#include "platform/UrlDownloader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <array>
#include <functional>

class PartialDownloadFile;

// Bounds that keep one download from blocking the window for ever. Zero switches a bound off.
struct CurlLimits
{
    long connectTimeoutSeconds = 15;
    long lowSpeedBytesPerSecond = 512; // slower than this for lowSpeedSeconds ends the transfer
    long lowSpeedSeconds = 30;
    long maxRedirects = 10;
    long totalTimeoutSeconds = 600; // a server that drips forever still ends; 0 means no limit
};

// Downloads over http, https and file with libcurl. One easy handle serves every call so that connections to a
// picture host are kept alive between downloads. The target file is replaced only by a complete transfer.
class CurlDownloader final : public UrlDownloader
{
public:
    // keepResponsive runs now and then while a transfer is under way (never more often than every 30 ms), so that
    // the window can repaint during a long download on the user-interface thread.
    explicit CurlDownloader(std::function<void()> keepResponsive = {}, CurlLimits limits = {});
    ~CurlDownloader() override;
    Q_DISABLE_COPY_MOVE(CurlDownloader)

    DownloadResult downloadUrlToFile(const QString& address, const QString& path) override;
    void setContext(const DownloadContext& context) override;

    static const char* defaultUserAgent();

private:
    struct Callbacks; // libcurl's C callbacks, defined where curl.h is included

    DownloadResult transfer(const QByteArray& encodedAddress, const QString& path);
    void applyContext();
    void replaceCookies();
    bool keepResponsiveIfDue();

    void* m_curl = nullptr; // the CURL easy handle; curl.h stays out of this header
    std::function<void()> m_keepResponsive;
    CurlLimits m_limits;
    QList<DownloadCookie> m_cookies;       // of the context, loaded into curl before the next transfer
    bool m_cookiesChanged = false; // the context's cookies still have to replace those in curl's cookie engine
    QElapsedTimer m_sinceResponsive;
    bool m_keepResponsiveFailed = false;
    bool m_busy = false;
    PartialDownloadFile* m_file = nullptr; // the running transfer writes here
    QByteArray m_head;                     // and keeps its first bytes here
    qint64 m_written = 0;
    QByteArray m_userAgent;                // header values of the context, ready for every transfer
    QByteArray m_referer;
    std::array<char, 256> m_errorBuffer{}; // curl's detailed message of the last failure
};
