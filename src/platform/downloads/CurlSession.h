#pragma once

#include "platform/Downloader.h"
#include "platform/downloads/CookieJar.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <curl/curl.h>

#include <functional>
#include <memory>

// What every download of one group's context sends, with the cookie stores they share.
class CurlSession final : public DownloadSession
{
public:
    explicit CurlSession(const DownloadContext& context);
    ~CurlSession() override;
    Q_DISABLE_COPY_MOVE(CurlSession)

    const QByteArray& userAgent() const { return m_userAgent; }
    // The context's own headers; null for none.
    curl_slist* headers() const { return m_headers; }
    // The cookies that go with a request for `address`.
    const std::shared_ptr<CookieJar>& jarFor(const QString& address) const;
    // Why the downloads of this context cannot send what it asks (its headers, its cookies); they fail with it
    // rather than go without. Empty when they can.
    const QString& problem() const { return m_problem; }

private:
    void loadCookies(CookieJar& jar, const std::function<bool(const DownloadCookie&)>& goes);

    QByteArray m_userAgent;
    curl_slist* m_headers = nullptr;
    QUrl m_page; // the page the pictures come from, whose site decides which cookies go
    // The cookies for requests of the page's scheme: those of the page's own site, and the SameSite=None ones of
    // other sites; a request of the other scheme is another site's and gets the SameSite=None ones alone.
    std::shared_ptr<CookieJar> m_jar = std::make_shared<CookieJar>();
    std::shared_ptr<CookieJar> m_otherSchemeJar = std::make_shared<CookieJar>();
    QString m_problem;
};
