#pragma once

#include <QLocale>
#include <QString>

// Renders a byte count the way the picture lists show it: "999B", "1,024B", "1K", "10K", "1,024K", "1.00M",
// "2.00G". The unit is picked by strict thresholds (1024 bytes is still "1,024B"), K values are whole numbers,
// M and G values carry two decimals, and halves round up. Digits are always ASCII; only the group separator and
// the decimal point come from the locale, and the integer part is always grouped by threes.
QString FormatSizeText(qint64 bytes, const QLocale& locale = QLocale::system());

// The length of an existing file, read without touching its content. Throws AppError when it cannot be opened.
qint64 FileSizeOf(const QString& path);

// FormatSizeText of FileSizeOf; throws like FileSizeOf.
QString FileSizeText(const QString& path, const QLocale& locale = QLocale::system());
