#pragma once

#include <QStyledItemDelegate>

// Draws rows as usual but turns a check box over when the mouse button goes down on it, not when it comes up: the
// list's click handler runs when the button comes up and must find the mark the click has just set.
class CheckOnPressDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
