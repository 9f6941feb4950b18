#pragma once

#include "platform/downloads/CookieJar.h"

#include <QString>

#include <curl/curl.h>

#include <array>
#include <memory>

// An easy handle with the options that stay the same for every download (EasyHandlePool), and the cookie store it
// shares now.
class EasyHandle final
{
public:
    // Takes `curl` over; it is cleaned up with this object.
    explicit EasyHandle(CURL* curl) : m_curl(curl) {}
    ~EasyHandle();
    Q_DISABLE_COPY_MOVE(EasyHandle)

    CURL* curl() const { return m_curl; }
    // curl's detailed message of the last failure, once it is the handle's error buffer (CURLOPT_ERRORBUFFER).
    char* errors() { return m_errors.data(); }
    void clearErrors() { m_errors.fill('\0'); }

    // Shares the cookies of `jar` from now on; only while the handle is out of the multi handle. Gives why it could
    // not, or an empty text: the handle then shares none.
    QString useJar(const std::shared_ptr<CookieJar>& jar);

private:
    CURL* m_curl;
    std::shared_ptr<CookieJar> m_jar;
    std::array<char, CURL_ERROR_SIZE> m_errors{};
};
