#pragma once

#include "common/PartialDownloadFile.h"
#include "platform/DownloadTypes.h"
#include "platform/downloads/QueuedDownload.h"

#include <memory>

// The answer of one download on its way from the transfer thread to the downloader's. A complete download's file
// replaces its target only just before the answer is given, so that a download cancelled after it ended but before
// it was answered leaves its target as it was too.
struct TransferAnswer
{
    TransferId id;
    DownloadResult result;
    std::unique_ptr<PartialDownloadFile> file; // closed, complete, not yet renamed over its target
};
