#include "platform/engine/PaneDownloadContext.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCertificateError>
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

// Adds the same headers to the page's requests within their scope. The engine asks again at each redirect hop, but
// keeps what the first request of a load carried (WebEnginePane refuses the hops that would take it elsewhere).
class PaneDownloadContext::HeaderInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    HeaderInterceptor(QList<RequestHeader> headers, HeaderScope scope, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_headers(std::move(headers)), m_scope(std::move(scope))
    {
    }

    void setScope(const HeaderScope& scope) { m_scope = scope; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!m_scope.covers(info.requestUrl()))
            return;
        for (const RequestHeader& header : m_headers)
            info.setHttpHeader(header.name, header.value);
    }

private:
    const QList<RequestHeader> m_headers;
    HeaderScope m_scope;
};

namespace {

const QString CookieCopyName = QStringLiteral("PaneDownloadContext::CookieCopy");

// The engine's names of its certificate errors (QWebEngineCertificateError::Type holds its net error codes).
const char* certificateErrorName(int code)
{
    switch (code) {
    case -150:
        return "ERR_SSL_PINNED_KEY_NOT_IN_CERT_CHAIN";
    case -200:
        return "ERR_CERT_COMMON_NAME_INVALID";
    case -201:
        return "ERR_CERT_DATE_INVALID";
    case -202:
        return "ERR_CERT_AUTHORITY_INVALID";
    case -203:
        return "ERR_CERT_CONTAINS_ERRORS";
    case -204:
        return "ERR_CERT_NO_REVOCATION_MECHANISM";
    case -205:
        return "ERR_CERT_UNABLE_TO_CHECK_REVOCATION";
    case -206:
        return "ERR_CERT_REVOKED";
    case -207:
        return "ERR_CERT_INVALID";
    case -208:
        return "ERR_CERT_WEAK_SIGNATURE_ALGORITHM";
    case -210:
        return "ERR_CERT_NON_UNIQUE_NAME";
    case -211:
        return "ERR_CERT_WEAK_KEY";
    case -212:
        return "ERR_CERT_NAME_CONSTRAINT_VIOLATION";
    case -213:
        return "ERR_CERT_VALIDITY_TOO_LONG";
    case -214:
        return "ERR_CERTIFICATE_TRANSPARENCY_REQUIRED";
    case -215:
        return "ERR_CERT_SYMANTEC_LEGACY";
    case -217:
        return "ERR_CERT_KNOWN_INTERCEPTION_BLOCKED";
    case -218:
        return "ERR_SSL_OBSOLETE_VERSION";
    default:
        return nullptr;
    }
}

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
    // Left unanswered, the engine refuses the certificate; the downloads, which trust another store, must too.
    m_certificateErrors = QObject::connect(
        &page, &QWebEnginePage::certificateError, &page, [this](const QWebEngineCertificateError& error) {
            const QString host = error.url().host().toLower();
            if (!host.isEmpty() && !m_untrustedHosts.contains(host))
                m_untrustedHosts.insert(host, certificateRefusal(host, int(error.type()), error.description()));
        });
}

PaneDownloadContext::~PaneDownloadContext()
{
    // The page may outlive this, with the window that holds it.
    QObject::disconnect(m_certificateErrors);
}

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

void PaneDownloadContext::addReferrerPolicies(const QString& policy, const QHash<QString, QString>& pictures)
{
    m_referrerPolicy = policy;
    for (auto picture = pictures.cbegin(); picture != pictures.cend(); ++picture) {
        if (!m_pictureReferrerPolicies.contains(picture.key()))
            m_pictureReferrerPolicies.insert(picture.key(), picture.value());
    }
}

void PaneDownloadContext::setRequestHeaders(const QList<RequestHeader>& headers, bool everywhere)
{
    m_requestHeaders = headers;
    m_headerScope.everywhere = everywhere;
    HeaderInterceptor* const old = m_interceptor;
    m_interceptor = headers.isEmpty() ? nullptr : new HeaderInterceptor(headers, m_headerScope, &m_page);
    m_page.setUrlRequestInterceptor(m_interceptor);
    delete old;
}

void PaneDownloadContext::setHeaderSite(const QUrl& page)
{
    m_headerScope.site = HeaderScope::ofPage(page).site;
    if (m_interceptor)
        m_interceptor->setScope(m_headerScope);
}

QString PaneDownloadContext::certificateRefusal(const QString& host, int code, const QString& description)
{
    const char* name = certificateErrorName(code);
    const QString error = name != nullptr ? QString::fromLatin1(name) : QStringLiteral("error %1").arg(code);
    QString reason = QStringLiteral("the browser refused the certificate of %1 (%2").arg(host, error);
    const QString said = description.simplified();
    if (!said.isEmpty())
        reason += QStringLiteral(": ") + said;
    return reason + QLatin1Char(')');
}

DownloadContext PaneDownloadContext::forPage(const QUrl& page) const
{
    DownloadContext context;
    context.referer = refererFor(page);
    context.userAgent = m_page.profile()->httpUserAgent();
    context.referrerPolicy = m_referrerPolicy;
    context.pictureReferrerPolicies = m_pictureReferrerPolicies;
    context.headers = m_requestHeaders;
    context.headerScope = m_headerScope;
    context.pictureFrames = m_pictureFrames;
    context.untrustedHosts = m_untrustedHosts;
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
