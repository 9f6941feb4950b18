#include "platform/DownloadRequest.h"

#include "common/Version.h"

#include <QByteArrayList>
#include <QUrl>

#include <algorithm>

namespace DownloadRequest {

QByteArray encodeAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return {};
    return url.toEncoded(QUrl::RemoveFragment);
}

QByteArray headerValue(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', "");
    bytes.replace('\n', "");
    return bytes;
}

QByteArray refererValue(const QString& pageAddress)
{
    // A page address may hold Chinese characters, which a header carries only percent-encoded.
    const QByteArray encoded = encodeAddress(pageAddress);
    return encoded.isEmpty() ? headerValue(pageAddress) : encoded;
}

// Fields: domain, subdomains too, path, https only, expiry, name, value, separated by tabs. curl would cut the line at
// a line break or misread its fields, and a cookie must reach the server whole or not at all; such a cookie cannot
// have come from a browser anyway.
QByteArray cookieFileLine(const DownloadCookie& cookie)
{
    QString domain = cookie.domain.trimmed();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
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
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/108.0.0.0 Safari/537.36 "
           "WebPix/" WEBPIX_VERSION_SHORT;
}

} // namespace DownloadRequest
