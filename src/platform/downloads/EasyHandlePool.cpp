#include "platform/downloads/EasyHandlePool.h"

#include "platform/downloads/CurlOptions.h"

EasyHandlePool::Taken EasyHandlePool::take(const std::shared_ptr<CookieJar>& jar)
{
    Taken taken;
    if (!m_idle.empty()) {
        taken.handle = std::move(m_idle.back());
        m_idle.pop_back();
    } else {
        taken = newHandle();
        if (taken.handle == nullptr)
            return taken;
    }
    taken.problem = taken.handle->useJar(jar);
    if (!taken.problem.isEmpty())
        taken.handle.reset();
    return taken;
}

void EasyHandlePool::putBack(std::unique_ptr<EasyHandle> handle)
{
    if (handle != nullptr)
        m_idle.push_back(std::move(handle));
}

EasyHandlePool::Taken EasyHandlePool::newHandle() const
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return {nullptr, QStringLiteral("the download service could not be started")};
    auto handle = std::make_unique<EasyHandle>(curl);
    CurlOptions options(curl);
    options.set(CURLOPT_ERRORBUFFER, handle->errors(), "its error buffer");
    // Timeout signals would hit the whole program; the threaded resolver keeps its timeouts without them.
    options.set(CURLOPT_NOSIGNAL, 1L, "working without signals");
    // Local files are read without curl (LocalFileReads). A web server may send us elsewhere on the web, never into
    // the local file system.
    options.set(CURLOPT_PROTOCOLS_STR, "http,https", "the restriction to http and https");
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https", "the restriction of redirects to http and https");
    options.set(CURLOPT_FOLLOWLOCATION, 1L, "following redirects");
    options.set(CURLOPT_MAXREDIRS, m_limits.maxRedirects, "the redirect limit");
    // No CURLOPT_FAILONERROR: it would end an error answer before its Retry-After is read. CurlTransfer keeps
    // nothing of an error page instead.
    options.set(CURLOPT_CONNECTTIMEOUT, m_limits.connectTimeoutSeconds, "the time to connect");
    options.set(CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond, "the lowest speed");
    options.set(CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds, "the time below the lowest speed");
    options.set(CURLOPT_TIMEOUT, m_limits.totalTimeoutSeconds, "the time a download may take");
    // Every encoding curl can decode is asked for (""), and an answer is saved decoded, as a browser shows it.
    // CurlTransfer counts the decoded bytes, so that a small compressed answer that unfolds past the limit ends as
    // "too large" once its decoded bytes pass it, with no more than that on the disk.
    options.set(CURLOPT_ACCEPT_ENCODING, "", "the compressed answers");
    // Refused before the transfer when the server announces the length (of the encoded answer, if encoded);
    // CurlTransfer counts the rest.
    if (m_limits.maxBytes > 0)
        options.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBytes), "the size limit");
    // The cookie engine, with no file to read; its store is the context's jar (EasyHandle::useJar).
    options.set(CURLOPT_COOKIEFILE, "", "the cookie engine");
    if (!options.ok())
        return {nullptr, options.problem()};
    return {std::move(handle), {}};
}
