#pragma once

#include "common/PartialDownloadFile.h"
#include "platform/DownloadTypes.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

// A local file copied into a download's temporary file, as a file: address is downloaded.
struct LocalFileCopy
{
    DownloadResult result;
    std::unique_ptr<PartialDownloadFile> file; // closed and complete on success; null otherwise
};

// Copies `source` into a temporary file beside `target` (see PartialDownloadFile), never more than maxBytes (0: any
// number). Only a regular file is read: a FIFO, a device or a socket, whose reading may wait for ever or never end,
// and the system's own files below /proc and /sys (the process's environment, say) are refused without being read;
// nothing is opened in a way that waits. The copy is private (rw-------) unless the source may be read by everybody.
// Blocks while it reads: call it off the event loop thread. Once `cancelled` is set it stops and leaves no file.
LocalFileCopy CopyLocalFile(const QString& source, const QString& target, qint64 maxBytes,
                            const std::atomic<bool>& cancelled);
