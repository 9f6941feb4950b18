/*
 * Keeps one picture list's rows in a single QList and surrounds each structural change with the
 * signals that attached views rely on. The kind given at construction decides which cells can be
 * ticked or edited, whether replaced rows keep their marks and which headers appear. Removal by
 * caption first flags the doomed rows, then removeRanges joins the flags into runs and takes them
 * out step by step or through a reset. Sorting computes the new order from the captions, moves the
 * rows and redirects persistent indexes through the inverse of that order.
 */
#include "lists/ImageListModel.h"

#include <QSet>

#include <utility>

namespace {

// Removing a range shifts every row below it, in this model and in each attached view. Removing many scattered
// ranges from a long list one by one would therefore cost ranges × rows; past this much work a single reset is
// cheaper, at the price of the views' selection.
constexpr qsizetype SteppedRemovalBudget = qsizetype(1) << 20;

// Both ends are included, as beginRemoveRows expects, so a single row has first equal to last and
// the length is last - first + 1.
struct RowRange
{
    int first;
    int last;
};

} // namespace

// m_captionOrder is default-constructed, so sorting follows the system locale.
ImageListModel::ImageListModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

int ImageListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children; only the root has rows.
    return parent.isValid() ? 0 : count();
}

int ImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    // An index of another model, such as a proxy, may carry a row number that means a different
    // row here, so it is turned away before m_rows is read.
    if (!index.isValid() || index.model() != this || !isValidRow(index.row()) || index.column() >= ColumnCount) {
        return {};
    }
    const ImageEntry& entry = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case CaptionColumn:
            return entry.caption;
        case AddressColumn:
            return entry.address;
        case SizeColumn:
            return entry.sizeText;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        // A view draws a check box wherever this role yields a value, so the other lists and
        // columns return an invalid QVariant instead of Unchecked.
        if (m_kind == Kind::ImageList && index.column() == CaptionColumn) {
            return entry.checked ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::ToolTipRole:
        // Calling an empty std::function would throw, hence the test.
        return m_toolTip ? QVariant(m_toolTip(entry)) : QVariant();
    default:
        return {};
    }
}

bool ImageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.model() != this || !isValidRow(index.row()) || index.column() != CaptionColumn) {
        return false;
    }
    if (role == Qt::CheckStateRole && m_kind == Kind::ImageList) {
        // setChecked signals the change itself. Anything but Qt::Checked, a partial check
        // included, clears the mark, and a state that was already set still counts as accepted.
        setChecked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
        return true;
    }
    // Later matching by caption sees the new text: a row renamed in the delete list makes
    // BatchDelete remove the image rows with that new caption. An unchanged text is accepted
    // without a signal.
    if (role == Qt::EditRole && m_kind != Kind::ImageList) {
        const QString caption = value.toString();
        ImageEntry& entry = m_rows[index.row()];
        if (entry.caption != caption) {
            entry.caption = caption;
            emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        }
        return true;
    }
    return false;
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || !isValidRow(index.row()) || index.column() >= ColumnCount) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == CaptionColumn) {
        // Must agree with setData, which accepts a check state or an edit under the same two
        // conditions.
        result |= m_kind == Kind::ImageList ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return result;
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount) {
        return headerTexts(m_kind).at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

const ImageEntry& ImageListModel::at(int row) const
{
    // The assertion vanishes in release builds, so the caller must check the row. The returned
    // reference lasts only until the rows change.
    Q_ASSERT(isValidRow(row));
    return m_rows.at(row);
}

void ImageListModel::append(const ImageEntry& entry)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(entry.copied());
    endInsertRows();
}

void ImageListModel::appendRows(const QList<ImageEntry>& entries)
{
    // An empty insertion would give beginInsertRows a last row before its first. With 3 rows
    // present and 2 entries, the new rows are 3 to 4.
    if (entries.isEmpty()) {
        return;
    }
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(entries.size()) - 1);
    m_rows.reserve(m_rows.size() + entries.size());
    for (const ImageEntry& entry : entries) {
        m_rows.append(entry.copied());
    }
    endInsertRows();
}

void ImageListModel::setRows(const QList<ImageEntry>& entries)
{
    beginResetModel();
    m_rows = entries;
    // Writing through the loop detaches m_rows from the list it shares with the caller, whose
    // entries keep their marks.
    if (m_kind != Kind::ImageList) {
        for (ImageEntry& entry : m_rows) {
            entry.checked = false;
        }
    }
    endResetModel();
}

