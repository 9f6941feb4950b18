#pragma once

#include <QString>

// The manual page of webpix (man webpix) in roff, its options read from the batch option table so that it never
// tells of other options than the program reads. `version` and `date` go into its title line.
QString ManualPage(const QString& version, const QString& date);
