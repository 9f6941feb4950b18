// Editing the image list, the recycle bin and the delete list, and dragging the delete-list panel.
#include "window/Tfrmimgurl.h"

#include "lists/ImageListModel.h"
#include "lists/ListEditing.h"
#include "platform/BrowserPane.h"
#include "platform/MessageBoxes.h"
#include "preview/PreviewPages.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

// Gives -1 when nothing is selected. The first index is enough because the views allow one
// selection only: in a whole-row list the selected cells all share their row.
int Tfrmimgurl::selectedRow(const QTableView* view) const
{
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void Tfrmimgurl::showCount(const QString& countText)
{
    lbl1->setText(countText);
}

// Leaves before at() when no row is selected. Otherwise it shows the picture in wb3 and derives
// the delete list anew from the image list.
void Tfrmimgurl::lv1Click()
{
    const int row = selectedRow(lv1);
    if (row < 0)
        return;
    showPage(wb3, SingleImagePage(m_images->at(row).address));
    RebuildDeleteList(*m_images, *m_deleteList);
    lbl9->setText(QString::number(row));
}

void Tfrmimgurl::lv2Click()
{
    const int row = selectedRow(lv2);
    // Row 2 is shown as 3, and btn4Click() takes the 1 off again; with nothing selected, -1
    // becomes 0.
    lbl9->setText(QString::number(row + 1));
    if (row >= 0)
        showPage(wb3, SingleImagePage(m_bin->at(row).address));
}

void Tfrmimgurl::btn3Click()
{
    if (!m_platform.messages->show(MessageRequest::question(QStringLiteral("确定要删除吗？"))))
        return;
    MoveToBin(*m_images, selectedRow(lv1), *m_bin);
}

void Tfrmimgurl::btn4Click()
{
    // toInt() gives 0 for a text that is no number, so such a text and "0" both end up as row -1.
    const int binRow = lbl9->text().toInt() - 1;
    if (!RestoreFromBin(*m_bin, binRow, *m_images)) {
        m_platform.messages->show(MessageRequest::notice(QStringLiteral("请先在回收站中点击要撤销的图片")));
        return;
    }
    showCount(QString::number(m_images->count()));
}

void Tfrmimgurl::btn12Click()
{
    if (m_platform.messages->show(MessageRequest::question(QStringLiteral("确定要删除吗？"))))
        m_bin->clear();
}

void Tfrmimgurl::N2Click()
{
    if (!m_platform.messages->show(MessageRequest::question(QStringLiteral("确定要删除吗？"))))
        return;
    const int row = selectedRow(lv2);
    if (row >= 0)
        m_bin->removeAt(row);
}

// An empty delete list brings only a notice, without a question. The count is refreshed on every
// path, even after a refusal.
void Tfrmimgurl::btn6Click()
{
    if (m_deleteList->count() == 0) {
        m_platform.messages->show(MessageRequest::notice(
            QStringLiteral("提醒信息：\r1、图片删除列表为空，您未选中要删除对象，请点击任意行后再批量删除\r"
                           "2、如果要删除最后一条请选中后删除单图！")));
    } else if (m_platform.messages->show(MessageRequest::question(QStringLiteral("你确定要删除吗？")))) {
        BatchDelete(*m_images, *m_deleteList, *m_bin);
        m_platform.messages->show(MessageRequest::notice(QStringLiteral("删除成功")));
    }
    showCount(QString::number(m_images->count()));
}

// The column number is ignored: a click on any header sorts by caption.
void Tfrmimgurl::lv1ColumnClick(int)
{
    m_images->sortByCaption();
}

void Tfrmimgurl::pnl12MouseDown(const QPoint& globalPos)
{
    m_dragging = true;
    // The screen position and the panel's position in its parent have different origins, but the
    // difference cancels out while dragging. Grabbed at (500, 300) with the panel at (432, 148),
    // the offset is (68, 152); the mouse at (510, 300) then puts the panel at (442, 148).
    m_grabOffset = globalPos - pnl12->pos();
}

void Tfrmimgurl::pnl12MouseMove(const QPoint& globalPos)
{
    if (m_dragging)
        pnl12->move(globalPos - m_grabOffset);
}

void Tfrmimgurl::pnl12MouseUp()
{
    m_dragging = false;
}
