#pragma once

#include <QString>

#include <sys/types.h>

#include <functional>

class QRegularExpression;

// What runs of this program that no longer exist left in `folder` (not its subfolders): the entries whose name
// `name` matches, its first capture being the number of the process that made them, when that process no longer
// runs, the entry is this user's and of the file type `type` (S_IFREG, S_IFDIR), and it is no link. A process that
// runs, or that this user may not signal (another user's), still owns its entries. Calls `take` with the open folder
// and each such entry's name, while the folder is being read.
void forEachLeftoverOfEndedProcess(const QString& folder, const QRegularExpression& name, mode_t type,
                                   const std::function<void(int folderFd, const char* entry)>& take);
