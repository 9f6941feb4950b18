#include "platform/QtMessageBoxes.h"
