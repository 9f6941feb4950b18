/*
 * Prepares once what the downloads of a context share: the User-Agent, a header list and two
 * cookie stores. The constructor fills them, and jarFor() then picks a store for each address by
 * comparing its scheme with the page's. Whatever cannot be prepared leaves its reason in
 * m_problem.
 */
#include "platform/downloads/CurlSession.h"

#include "platform/downloads/DownloadRequest.h"

CurlSession::CurlSession(const DownloadContext& context) : DownloadSession(context)
{
    m_userAgent = context.userAgent.isEmpty() ? QByteArray(DownloadRequest::defaultUserAgent())
                                              : DownloadRequest::headerValue(context.userAgent);
    m_page = QUrl::fromEncoded(DownloadRequest::refererValue(context.referer));
    for (const RequestHeader& header : context.headers) {
        const QByteArray line = header.name + ": " + DownloadRequest::headerValue(QString::fromUtf8(header.value));
        curl_slist* appended = curl_slist_append(m_headers, line.constData());
        // A failed append leaves the list built so far untouched in m_headers, so the destructor
        // still frees it. Returning here leaves both cookie stores unfilled.
        if (appended == nullptr) {
            m_problem = QStringLiteral("the header %1 could not be added").arg(QString::fromUtf8(header.name));
            return;
        }
        m_headers = appended;
    }
    // curl sends a cookie only to the hosts in its scope, which are of the cookie's site: choosing the cookies by
    // their site once chooses them for every request and every redirect hop.
    loadCookies(*m_jar,
                [this](const DownloadCookie& cookie) { return DownloadRequest::cookieGoesWithPage(cookie, m_page); });
    loadCookies(*m_otherSchemeJar,
                [](const DownloadCookie& cookie) { return cookie.sameSite == CookieSameSite::None && cookie.secure; });
}

CurlSession::~CurlSession()
{
    curl_slist_free_all(m_headers);
}

const std::shared_ptr<CookieJar>& CurlSession::jarFor(const QString& address) const
{
    const QUrl target = QUrl::fromEncoded(DownloadRequest::encodeAddress(address));
    // An http picture on an https page gets m_otherSchemeJar, an https one m_jar. Without a page
    // there is nothing to compare, and m_jar serves every address.
    const bool otherScheme = !m_page.isEmpty() && target.scheme().compare(m_page.scheme(), Qt::CaseInsensitive) != 0;
    return otherScheme ? m_otherSchemeJar : m_jar;
}

void CurlSession::loadCookies(CookieJar& jar, const std::function<bool(const DownloadCookie&)>& goes)
{
    QList<QByteArray> lines;
    for (const DownloadCookie& cookie : context().cookies) {
        const QByteArray line = DownloadRequest::cookieFileLine(cookie);
        if (!line.isEmpty() && goes(cookie))
            lines.append(line);
    }
    const QString problem = jar.add(lines);
    // The first problem is kept; a later store neither replaces nor clears it.
    if (m_problem.isEmpty())
        m_problem = problem;
}
