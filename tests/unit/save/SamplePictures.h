#pragma once

#include <QByteArray>

// The opening bytes of real files of each kind: enough for the type to be recognised, not a whole picture.
namespace SamplePictures {

QByteArray jpeg();
QByteArray png();
QByteArray gif();
QByteArray webp();
QByteArray bmp();
QByteArray avif();
QByteArray ico();
QByteArray tiff();
QByteArray svg();
// What a server sends back instead of a picture: an HTML page.
QByteArray notAPicture();
// A picture of a kind the program does not know (HEIF): binary, so it may be a picture.
QByteArray unknownPicture();

} // namespace SamplePictures
