#pragma once

#include <QString>

struct StoredPicture;

// The tooltip of a row of the image list: the picture's type by its content and its size in pixels, read from its
// header when the mouse rests on the row. Empty when the picture was never measured.
QString PictureToolTip(const StoredPicture* picture);
