#pragma once

#include "platform/DownloadTypes.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkCookie;
class QWebEnginePage;
class QWebEngineProfile;

// What the picture downloads of one pane send so that they look like the page's own requests: the page as Referer
// under the document's referrer policies, the frames' documents for their pictures, the profile's User-Agent, the
// headers the page's requests carry and where, and the browser's cookies; and the hosts whose certificate the browser
// refused, which the downloads must not trust either. Picture downloads go past the browser, so they need a copy of
// its cookies: the cookie store only reports changes (and, on loadAllCookies(), the cookies it reads from disk), so
// the copy listens from the first pane of a profile on, and every later pane shares it.
class PaneDownloadContext final
{
public:
    explicit PaneDownloadContext(QWebEnginePage& page);
    ~PaneDownloadContext();
    Q_DISABLE_COPY_MOVE(PaneDownloadContext)

    // For the document at `page` as far as this knows it.
    DownloadContext forPage(const QUrl& page) const;

    // What a document said about the Referer is not the next one's.
    void forgetDocument();
    // The document's referrer policy, and its pictures' own by their address, as a read of its pictures found them.
    void setReferrerPolicies(const QString& policy, QHash<QString, QString> pictures);
    // The same from a report of the loading document on the pictures it added: those it named before keep theirs.
    void addReferrerPolicies(const QString& policy, const QHash<QString, QString>& pictures);
    // The Referers of the frames' pictures, until the next document.
    void setPictureFrames(QHash<QString, FrameReferer> frames) { m_pictureFrames = std::move(frames); }
    // Headers that the page's requests send from now on (its document, frames, scripts, pictures), and the picture
    // downloads too: those to the site setHeaderSite() names, or with `everywhere` all of them.
    void setRequestHeaders(const QList<RequestHeader>& headers, bool everywhere);
    // The page the headers are meant for, whose site alone gets them (unless they go everywhere).
    void setHeaderSite(const QUrl& page);
    const HeaderScope& headerScope() const { return m_headerScope; }

    // The Referer that a picture request from this page carries: web pages only, without fragment and user name, so
    // that neither a local file's path nor a password leaves the computer.
    static QString refererFor(const QUrl& page);
    // A cookie of the browser as the downloader takes it. A cookie without a domain belongs to originHost alone;
    // nullopt when there is neither.
    static std::optional<DownloadCookie> downloadCookieFrom(const QNetworkCookie& cookie, const QString& originHost);
    // Why downloads from `host` are refused after the browser refused its certificate with the error `code` (the
    // engine's net error, as QWebEngineCertificateError::type() gives it), described as `description`.
    static QString certificateRefusal(const QString& host, int code, const QString& description);

private:
    class CookieCopy;
    class HeaderInterceptor;
    static CookieCopy* cookieCopyOf(QWebEngineProfile* profile);

    QWebEnginePage& m_page;
    QPointer<CookieCopy> m_cookies; // the profile's cookies; the profile owns the copy and shares it between panes
    QString m_referrerPolicy;
    QHash<QString, QString> m_pictureReferrerPolicies; // pictures whose element names a policy, by address
    QList<RequestHeader> m_requestHeaders;
    HeaderScope m_headerScope;
    QPointer<HeaderInterceptor> m_interceptor; // the page owns it
    QHash<QString, FrameReferer> m_pictureFrames;
    QHash<QString, QString> m_untrustedHosts; // for the pane's life: the browser refuses them again each time
    QMetaObject::Connection m_certificateErrors;
};
