/*
 * Tracks the widest caption of the model and derives the three column widths from it. Model
 * signals either compare just the touched rows with the recorded widest or, when that row itself
 * may have changed, measure everything again; fit() then applies the result. A resize of the
 * viewport only refits, while a font or style change also remeasures.
 */
#include "window/ListColumnFit.h"

#include "lists/ImageListModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <utility>

ListColumnFit::ListColumnFit(QTableView* view, ImageListModel* model, QList<int> designedWidths)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_model(model), m_designed(std::move(designedWidths))
{
    Q_ASSERT(m_designed.size() == ImageListModel::ColumnCount);
    const auto remeasure = [this] {
        measureAll();
        fit();
    };
    connect(model, &QAbstractItemModel::modelReset, this, remeasure);
    connect(model, &QAbstractItemModel::layoutChanged, this, remeasure);
    // Removing rows above the widest one shifts its index: with the widest at 10, removing 2 to 4
    // makes it 7.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // A batch delete removes many ranges one after another: the list is measured again once, afterwards, and only
        // when its widest caption went.
        if (m_widestRow >= first && m_widestRow <= last)
            remeasureSoon();
        else if (m_widestRow > last)
            m_widestRow -= last - first + 1;
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Shifted before measuring, because measure() may store a new row that already counts the
        // inserted ones.
        if (m_widestRow >= first)
            m_widestRow += last - first + 1;
        measure(first, last);
        fit();
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.column() != ImageListModel::CaptionColumn)
                    return;
                // A caption edited in place may have been the widest.
                if (m_widestRow >= topLeft.row() && m_widestRow <= bottomRight.row())
                    measureAll();
                else
                    measure(topLeft.row(), bottomRight.row());
                fit();
            });
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    measureAll();
    fit();
}

bool ListColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        fit();
    } else if (watched == m_view && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        measureAll();
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void ListColumnFit::remeasureSoon()
{
    // Further removals before the event loop runs share the one timer already queued.
    if (m_remeasureDue)
        return;
    m_remeasureDue = true;
    QTimer::singleShot(0, this, [this] {
        m_remeasureDue = false;
        measureAll();
        fit();
    });
}

// Clearing the record first lets the column shrink again. With no rows the loop in measure() runs
// zero times, and the caption column falls back to its designed width.
void ListColumnFit::measureAll()
{
    m_widestRow = -1;
    m_widestAdvance = 0;
    m_captionWidth = 0;
    measure(0, m_model->count() - 1);
}

// Can only raise the recorded width, so it suits new rows but not a widest caption that got
// shorter. On equal widths the earlier record stays.
void ListColumnFit::measure(int first, int last)
{
    // The font's own measure finds the widest caption quickly; the list's style then says what its cell needs.
    const QFontMetrics metrics = m_view->fontMetrics();
    int widest = -1;
    for (int row = first; row <= last; ++row) {
        const int advance = metrics.horizontalAdvance(m_model->at(row).caption);
        if (advance > m_widestAdvance) {
            m_widestAdvance = advance;
            widest = row;
        }
    }
    if (widest < 0)
        return;
    m_widestRow = widest;
    // One pixel for the grid line.
    m_captionWidth = m_view->sizeHintForIndex(m_model->index(widest, ImageListModel::CaptionColumn)).width() + 1;
}

void ListColumnFit::fit()
{
    const int caption = std::max(int(m_designed.at(ImageListModel::CaptionColumn)), m_captionWidth);
    const int last = m_designed.at(ImageListModel::SizeColumn);
    const int designedMiddle = m_designed.at(ImageListModel::AddressColumn);
    const int room = m_view->viewport()->width() - caption - last;
    // With a designed middle of 200, a caption of 80 and a last column of 90, a viewport of 400
    // leaves 230 and gives 200, 300 gives 130, and 200 leaves 30 but gives 60. The inner minimum
    // keeps the lower bound from exceeding the upper when the designed width is below 60.
    const int middle = std::clamp(room, std::min(MinimumMiddleWidth, designedMiddle), designedMiddle);
    m_view->setColumnWidth(ImageListModel::CaptionColumn, caption);
    m_view->setColumnWidth(ImageListModel::AddressColumn, middle);
    m_view->setColumnWidth(ImageListModel::SizeColumn, last);
}
