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

// What bytes that are no picture hold, for the reason a skipped picture gives: "HTML page", "text", "ZIP archive",
// "PDF document", "ELF program", "MP4 video" …, "content of an unknown kind" when the bytes do not tell.
QString NoPictureKind(const QByteArray& head);
