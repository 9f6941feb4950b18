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
// What a server sends back instead of a picture; no type can be read from it.
QByteArray notAPicture();

} // namespace SamplePictures
