#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

// The texts of one column of a list, top to bottom, as the user reads them.
inline QStringList ColumnTexts(const QTableView* list, int column)
{
    const QAbstractItemModel* model = list->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}
