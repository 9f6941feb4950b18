#pragma once

#include "lists/CaptionOrder.h"
#include "lists/ImageEntry.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

// The rows of one of the three picture lists of the edit tab: the image list, the recycle bin or the delete list.
// The lists differ only in their header texts, in which of them shows check marks (the image list) and in which
// lets the user rename a row in place (the recycle bin and the delete list).
class ImageListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Kind
    {
        ImageList,
        RecycleBin,
        DeleteList
    };
    enum Column
    {
        CaptionColumn,
        AddressColumn,
        SizeColumn,
        ColumnCount
    };

    explicit ImageListModel(Kind kind, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Kind kind() const { return m_kind; }
    int count() const { return static_cast<int>(m_rows.size()); }
    const ImageEntry& at(int row) const; // row must be a valid row
    const QList<ImageEntry>& rows() const { return m_rows; }

    // Rows that arrive from elsewhere are copies: they never bring a check mark along.
    void append(const ImageEntry& entry);
    void appendRows(const QList<ImageEntry>& entries);
    // Replaces every row (a model reset). Check marks are kept only in the image list.
    void setRows(const QList<ImageEntry>& entries);
    void removeAt(int row);
    void clear();

    void setChecked(int row, bool checked);
    QList<ImageEntry> checkedRows() const;

    // Removes every row whose caption equals one of captions exactly; returns how many went.
    int removeRowsWithCaptions(const QStringList& captions);

    // Ascending by caption (see CaptionOrder); rows with equal captions keep their order, and persistent
    // indexes follow their rows so a view keeps its selection and current row.
    void sortByCaption();

    // What a row shows as its tooltip; without it (the default) rows have none.
    void setToolTipText(std::function<QString(const ImageEntry&)> toolTip) { m_toolTip = std::move(toolTip); }

    static QStringList headerTexts(Kind kind);
    static QList<int> columnWidths(Kind kind);

private:
    bool isValidRow(int row) const { return row >= 0 && row < count(); }
    void removeRanges(const QList<bool>& remove, int removedCount);

    Kind m_kind;
    QList<ImageEntry> m_rows;
    CaptionOrder m_captionOrder;
    std::function<QString(const ImageEntry&)> m_toolTip;
};
