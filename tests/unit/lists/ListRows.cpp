/*
 * Builds list rows from plain numbers, so that tests can write expected lists as numbers and
 * compare whole entries.
 */
#include "ListRows.h"

#include "lists/ImageListModel.h"

// Two is the least width: 7 becomes 07, while 100 keeps its three digits.
QString Caption(int number)
{
    return QStringLiteral("第 %1 张").arg(number, 2, 10, QLatin1Char('0'));
}

// Each text depends on the number: Row(7) has caption number 07, picture 7.jpg and size 57K.
ImageEntry Row(int number)
{
    return ImageEntry{Caption(number), QStringLiteral("http://pics.example/p/%1.jpg").arg(number),
                      QStringLiteral("%1K").arg(50 + number), false};
}

QList<ImageEntry> Rows(std::initializer_list<int> numbers)
{
    QList<ImageEntry> rows;
    for (int number : numbers) {
        rows.append(Row(number));
    }
    return rows;
}

QList<ImageEntry> RowsUpTo(int last)
{
    QList<ImageEntry> rows;
    for (int number = 1; number <= last; ++number) {
        rows.append(Row(number));
    }
    return rows;
}

// Keeps the model's row order.
QStringList Captions(const ImageListModel& model)
{
    QStringList captions;
    for (const ImageEntry& entry : model.rows()) {
        captions.append(entry.caption);
    }
    return captions;
}
