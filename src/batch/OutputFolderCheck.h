#pragma once

#include <QString>

// Why pictures could not be saved into `folder` (made with its missing parents when the save begins), or empty when
// they can: the folder, or the nearest of its parents that exists, must be a folder this user may write into.
// Nothing is created; a run checks this before it loads the page, so that a wrong --out costs no page load.
QString OutputFolderProblem(const QString& folder);
