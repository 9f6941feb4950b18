#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Real pictures for tests that look at what a browser paints: every one decodes, and its pixels are many colours,
// so a picture that shows can be told from a placeholder or a broken-picture icon.

// A picture of the given size whose hue runs from left to right and whose lightness runs from top to bottom;
// `seed` shifts the hues, so pictures made with different seeds differ.
QImage ColourfulImage(const QSize& size, int seed);

// The image encoded as "jpg", "png" or "gif" (256 colours). With `paddedTo` larger than the encoding, zero bytes
// follow the picture's end up to that many bytes: decoders stop at the end of the picture, so the file decodes the
// same while its size is exactly what a test needs. Throws std::invalid_argument when the encoding is already
// larger than `paddedTo`.
QByteArray EncodedPicture(const QImage& image, const char* format, qsizetype paddedTo = 0);

// A picture of one colour, encoded by Qt's writer for the format ("PNG", "JPG", "BMP", "ICO", ...) with its defaults.
QByteArray FilledPicture(int width, int height, const char* format, Qt::GlobalColor color = Qt::darkCyan);
