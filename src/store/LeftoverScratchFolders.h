#pragma once

#include <QString>

// The name of a run's private folder below `parent`, before its random part: "webpix-<pid>-".
QString ScratchFolderPrefix(qint64 pid);

// Removes from `parent` what runs of this program that no longer exist left there: their private folders
// ("webpix-<pid>-XXXXXX", with everything in them) and their temporary download files. A run that was killed, or whose
// machine went down, had no chance to do it. Only this user's folders go, and only when their process no longer runs
// and no process holds the folder (a process of another PID namespace, whose number means something else here); links
// are never followed. Gives the number of folders removed.
int RemoveLeftoverScratchFolders(const QString& parent);
