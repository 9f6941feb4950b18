#pragma once

#include <QString>

// Why pictures could not be saved into `folder` (made with its missing parents when the save begins), or empty when
// they can: the folder, or the nearest of its parents that exists, must be a folder this user may write into.
// Nothing is created; a run checks this before it loads the page, so that a wrong --out costs no page load.
QString OutputFolderProblem(const QString& folder);

// The refusal of a save into a picture folder that holds an earlier save's numbered pictures, naming both ways out.
QString EarlierPicturesRefusal(const QString& pictureFolder);

// EarlierPicturesRefusal() when the picture folder holds numbered pictures, or empty. A run without --overwrite or
// --continue checks this before it loads the page, so that a refusal costs no download.
QString EarlierPicturesProblem(const QString& pictureFolder);
