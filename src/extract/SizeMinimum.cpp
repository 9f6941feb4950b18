/*
 * Builds a size minimum that keeps the typed text beside its number.
 */
#include "extract/SizeMinimum.h"

#include "extract/IntegerText.h"

SizeMinimum SizeMinimum::fromText(const QString& text)
{
    return SizeMinimum{text, StrToInt(text)};
}
