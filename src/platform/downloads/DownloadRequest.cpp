/*
 * Builds the text that a download request sends: the encoded address, the referer, cookie lines
 * and the user agent. For a referer, refererSourceFor() first picks the document and the policy
 * that apply to a picture, and the refererFor() that takes URLs then cuts the document's address
 * down as that policy and the two origins demand. An empty result means that there is nothing
 * valid or permitted to send, so callers have to test for it.
 */
#include "platform/downloads/DownloadRequest.h"

#include "common/Version.h"
#include "platform/Sites.h"

#include <QByteArrayList>
#include <QUrl>

#include <algorithm>

namespace DownloadRequest {

QByteArray encodeAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Also takes what a person might type: "example.com/a.png" becomes an http address, and an
    // absolute path becomes a file address.
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return {};
    return url.toEncoded(QUrl::RemoveFragment);
}

QByteArray headerValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // A line break would end the header and let the rest of the value pass for another one.
    bytes.replace('\r', "");
    bytes.replace('\n', "");
    return bytes;
}

QByteArray refererValue(const QString& pageAddress)
{
    // A page address may hold Chinese characters, which a header carries only percent-encoded.
    const QByteArray encoded = encodeAddress(pageAddress);
    // An address that cannot be parsed is sent as it stands, less its line breaks.
    return encoded.isEmpty() ? headerValue(pageAddress) : encoded;
}

namespace {

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

const QStringList& policyTokens()
{
    static const QStringList tokens = {QStringLiteral("no-referrer"),
                                       QStringLiteral("no-referrer-when-downgrade"),
                                       QStringLiteral("same-origin"),
                                       QStringLiteral("origin"),
                                       QStringLiteral("strict-origin"),
                                       QStringLiteral("origin-when-cross-origin"),
                                       QStringLiteral("strict-origin-when-cross-origin"),
                                       QStringLiteral("unsafe-url")};
    return tokens;
}

} // namespace

QByteArray refererFor(const QUrl& page, const QUrl& target, QStringView policy)
{
    // Only a web page with a host can be named as referer; a local file, for one, gives nothing.
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() || !isWebScheme(scheme))
        return {};
    const QString targetScheme = target.scheme().toLower();
    const bool sameOrigin = targetScheme == scheme && target.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
                            target.port(defaultPort(targetScheme)) == page.port(defaultPort(scheme));
    // From https to anything less, as browsers count a downgrade.
    const bool downgrade = scheme == QLatin1String("https") && targetScheme != QLatin1String("https");

    QByteArray whole = page.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    QUrl originUrl = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    originUrl.setPath(QStringLiteral("/"));
    const QByteArray origin = originUrl.toEncoded();
    // The engine sends no more than 4 KiB of an address; a longer one is cut to its origin.
    if (whole.size() > 4096)
        whole = origin;

    // An empty or unknown policy matches none of the names below and so ends at the default.
    const QString token = policy.trimmed().toString().toLower();
    if (token == QLatin1String("no-referrer"))
        return {};
    if (token == QLatin1String("unsafe-url"))
        return whole;
    if (token == QLatin1String("origin"))
        return origin;
    if (token == QLatin1String("same-origin"))
        return sameOrigin ? whole : QByteArray();
    if (token == QLatin1String("origin-when-cross-origin"))
        return sameOrigin ? whole : origin;
    if (token == QLatin1String("no-referrer-when-downgrade"))
        return downgrade ? QByteArray() : whole;
    if (token == QLatin1String("strict-origin"))
        return downgrade ? QByteArray() : origin;
    // strict-origin-when-cross-origin, the default.
    if (sameOrigin)
        return whole;
    // By default, an https page names only its origin to another https host and nothing at all to
    // an http one.
    return downgrade ? QByteArray() : origin;
}

RefererSource refererSourceFor(const DownloadContext& context, const QString& address)
{
    // A picture found in a frame takes both address and policy from that frame. Otherwise the
    // page's address is used, with the picture's own policy if it has one and the page's if not.
    const auto frame = context.pictureFrames.constFind(address);
    if (frame != context.pictureFrames.cend())
        return {QUrl::fromEncoded(refererValue(frame->address)), frame->referrerPolicy};
    if (context.referer.isEmpty())
        return {};
    const auto own = context.pictureReferrerPolicies.constFind(address);
    const QString& policy = own != context.pictureReferrerPolicies.cend() ? *own : context.referrerPolicy;
    return {QUrl::fromEncoded(refererValue(context.referer)), policy};
}

QByteArray refererFor(const DownloadContext& context, const QString& address)
{
    const RefererSource source = refererSourceFor(context, address);
    if (source.document.isEmpty())
        return {};
    return refererFor(source.document, QUrl::fromEncoded(encodeAddress(address)), source.policy);
}

QString referrerPolicyFromHeader(QByteArrayView header)
{
    QString policy;
    // The last known name wins and unknown ones are skipped, so "origin, something-new" gives
    // "origin"; with no known name the result is empty.
    for (const QByteArray& part : header.toByteArray().split(',')) {
        const QString token = QString::fromLatin1(part.trimmed()).toLower();
        if (policyTokens().contains(token))
            policy = token;
    }
    return policy;
}

bool cookieGoesWithPage(const DownloadCookie& cookie, const QUrl& page)
{
    // Cookies marked SameSite=None and Secure go with any page, and without a web page there is no
    // site to compare. All others need a domain of the page's own site.
    if ((cookie.sameSite == CookieSameSite::None && cookie.secure) || !isWebScheme(page.scheme().toLower()) ||
        page.host().isEmpty())
        return true;
    QString domain = cookie.domain;
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return !domain.isEmpty() && Sites::siteOfHost(domain) == Sites::siteOfHost(page.host());
}

// Fields: domain, subdomains too, path, https only, expiry, name, value, separated by tabs. curl would cut the line at
// a line break or misread its fields, and a cookie must reach the server whole or not at all; such a cookie cannot
// have come from a browser anyway.
QByteArray cookieFileLine(const DownloadCookie& cookie)
{
    QString domain = cookie.domain.trimmed();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    // An empty path stands for the whole host.
    const QString path = cookie.path.isEmpty() ? QStringLiteral("/") : cookie.path;
    // A colon in the first field makes curl take the line for a header, a leading '#' for a comment.
    if (domain.isEmpty() || domain.contains(QLatin1Char(':')) || domain.startsWith(QLatin1Char('#')) ||
        cookie.name.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    const auto breaksTheLine = [](const QString& field) {
        return std::any_of(field.cbegin(), field.cend(), [](QChar c) {
            return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull();
        });
    };
    if (breaksTheLine(domain) || breaksTheLine(path) || breaksTheLine(cookie.name) || breaksTheLine(cookie.value))
        return {};

    const auto flag = [](bool on) { return on ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE"); };
    // Every field has to be there and in this order. A negative expiry is written as 0, which curl
    // reads as a session cookie.
    const QByteArrayList fields = {domain.toUtf8(),
                                   flag(cookie.includeSubdomains),
                                   path.toUtf8(),
                                   flag(cookie.secure),
                                   QByteArray::number(qMax<qint64>(0, cookie.expires)),
                                   cookie.name.toUtf8(),
                                   cookie.value.toUtf8()};
    return fields.join('\t');
}

const char* defaultUserAgent()
{
    // The literals are joined when compiled, so the pointer stays valid for the whole run and must
    // not be freed.
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0.0.0 Safari/537.36 "
           "WebPix/" WEBPIX_VERSION_SHORT;
}

} // namespace DownloadRequest
