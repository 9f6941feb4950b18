#include "lists/ListEditing.h"

bool MoveToBin(ImageListModel& images, int row, ImageListModel& bin)
{
    if (row < 0 || row >= images.count()) {
        return false;
    }
    bin.append(images.at(row));
    images.removeAt(row);
    return true;
}

bool RestoreFromBin(ImageListModel& bin, int binRow, ImageListModel& images)
{
    if (binRow < 0 || binRow >= bin.count()) {
        return false;
    }
    images.append(bin.at(binRow));
    bin.removeAt(binRow);
    return true;
}

void RebuildDeleteList(const ImageListModel& images, ImageListModel& deleteList)
{
    QList<ImageEntry> copies;
    for (const ImageEntry& entry : images.checkedRows()) {
        copies.append(entry.copied());
    }
    deleteList.setRows(copies);
}

void BatchDelete(ImageListModel& images, const ImageListModel& deleteList, ImageListModel& bin)
{
    // Deleting caption by caption, each time every matching row, leaves exactly the rows whose caption is in
    // none of them: one pass over the image list does the same.
    QStringList captions;
    captions.reserve(deleteList.count());
    for (const ImageEntry& entry : deleteList.rows()) {
        captions.append(entry.caption);
    }
    images.removeRowsWithCaptions(captions);
    bin.appendRows(deleteList.rows());
}
