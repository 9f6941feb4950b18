#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// What a picture's own bytes say about it, read from its header only: a page of a thousand pictures must not be
// decoded to learn their sizes.

// The picture's type by its content: "jpg", "png", "gif", "webp", "bmp", "avif", "ico", "tif" or "svg"; empty
// when the bytes are none of these. `head` is the picture's first bytes (a few KiB).
QString PictureTypeOfContent(const QByteArray& head);

// Width and height in pixels; an invalid size when the header does not tell. Qt's image reader answers for the
// types it has a plugin for, a small header reader of this program for the others. `path` is the picture's file
// when its bytes are kept (a JPEG may carry its dimensions after the first KiB), otherwise empty and only `head`
// is read.
QSize PicturePixelSize(const QString& type, const QString& path, const QByteArray& head);

// The SHA-256 of the file's bytes in lower-case hex; empty when the file cannot be read.
QString Sha256OfFile(const QString& path);

// What ReadPictureFacts() learnt; a fact not asked for stays empty.
struct PictureFacts
{
    QString type;   // PictureTypeOfContent()
    QSize size;     // PicturePixelSize(); invalid when not known
    QString sha256; // empty when not known

    friend bool operator==(const PictureFacts&, const PictureFacts&) = default;
};

// The type, and the pixel size and SHA-256 when asked for, of the picture whose bytes are kept at `path` and whose
// first bytes are `head`, reading the file at most once. Safe to call from any thread.
PictureFacts ReadPictureFacts(const QString& path, const QByteArray& head, bool pixels, bool hash);
