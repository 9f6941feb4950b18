/*
 * Turns the text of a cookies.txt into a list of cookies, or into one error for the first line it
 * cannot accept. ReadCookieFile fetches the bytes under a size limit and hands them to
 * ReadCookieText, which checks each line field by field. A bad line empties the list, so a caller
 * gets either the cookies of the whole text or an error, not a part.
 */
#include "batch/CookieFile.h"

#include "common/RegularFile.h"

#include <QByteArrayList>

#include <algorithm>
#include <optional>

namespace {

const QByteArray kHttpOnlyPrefix = QByteArrayLiteral("#HttpOnly_");

// TRUE or FALSE, in any case; nullopt for anything else.
std::optional<bool> flag(const QByteArray& field)
{
    const QByteArray upper = field.trimmed().toUpper();
    if (upper == "TRUE")
        return true;
    if (upper == "FALSE")
        return false;
    return std::nullopt;
}

// What a Cookie header could not carry whole: control characters, and the separators of its pairs.
bool breaksTheHeader(const QString& text, bool isName)
{
    return std::any_of(text.cbegin(), text.cend(), [isName](QChar c) {
        // A value may hold "=" and spaces, since the first "=" of a pair already ends its name; a
        // name may hold neither.
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(';') ||
               (isName && (c == QLatin1Char('=') || c == QLatin1Char(' ')));
    });
}

} // namespace

CookieFileText ReadCookieText(const QByteArray& text)
{
    CookieFileText read;
    const QByteArrayList lines = text.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArray line = lines.at(index);
        // Only the "\r" of a Windows line end goes. Trimming the whole line would also take a
        // final tab, and with it the empty seventh field of a cookie without a value.
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines and comments count too, so the number matches what an editor shows.
        const int number = int(index) + 1;
        const auto fail = [&read, number](const QString& why) {
            read.cookies.clear();
            read.error = QStringLiteral("line %1: %2").arg(number).arg(why);
            return read;
        };
        if (line.trimmed().isEmpty())
            continue;
        FileCookie cookie;
        cookie.line = number;
        // This test has to come before the one for "#", which would pass the line over as a
        // comment.
        if (line.startsWith(kHttpOnlyPrefix)) {
            cookie.httpOnly = true;
            line.remove(0, kHttpOnlyPrefix.size());
        } else if (line.startsWith('#')) {
            continue;
        }
        // Empty fields are kept, so an empty value still makes seven; a tab inside a value makes
        // eight and is refused.
        const QByteArrayList fields = line.split('\t');
        if (fields.size() != 7) {
            return fail(QStringLiteral("%1 fields where a cookie has 7 separated by tabs (domain, include-subdomains, "
                                       "path, secure, expiry, name, value)")
                            .arg(fields.size()));
        }
        DownloadCookie& c = cookie.cookie;
        c.domain = QString::fromUtf8(fields.at(0).trimmed()).toLower();
        // ".example.com" becomes "example.com"; whether subdomains count is told by the second
        // field alone.
        while (c.domain.startsWith(QLatin1Char('.')))
            c.domain.remove(0, 1);
        if (c.domain.isEmpty() || breaksTheHeader(c.domain, true) || c.domain.contains(QLatin1Char('/')))
            return fail(QStringLiteral("the domain is no host name"));
        const std::optional<bool> subdomains = flag(fields.at(1));
        if (!subdomains)
            return fail(QStringLiteral("include-subdomains must be TRUE or FALSE"));
        c.includeSubdomains = *subdomains;
        c.path = QString::fromUtf8(fields.at(2));
        if (!c.path.startsWith(QLatin1Char('/')) || breaksTheHeader(c.path, false))
            return fail(QStringLiteral("the path must start with /"));
        const std::optional<bool> secure = flag(fields.at(3));
        if (!secure)
            return fail(QStringLiteral("secure must be TRUE or FALSE"));
        c.secure = *secure;
        bool ok = false;
        c.expires = fields.at(4).trimmed().toLongLong(&ok);
        // An empty field, letters or a number too large for 64 bits leave `ok` false.
        if (!ok || c.expires < 0)
            return fail(QStringLiteral("the expiry must be a whole number of seconds since 1970, 0 for a cookie of the "
                                       "session"));
        // Name and value are not trimmed: spaces of a value stay, and a space around a name is
        // refused.
        c.name = QString::fromUtf8(fields.at(5));
        if (c.name.isEmpty() || breaksTheHeader(c.name, true))
            return fail(QStringLiteral("the cookie has no name, or one with a space, \"=\", \";\" or a control "
                                       "character"));
        c.value = QString::fromUtf8(fields.at(6));
        if (breaksTheHeader(c.value, false))
            return fail(QStringLiteral("the value of cookie %1 holds \";\" or a control character").arg(c.name));
        read.cookies.append(cookie);
    }
    return read;
}

CookieFileText ReadCookieFile(const QString& path)
{
    const RegularFileText file = ReadRegularFile(path, kMostCookieFileBytes);
    if (!file.error.isEmpty()) {
        CookieFileText read;
        read.error = QStringLiteral("cannot read %1: %2").arg(path, file.error);
        return read;
    }
    CookieFileText read = ReadCookieText(file.bytes);
    if (!read.error.isEmpty())
        read.error = QStringLiteral("%1, %2").arg(path, read.error);
    return read;
}
