#pragma once

// flock(2) on an open file, taken again when a signal interrupts it. Gives 0 when the lock is held, or why not (an
// errno value: EWOULDBLOCK when another holds it and `operation` has LOCK_NB).
int lockFile(int fd, int operation);
