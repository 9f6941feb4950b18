#pragma once

#include <QString>

// Reads a typed whole number: leading spaces, an optional "-" or "+", then decimal digits or hexadecimal digits
// behind "$", "x", "X", "0x" or "0X". Nothing may follow the digits. Decimal values must fit a signed 32-bit
// integer; hexadecimal ones may use all 32 bits and are read as two's complement ("$FFFFFFFF" is -1).
// Throws AppError("'<text>' is not a valid integer value") otherwise.
qint32 StrToInt(const QString& text);
