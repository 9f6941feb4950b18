/*
 * Decodes strerror's message from the locale's encoding into a QString.
 */
#include "common/SystemErrorText.h"

#include <cstring>

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
