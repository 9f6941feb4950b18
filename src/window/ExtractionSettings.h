#pragma once

#include "extract/PictureRules.h"

class QSettings;

// The window's extraction options in the user's settings, group [extraction], each key named as the batch option
// that gives the same rule: lazy, links (off|on|only), followPages, frames, srcset (src|largest|shown), backgrounds,
// minWidth, minHeight, types (a comma-separated list), unique, match, exclude, retries, connections. A missing key,
// or a value that is not one the key takes (a file edited by hand), reads as the default.
PictureRules ReadExtractionRules(const QSettings& settings);
void WriteExtractionRules(QSettings& settings, const PictureRules& rules);
