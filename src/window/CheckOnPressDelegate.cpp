/*
 * Handles left clicks on an enabled, checkable item's box and leaves other events to the base
 * delegate. A press writes the opposite state to the model; the release is swallowed, because the
 * base class would toggle on it and undo the press.
 */
#include "window/CheckOnPressDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

bool CheckOnPressDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease;
    const Qt::ItemFlags flags = model->flags(index);
    if (!mouse || !flags.testFlag(Qt::ItemIsUserCheckable) || !flags.testFlag(Qt::ItemIsEnabled))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const auto* click = static_cast<QMouseEvent*>(event);
    QStyleOptionViewItem itemOption(option);
    // Fills in the item's own text, icon and check state, which the style needs to find where the
    // indicator is drawn.
    initStyleOption(&itemOption, index);
    const QWidget* view = option.widget;
    const QStyle* style = view ? view->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &itemOption, view);
    if (click->button() != Qt::LeftButton || !box.contains(click->position().toPoint()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    // Each press turns the mark over (the second press of a double click too); the release only ends the click.
    if (type != QEvent::MouseButtonRelease) {
        // A partly checked item counts as unchecked here and becomes checked.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}
