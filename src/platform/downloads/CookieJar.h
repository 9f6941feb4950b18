#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <curl/curl.h>

// The cookie store of one context, shared by every easy handle that runs a download of that context: each request
// and each redirect hop carries the cookies in its scope, and a cookie that a server sets reaches the later
// downloads of the same context, as in a browser. A new context gets a new store, so nothing a server set before
// survives it.
class CookieJar final
{
public:
    CookieJar();
    ~CookieJar();
    Q_DISABLE_COPY_MOVE(CookieJar)

    // Null when the store could not be made.
    CURLSH* share() const { return m_share; }
    // Why the store cannot hold the cookies of the downloads; empty when it can. A download that would go without
    // them (or with cookies an earlier context left in its handle) fails with it instead.
    const QString& problem() const { return m_problem; }

    // Puts cookies, lines of the cookie-file format curl reads, into the store. Gives why they could not all go in,
    // or an empty text.
    QString add(const QList<QByteArray>& lines);

private:
    CURLSH* m_share;
    QString m_problem;
};
