#pragma once

#include <QString>

// The title the program goes by in its error box: the program file's name without its folder, cut at its first
// ".", every character after the first in lower case ("/opt/bin/WebPix.bin" gives "Webpix").
QString ApplicationTitle(const QString& programFilePath);
