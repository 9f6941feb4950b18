#include "platform/downloads/EasyHandle.h"

#include "platform/downloads/CurlOptions.h"

EasyHandle::~EasyHandle()
{
    // Leaves the store before the jar may go.
    curl_easy_cleanup(m_curl);
}

QString EasyHandle::useJar(const std::shared_ptr<CookieJar>& jar)
{
    if (m_jar == jar)
        return {};
    if (jar != nullptr && !jar->problem().isEmpty())
        return jar->problem();
    CurlOptions options(m_curl);
    options.set(CURLOPT_SHARE, jar != nullptr ? jar->share() : nullptr, "the cookie store");
    // On a failure the old store is kept alive: the handle may still hold it. Such a handle is used no more.
    if (options.ok())
        m_jar = jar;
    return options.problem();
}
