/*
 * Hands cookies to the browser engine's store and blocks in a local event loop until each one is
 * confirmed or the timeout ends the wait. Confirmations arrive as cookieAdded signals and are
 * matched to the file's cookies by a key that identity() builds the same way for both sides.
 * Cookies still unconfirmed at the end are reported by name and line.
 */
#include "batch/EngineLogin.h"

#include "batch/BatchProgress.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {

// The store confirms a cookie within milliseconds; one it refuses is never confirmed.
constexpr int kStoreTimeoutMs = 5000;

// Which cookie a store holds: name, host or domain, path.
QString identity(const QString& name, QString domain, const QString& path)
{
    // The file's form and the store's must give the same key: "sid", ".Example.com" and an empty
    // path become "sid", "example.com" and "/", joined by tabs.
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return name + QLatin1Char('\t') + domain.toLower() + QLatin1Char('\t') +
           (path.isEmpty() ? QStringLiteral("/") : path);
}

} // namespace

void LoadCookiesIntoEngine(QWebEngineProfile& profile, const QList<FileCookie>& cookies, BatchProgress& progress)
{
    QWebEngineCookieStore* store = profile.cookieStore();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Holds pointers into `cookies`, which stays alive while this function waits. Of two lines
    // with the same key the later replaces the earlier, so the size counts distinct cookies.
    QHash<QString, const FileCookie*> awaited;
    int expired = 0;
    for (const FileCookie& file : cookies) {
        const DownloadCookie& cookie = file.cookie;
        // An expiry of 0 marks a session cookie and must not be taken for a date in 1970.
        if (cookie.expires != 0 && cookie.expires <= now) {
            ++expired;
            continue;
        }
        awaited.insert(identity(cookie.name, cookie.domain, cookie.path), &file);
    }
    if (expired > 0)
        progress.phase(QStringLiteral("%1 of the cookies have expired and are left out").arg(expired));
    if (awaited.isEmpty())
        return;

    QEventLoop loop;
    QSet<QString> stored;
    // Connected before the first setCookie(), so that no confirmation is missed.
    const QMetaObject::Connection added =
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &loop, [&](const QNetworkCookie& cookie) {
            const QString id = identity(QString::fromUtf8(cookie.name()), cookie.domain(), cookie.path());
            // The store may announce cookies that are not from the file; counting them would end
            // the wait too early.
            if (!awaited.contains(id))
                return;
            stored.insert(id);
            if (stored.size() == awaited.size())
                loop.quit();
        });
    for (const FileCookie* file : std::as_const(awaited)) {
        const DownloadCookie& cookie = file->cookie;
        QNetworkCookie engineCookie(cookie.name.toUtf8(), cookie.value.toUtf8());
        engineCookie.setPath(cookie.path);
        engineCookie.setSecure(cookie.secure);
        engineCookie.setHttpOnly(file->httpOnly);
        if (cookie.expires != 0)
            engineCookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
        // A cookie of one host has no domain of its own: the store takes its host from the origin. An IP address
        // has no subdomains.
        const bool oneHost = !cookie.includeSubdomains || !QHostAddress(cookie.domain).isNull();
        if (!oneHost)
            engineCookie.setDomain(QLatin1Char('.') + cookie.domain);
        QUrl origin;
        origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
        origin.setHost(cookie.domain);
        origin.setPath(QStringLiteral("/"));
        store->setCookie(engineCookie, origin);
    }
    QTimer::singleShot(kStoreTimeoutMs, &loop, &QEventLoop::quit);
    // A quit() before exec() has no effect, so if everything was confirmed already, entering the
    // loop would wait out the whole timeout.
    if (stored.size() < awaited.size())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(added);
    if (stored.size() == awaited.size())
        return;
    QStringList refused;
    for (auto it = awaited.cbegin(); it != awaited.cend(); ++it) {
        if (!stored.contains(it.key()))
            refused.append(QStringLiteral("%1 (line %2)").arg(it.value()->cookie.name).arg(it.value()->line));
    }
    // A hash has no fixed order; sorting gives the same message for the same cookies.
    refused.sort();
    progress.phase(QStringLiteral("the browser engine did not take %1 of the cookies: %2")
                       .arg(refused.size())
                       .arg(refused.join(QStringLiteral(", "))));
}