void ImageListModel::removeAt(int row)
{
    if (!isValidRow(row)) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void ImageListModel::clear()
{
    if (m_rows.isEmpty()) {
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ImageListModel::setChecked(int row, bool checked)
{
    // Only the image list has check boxes; the other lists never hold a mark.
    if (m_kind != Kind::ImageList || !isValidRow(row) || m_rows.at(row).checked == checked) {
        return;
    }
    m_rows[row].checked = checked;
    const QModelIndex changed = index(row, CaptionColumn);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

// The copies come in display order and still carry their check mark; RebuildDeleteList strips it.
QList<ImageEntry> ImageListModel::checkedRows() const
{
    QList<ImageEntry> result;
    for (const ImageEntry& entry : m_rows) {
        if (entry.checked) {
            result.append(entry);
        }
    }
    return result;
}

int ImageListModel::removeRowsWithCaptions(const QStringList& captions)
{
    if (captions.isEmpty() || m_rows.isEmpty()) {
        return 0;
    }
    // The set drops duplicate captions and makes each row a single lookup. Rows are only flagged
    // in this pass, so no row number shifts during the scan: captions A, B, A, C with A doomed
    // give flags on rows 0 and 2 and a result of 2.
    const QSet<QString> doomed(captions.cbegin(), captions.cend());
    QList<bool> remove(m_rows.size(), false);
    int removedCount = 0;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (doomed.contains(m_rows.at(row).caption)) {
            remove[row] = true;
            ++removedCount;
        }
    }
    if (removedCount > 0) {
        removeRanges(remove, removedCount);
    }
    return removedCount;
}

// Needs one flag per row, taken from the rows as they stand now; removedCount only sizes the
// reservation for the rows kept.
void ImageListModel::removeRanges(const QList<bool>& remove, int removedCount)
{
    QList<RowRange> ranges;
    for (int row = 0; row < count(); ++row) {
        if (!remove.at(row)) {
            continue;
        }
        // A flagged row right after the last run extends it: flags on rows 0, 1 and 3 give the
        // runs 0..1 and 3..3.
        if (!ranges.isEmpty() && ranges.last().last == row - 1) {
            ranges.last().last = row;
        } else {
            ranges.append({row, row});
        }
    }

    // The budget is 1,048,576: 100 runs in 10,000 rows cost 1,000,000 and are removed in steps,
    // while 200 runs cost 2,000,000 and lead to the reset.
    if (ranges.size() * m_rows.size() <= SteppedRemovalBudget) {
        // From the last range to the first, so the row numbers of the ranges still to go stay valid.
        for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
            beginRemoveRows(QModelIndex(), range->first, range->last);
            m_rows.remove(range->first, range->last - range->first + 1);
            endRemoveRows();
        }
        return;
    }

    beginResetModel();
    QList<ImageEntry> kept;
    kept.reserve(m_rows.size() - removedCount);
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (!remove.at(row)) {
            kept.append(std::move(m_rows[row]));
        }
    }
    m_rows = std::move(kept);
    endResetModel();
}

void ImageListModel::sortByCaption()
{
    QStringList captions;
    captions.reserve(m_rows.size());
    for (const ImageEntry& entry : m_rows) {
        captions.append(entry.caption);
    }
    const QList<int> order = m_captionOrder.sorted(captions); // order[new row] = old row

    // Views may save their selection as persistent indexes when they receive this, so it has to
    // come before any row moves, and persistentIndexList is read only afterwards to include those.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    QList<ImageEntry> sorted;
    sorted.reserve(m_rows.size());
    QList<int> newRowOf(m_rows.size());
    for (int newRow = 0; newRow < order.size(); ++newRow) {
        // Since order is a permutation, each old row is moved from exactly once. newRowOf is its
        // inverse: captions c, a, b give order {1, 2, 0} and newRowOf {2, 0, 1}, so old row 0 ends
        // up in row 2.
        sorted.append(std::move(m_rows[order.at(newRow)]));
        newRowOf[order.at(newRow)] = newRow;
    }
    m_rows = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        to.append(index(newRowOf.at(old.row()), old.column()));
    }
    changePersistentIndexList(from, to);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList ImageListModel::headerTexts(Kind kind)
{
    // The texts stand in the order of the Column enum, because headerData uses the section number
    // as the position.
    switch (kind) {
    case Kind::ImageList:
        return {QStringLiteral("  图片编号"), QStringLiteral("  图片地址"), QStringLiteral("大小")};
    case Kind::RecycleBin:
        return {QStringLiteral("编号"), QStringLiteral("图片地址"), QStringLiteral("大小")};
    case Kind::DeleteList:
        return {QStringLiteral("编号"), QStringLiteral("图片"), QStringLiteral("大小")};
    }
    return {};
}

QList<int> ImageListModel::columnWidths(Kind kind)
{
    if (kind == Kind::DeleteList) {
        return {95, 30, 30};
    }
    return {80, 650, 80};
}
