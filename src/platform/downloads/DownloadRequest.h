#pragma once

#include "platform/DownloadTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

// The parts of a picture request that every downloader builds the same way, as text ready for the wire.
namespace DownloadRequest {

// Addresses come as typed or as found in a page: Chinese characters and spaces are percent-encoded, an address that
// is encoded already stays as it is, and the fragment goes. Empty for an address that is none.
QByteArray encodeAddress(const QString& address);

// A header value without line breaks, which would let a page smuggle extra headers into the request.
QByteArray headerValue(const QString& value);

// The Referer of a page address: percent-encoded where it can be, else the text without line breaks.
QByteArray refererValue(const QString& pageAddress);

// The Referer a request for `target` from the page at `page` carries under the referrer policy `policy` (a policy
// token; empty or unknown: "strict-origin-when-cross-origin"), as browsers send it: the page's address without
// fragment and user name, its origin alone, or nothing (empty).
QByteArray refererFor(const QUrl& page, const QUrl& target, QStringView policy);

// Where a picture download's Referer comes from: the document that asks for the picture and the policy it asks under.
// At a redirect browsers work the Referer out anew for the hop's address, from the Referer the hop before sent.
struct RefererSource
{
    QUrl document; // empty: no Referer at all
    QString policy;
};
// Of a picture download of `context`: its page, the picture's own policy or else the page's; for a picture of one of
// the page's frames, that frame's document by the same rule.
RefererSource refererSourceFor(const DownloadContext& context, const QString& address);
// The Referer of a picture download of `context` at its first request.
QByteArray refererFor(const DownloadContext& context, const QString& address);

// The policy a Referrer-Policy header names: its last token that is a policy, as browsers read it; empty when it
// names none.
QString referrerPolicyFromHeader(QByteArrayView header);
// Whether the picture requests of the page at `page` may carry `cookie` to the hosts in its scope, as the engine
// decides by SameSite: a cookie of the page's own site goes whatever it says; a cookie of another site goes only
// when it is SameSite=None and for https only. Without a web page (an empty address) the cookie's scope alone
// decides.
bool cookieGoesWithPage(const DownloadCookie& cookie, const QUrl& page);

// One line of the cookie-file format that curl's cookie engine reads, or empty when the cookie cannot be written
// that way whole.
QByteArray cookieFileLine(const DownloadCookie& cookie);

// Sent when the context names no User-Agent: some picture hosts turn away clients that do not look like a browser.
const char* defaultUserAgent();

} // namespace DownloadRequest
