#pragma once

#include <QString>

// The folder the user chose last in the folder chooser, kept from one run to the next with QSettings in the user's
// configuration folder (on Linux ~/.config/webpix/webpix.conf).

// The folder chosen last, or the nearest folder above it when it was removed since; empty when none was chosen yet.
QString LastChosenFolder();
void RememberChosenFolder(const QString& folder);
