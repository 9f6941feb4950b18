#include "platform/downloads/CookieJar.h"

#include "platform/downloads/CurlOptions.h"

namespace {

QString cookieProblem(const QString& reason)
{
    return QStringLiteral("the page's cookies cannot go with the downloads: %1").arg(reason);
}

} // namespace

CookieJar::CookieJar() : m_share(curl_share_init())
{
    if (m_share == nullptr) {
        m_problem = cookieProblem(QStringLiteral("curl could not make a cookie store"));
        return;
    }
    const CURLSHcode shared = curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    if (shared != CURLSHE_OK)
        m_problem = cookieProblem(QString::fromUtf8(curl_share_strerror(shared)));
}

CookieJar::~CookieJar()
{
    if (m_share == nullptr)
        return;
    // Every handle has left the store by now (EasyHandle); one that had not would keep it.
    const CURLSHcode cleaned = curl_share_cleanup(m_share);
    if (cleaned != CURLSHE_OK)
        qWarning("webpix: curl_share_cleanup: %s", curl_share_strerror(cleaned));
}

QString CookieJar::add(const QList<QByteArray>& lines)
{
    if (!m_problem.isEmpty())
        return m_problem;
    if (lines.isEmpty())
        return {};
    // A handle of its own carries them in: a download's handle may still be in a transfer.
    CURL* loader = curl_easy_init();
    if (loader == nullptr)
        return cookieProblem(QStringLiteral("curl could not make a handle"));
    CurlOptions options(loader);
    options.set(CURLOPT_SHARE, m_share, "the cookie store");
    for (const QByteArray& line : lines)
        options.set(CURLOPT_COOKIELIST, line.constData(), "a cookie of the page");
    curl_easy_cleanup(loader); // leaves the cookies in the store
    return options.problem();
}
