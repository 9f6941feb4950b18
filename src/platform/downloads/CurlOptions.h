#pragma once

#include <QString>

#include <curl/curl.h>

// Sets options of an easy handle one after another. After the first that curl refuses the rest are not tried, and
// problem() says in plain words which it was and why: a download without all of its options does not run.
class CurlOptions final
{
public:
    explicit CurlOptions(CURL* curl) : m_curl(curl) {}

    // `what` names what the option is for, as the reason tells it ("the redirect limit").
    template <typename Value>
    CurlOptions& set(CURLoption option, Value value, const char* what)
    {
        if (m_problem.isEmpty())
            m_problem = refusal(curl_easy_setopt(m_curl, option, value), what);
        return *this;
    }

    bool ok() const { return m_problem.isEmpty(); }
    // Empty while every option was taken.
    const QString& problem() const { return m_problem; }

private:
    static QString refusal(CURLcode code, const char* what);

    CURL* m_curl;
    QString m_problem;
};
