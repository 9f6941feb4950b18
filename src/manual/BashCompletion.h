#pragma once

#include <QString>

// The bash completion of webpix's options, read from the batch option table: an option's name, and the value of
// an option that takes a file, a folder or one of a few fixed words. It needs nothing but bash itself.
QString BashCompletion();
