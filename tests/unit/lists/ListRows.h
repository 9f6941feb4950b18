#pragma once

#include "lists/ImageEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class ImageListModel;

// Rows as extraction makes them: "第 07 张", with the number's own address and a size text.
QString Caption(int number);
ImageEntry Row(int number);
QList<ImageEntry> Rows(std::initializer_list<int> numbers);
QList<ImageEntry> RowsUpTo(int last);
QStringList Captions(const ImageListModel& model);
