#pragma once

#include "platform/DownloadTypes.h"

#include <QList>
#include <QString>

// A cookie of a cookies.txt file, as the browser engine is to hold it.
struct FileCookie
{
    DownloadCookie cookie;
    bool httpOnly = false; // scripts of the page may not read it
    int line = 0;          // where the file gives it, for messages

    friend bool operator==(const FileCookie&, const FileCookie&) = default;
};

// The cookies of a file in the format browsers' exporters write (cookies.txt): one cookie a line, seven fields
// separated by tabs: domain, include-subdomains (TRUE/FALSE), path, secure (TRUE/FALSE), expiry in seconds since
// 1970 (0: a cookie of the session), name, value. Lines starting with "#" are comments, except that the prefix
// "#HttpOnly_" before the domain marks an HttpOnly cookie; blank lines are skipped. `error` names the first line
// that is none of these; the cookies are then empty. Messages never quote a cookie's value.
struct CookieFileText
{
    QList<FileCookie> cookies;
    QString error;
};
CookieFileText ReadCookieText(const QByteArray& text);

// A cookies file is read only when it is a regular file of at most this size: a FIFO or a device is refused without
// being waited for (RegularFile.h), and no cookies.txt a browser writes comes near it.
constexpr qint64 kMostCookieFileBytes = 64 * 1024 * 1024;

// The cookies of the file at `path`; `error` says, in plain words, why it could not be read ("cannot read …: is not a
// regular file but a FIFO") or names its first bad line ("line 3: …").
CookieFileText ReadCookieFile(const QString& path);
