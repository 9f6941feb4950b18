#pragma once

#include <QString>

struct ManifestPicture;
struct StoredPicture;

// The tooltip of a row of the image list: the picture's type by its content and its size in pixels, read from its
// header when the mouse rests on the row, then where the page had it when not in what an element shows (`origin`,
// PictureOrigin). Empty when the picture was never measured.
QString PictureToolTip(const StoredPicture* picture, const QString& origin = {});

// "来源：链接指向的图片", "来源：懒加载地址", "来源：框架 <address>", "来源：<address> 加载失败后网页换上的图片": where
// the extraction found a picture beyond what the page's elements show; empty for those.
QString PictureOrigin(const ManifestPicture& picture);
