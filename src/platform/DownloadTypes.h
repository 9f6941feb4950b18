#pragma once

#include "platform/HeaderScope.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

struct DownloadResult
{
    bool ok = false;
    QString error; // plain-words reason when !ok
    // On success, what the file holds, so callers need not read it again: its first bytes (up to headSizeFor()) and
    // its length in bytes (-1 when the downloader does not tell).
    QByteArray head;
    qint64 size = -1;

    static constexpr qsizetype headSize = 4096;
    // Markup (an SVG picture) may hold its root element only after a long prologue of comments and declarations.
    static constexpr qsizetype markupHeadSize = 64 * 1024;

    // How many of a file's first bytes its head keeps, judged by the first of them: a file that starts as text
    // could be markup and keeps markupHeadSize bytes, every other headSize.
    static qsizetype headSizeFor(QByteArrayView start)
    {
        if (start.isEmpty())
            return headSize;
        const char first = start.front();
        const bool markup = first == '<' || first == ' ' || first == '\t' || first == '\r' || first == '\n' ||
                            first == '\xEF'; // '\xEF' begins the UTF-8 byte-order mark
        return markup ? markupHeadSize : headSize;
    }

    explicit operator bool() const { return ok; }
    static DownloadResult success(QByteArray head = {}, qint64 size = -1) { return {true, {}, std::move(head), size}; }
    static DownloadResult failure(const QString& reason) { return {false, reason, {}, -1}; }
};

// Which requests of other sites a cookie goes with, as its SameSite attribute says. A cookie that does not say is
// Lax, as the engine takes it.
enum class CookieSameSite
{
    None,   // every request, when the cookie is for https only
    Lax,    // requests of its own site, and the navigations of other sites to it, which pictures never are
    Strict, // requests of its own site only
};

// One cookie of the browsing session with the scope that decides which requests carry it, as a browser keeps it.
struct DownloadCookie
{
    QString domain;                 // host or domain name, without a leading dot
    bool includeSubdomains = false; // false: the domain's host only
    QString path = QStringLiteral("/");
    bool secure = false; // https requests only
    qint64 expires = 0;  // seconds since 1970-01-01 UTC; 0 for a cookie that lasts as long as the session
    QString name;
    QString value;
    CookieSameSite sameSite = CookieSameSite::Lax;

    friend bool operator==(const DownloadCookie&, const DownloadCookie&) = default;
};

// A header that the requests of a batch run send as the command line gives it (--header), within its HeaderScope.
struct RequestHeader
{
    QByteArray name;
    QByteArray value;

    friend bool operator==(const RequestHeader&, const RequestHeader&) = default;
};

// The document a picture of one of the page's frames comes from: its request names that frame, not the page.
struct FrameReferer
{
    QString address;        // the frame's document
    QString referrerPolicy; // the picture's own policy, else the frame document's; empty for the default

    friend bool operator==(const FrameReferer&, const FrameReferer&) = default;
};

// Request details that make a picture download look like the page's own request.
struct DownloadContext
{
    QString referer;               // the page the pictures come from; empty for none
    QString userAgent;             // empty: the downloader's default
    QList<DownloadCookie> cookies; // every cookie the browser holds; each request carries only those in its scope
    // How much of the page's address a picture request tells, as a referrer policy token ("no-referrer", "origin",
    // …); empty for the browsers' default, "strict-origin-when-cross-origin". A picture whose element names a
    // policy of its own has it in pictureReferrerPolicies, by its address.
    QString referrerPolicy;
    QHash<QString, QString> pictureReferrerPolicies;
    QList<RequestHeader> headers; // sent as they are after the downloader's own, with the requests in headerScope
    HeaderScope headerScope;      // checked at every redirect hop as at the first request
    // The pictures of the page's frames, by their address; the page's own pictures are not in it.
    QHash<QString, FrameReferer> pictureFrames;
    // Hosts (lower case) whose certificate the browser refused, with the browser's reason: an https request to one of
    // them, at any redirect hop, fails with it instead of trusting what the downloader's own store would.
    QHash<QString, QString> untrustedHosts;

    friend bool operator==(const DownloadContext&, const DownloadContext&) = default;
};
