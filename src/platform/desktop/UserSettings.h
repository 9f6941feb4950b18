#pragma once

#include "platform/DownloadLimits.h"

#include <QSettings>
#include <QtGlobal>

// The user's settings of the program, in the user's configuration folder (~/.config/webpix/webpix.conf).
QSettings UserSettings();

// The most bytes one picture may have, from "downloads/maxMegabytes" (MiB, default 1024): past them its download
// fails instead of filling the disk. A value that is no whole number of at least 1 counts as the default.
qint64 MaxPictureBytes(const QSettings& settings);

// The window's download limits: the downloader's defaults (tries again after a passing failure as batch mode does by
// default) with the user's largest picture.
DownloadLimits UserDownloadLimits(const QSettings& settings);
