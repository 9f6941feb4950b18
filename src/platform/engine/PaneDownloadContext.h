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
// headers every request of the page carries, and the browser's cookies. Picture downloads go past the browser, so
// they need a copy of its cookies: the cookie store only reports changes (and, on loadAllCookies(), the cookies it
// reads from disk), so the copy listens from the first pane of a profile on, and every later pane shares it.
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
    // The Referers of the frames' pictures, until the next document.
    void setPictureFrames(QHash<QString, FrameReferer> frames) { m_pictureFrames = std::move(frames); }
    // Headers that every request of the page sends from now on (its document, frames, scripts, pictures), and the
    // picture downloads too.
    void setRequestHeaders(const QList<RequestHeader>& headers);

    // The Referer that a picture request from this page carries: web pages only, without fragment and user name, so
    // that neither a local file's path nor a password leaves the computer.
    static QString refererFor(const QUrl& page);
    // A cookie of the browser as the downloader takes it. A cookie without a domain belongs to originHost alone;
    // nullopt when there is neither.
    static std::optional<DownloadCookie> downloadCookieFrom(const QNetworkCookie& cookie, const QString& originHost);

private:
    class CookieCopy;
    static CookieCopy* cookieCopyOf(QWebEngineProfile* profile);

    QWebEnginePage& m_page;
    QPointer<CookieCopy> m_cookies; // the profile's cookies; the profile owns the copy and shares it between panes
    QString m_referrerPolicy;
    QHash<QString, QString> m_pictureReferrerPolicies; // pictures whose element names a policy, by address
    QList<RequestHeader> m_requestHeaders;
    QHash<QString, FrameReferer> m_pictureFrames;
};
