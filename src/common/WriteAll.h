#pragma once

#include <QtGlobal>

// Writes all `size` bytes to `fd`, going on after a signal and after a short write. Gives 0 when every byte went, or
// why the rest did not (an errno value; ENOSPC for a write that took nothing).
int writeAll(int fd, const char* data, qsizetype size);
