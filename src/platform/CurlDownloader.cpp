#include "platform/CurlDownloader.h"
