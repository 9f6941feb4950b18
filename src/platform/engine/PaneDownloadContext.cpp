#include "platform/engine/PaneDownloadContext.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

class PaneDownloadContext::CookieCopy final : public QObject
{
public:
    explicit CookieCopy(QWebEngineProfile* profile);

    const QList<QNetworkCookie>& cookies() const { return m_cookies; }

private:
    void keep(const QNetworkCookie& cookie);
    void forget(const QNetworkCookie& cookie);

    QList<QNetworkCookie> m_cookies;
};

namespace {

const QString CookieCopyName = QStringLiteral("PaneDownloadContext::CookieCopy");

// Adds the same headers to every request of a page.
class HeaderInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    HeaderInterceptor(QList<RequestHeader> headers, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_headers(std::move(headers))
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        for (const RequestHeader& header : m_headers)
            info.setHttpHeader(header.name, header.value);
    }

private:
    const QList<RequestHeader> m_headers;
};

} // namespace

PaneDownloadContext::CookieCopy::CookieCopy(QWebEngineProfile* profile) : QObject(profile)
{
    setObjectName(CookieCopyName);
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) { keep(cookie); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { forget(cookie); });
    store->loadAllCookies();
}

void PaneDownloadContext::CookieCopy::keep(const QNetworkCookie& cookie)
{
    // A new value of a cookie comes as the old one removed and the new one added; replacing keeps it right even
    // when the two come the other way round.
    forget(cookie);
    m_cookies.append(cookie);
}

void PaneDownloadContext::CookieCopy::forget(const QNetworkCookie& cookie)
{
    m_cookies.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

PaneDownloadContext::PaneDownloadContext(QWebEnginePage& page) : m_page(page), m_cookies(cookieCopyOf(page.profile()))
{
}

PaneDownloadContext::~PaneDownloadContext() = default;

PaneDownloadContext::CookieCopy* PaneDownloadContext::cookieCopyOf(QWebEngineProfile* profile)
{
    const auto children = profile->findChildren<QObject*>(CookieCopyName, Qt::FindDirectChildrenOnly);
    for (QObject* child : children) {
        if (auto* copy = dynamic_cast<CookieCopy*>(child))
            return copy;
    }
    return new CookieCopy(profile);
}

void PaneDownloadContext::forgetDocument()
{
    m_referrerPolicy.clear();
    m_pictureReferrerPolicies.clear();
    m_pictureFrames.clear();
}

void PaneDownloadContext::setReferrerPolicies(const QString& policy, QHash<QString, QString> pictures)
{
    m_referrerPolicy = policy;
    m_pictureReferrerPolicies = std::move(pictures);
}

void PaneDownloadContext::setRequestHeaders(const QList<RequestHeader>& headers)
{
    m_requestHeaders = headers;
    m_page.setUrlRequestInterceptor(headers.isEmpty() ? nullptr : new HeaderInterceptor(headers, &m_page));
}

DownloadContext PaneDownloadContext::forPage(const QUrl& page) const
{
    DownloadContext context;
    context.referer = refererFor(page);
    context.userAgent = m_page.profile()->httpUserAgent();
    context.referrerPolicy = m_referrerPolicy;
    context.pictureReferrerPolicies = m_pictureReferrerPolicies;
    context.headers = m_requestHeaders;
    context.pictureFrames = m_pictureFrames;
    if (!m_cookies)
        return context;
    // Cookies come while a page loads, so this page's host is the best guess for one without a domain. The store
    // reports an expired cookie as removed only when it next looks at it.
    const QString originHost = page.host();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QNetworkCookie& cookie : m_cookies->cookies()) {
        const std::optional<DownloadCookie> converted = downloadCookieFrom(cookie, originHost);
        if (!converted || (converted->expires != 0 && converted->expires <= now))
            continue;
        // A page that is no web page (a local file) is no cookie's site: its pictures get only the cookies that go
        // to other sites too.
        if (!page.isEmpty() && context.referer.isEmpty() &&
            !(converted->sameSite == CookieSameSite::None && converted->secure))
            continue;
        context.cookies.append(*converted);
    }
    return context;
}

QString PaneDownloadContext::refererFor(const QUrl& page)
{
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return page.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

std::optional<DownloadCookie> PaneDownloadContext::downloadCookieFrom(const QNetworkCookie& cookie,
                                                                      const QString& originHost)
{
    DownloadCookie converted;
    // The engine writes a cookie for a whole domain with a leading dot and a cookie for one host without.
    converted.domain = cookie.domain();
    while (converted.domain.startsWith(QLatin1Char('.'))) {
        converted.domain.remove(0, 1);
        converted.includeSubdomains = true;
    }
    if (converted.domain.isEmpty()) {
        converted.domain = originHost;
        converted.includeSubdomains = false;
    }
    if (converted.domain.isEmpty() || cookie.name().isEmpty())
        return std::nullopt;
    converted.path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    converted.secure = cookie.isSecure();
    // A cookie dated before 1970 has expired; 1 keeps it apart from a session cookie.
    converted.expires = cookie.isSessionCookie() ? 0 : qMax<qint64>(1, cookie.expirationDate().toSecsSinceEpoch());
    converted.name = QString::fromUtf8(cookie.name());
    converted.value = QString::fromUtf8(cookie.value());
    switch (cookie.sameSitePolicy()) {
    case QNetworkCookie::SameSite::None:
        converted.sameSite = CookieSameSite::None;
        break;
    case QNetworkCookie::SameSite::Strict:
        converted.sameSite = CookieSameSite::Strict;
        break;
    case QNetworkCookie::SameSite::Default:
    case QNetworkCookie::SameSite::Lax:
        converted.sameSite = CookieSameSite::Lax;
        break;
    }
    return converted;
}
