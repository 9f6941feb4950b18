#include "platform/WebEnginePane.h"
