#pragma once

#include <QByteArray>
#include <QString>

// How a saved picture gets its file extension: from its bytes alone. Bytes of no type named here are not saved.

// The extension (".jpg", ".png", ".gif", ".webp", ".bmp", ".avif", ".ico", ".tif", ".svg") for a file whose first
// bytes are `head` (a few KiB are enough); empty when the bytes are none of these.
QString ExtensionForContent(const QByteArray& head);

// True when the first bytes of a file are recognisably no picture: an HTML page, plain text (JSON and scripts
// included) or XML whose root is not <svg>. A login or error page that a server sends with a 200 answer, even one
// labelled as a picture, is such a file. Bytes of a kind this program does not know (a binary format) are not.
bool IsSurelyNotAPicture(const QByteArray& head);

// For a download that is wanted only when it holds a picture (a DownloadHeadCheck): "not a picture: <kind>" once
// its first bytes so far show that it is none (the root element of markup is no <svg>, as an HTML page's; text or
// binary bytes long enough to hold every signature hold none), or once they are `whole` and name no type; empty
// while they are a picture or may still begin one.
QString PictureHeadRefusal(const QByteArray& headSoFar, bool whole);
// True for a refusal of PictureHeadRefusal() whose bytes began a web page (HTML or XHTML markup).
bool RefusedAsWebPage(const QString& refusal);

// What bytes that are no picture hold, for the reason a skipped picture gives: "HTML page", "text", "ZIP archive",
// "PDF document", "ELF program", "MP4 video" …, "content of an unknown kind" when the bytes do not tell.
QString NoPictureKind(const QByteArray& head);
