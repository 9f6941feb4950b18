#pragma once

#include <QString>

#include <system_error>

// Copies the bytes and the permissions of the file `from` into a new file `to`, which must not exist yet. On failure
// the error is the system's own for the step that failed (a full disk gives no_space_on_device, not a generic
// input/output error), and whatever was written of `to` is left for the caller to remove.
std::error_code CopyFileContents(const QString& from, const QString& to);
