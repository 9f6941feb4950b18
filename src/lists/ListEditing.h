#pragma once

#include "lists/ImageListModel.h"

// The list operations behind the edit tab's buttons and menu items. They change only the lists; questions,
// messages and the count labels stay with the window's handlers.

// Single delete: a copy of the image row goes to the end of the bin, then the row leaves the image list.
// False, with neither list touched, when row names no image row.
bool MoveToBin(ImageListModel& images, int row, ImageListModel& bin);

// Undo: a copy of the bin row is appended to the image list (it keeps its caption, so it does not return to its
// former place), then the row leaves the bin. False, with neither list touched, when binRow names no bin row.
bool RestoreFromBin(ImageListModel& bin, int binRow, ImageListModel& images);

// The delete list becomes a copy of the image list's checked rows, in display order.
void RebuildDeleteList(const ImageListModel& images, ImageListModel& deleteList);

// Removes every image row whose caption equals a delete-list caption as the list now stands (the user may have
// renamed rows there), then appends copies of all delete-list rows to the bin, whether or not they matched.
// The delete list keeps its rows.
void BatchDelete(ImageListModel& images, const ImageListModel& deleteList, ImageListModel& bin);
