/*
 * Uses ImageListModel as a view and its owner would: through headers, flags, data() and setData(),
 * and through the calls that replace, append, remove and sort rows. The parameterised tests run
 * once for each of the three kinds and take what differs from a KindCase. The others look at the
 * signals and persistent indexes by which an attached view keeps up with changing rows. In several
 * of them a ModelChecks object watches the model from before its first rows and must end without
 * problems.
 */
#include "ListRows.h"
#include "ModelChecks.h"

#include "lists/ImageListModel.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using Kind = ImageListModel::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What one kind must show and allow. In the cases used here the two flags exclude each other: the
// image list has check marks, while the recycle bin and the delete list take caption edits.
struct KindCase
{
    Kind kind;
    QStringList headers;
    QList<int> widths;
    bool checkable;
    bool captionEditable;
};

class ImageListKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(ImageListKindTest, HeadersAndColumns)
{
    const KindCase& c = GetParam();
    ImageListModel model(c.kind);

    EXPECT_EQ(model.kind(), c.kind);
    EXPECT_EQ(ImageListModel::headerTexts(c.kind), c.headers);
    EXPECT_EQ(ImageListModel::columnWidths(c.kind), c.widths);
    ASSERT_EQ(model.columnCount(), ImageListModel::ColumnCount);
    for (int section = 0; section < ImageListModel::ColumnCount; ++section) {
        EXPECT_EQ(model.headerData(section, Qt::Horizontal).toString(), c.headers.at(section));
    }
}

TEST_P(ImageListKindTest, FlagsPerColumn)
{
    const KindCase& c = GetParam();
    ImageListModel model(c.kind);
    model.setRows(Rows({1, 2}));

    for (int row = 0; row < model.count(); ++row) {
        for (int column = 0; column < ImageListModel::ColumnCount; ++column) {
            const Qt::ItemFlags flags = model.flags(model.index(row, column));
            // Check boxes and editing belong to the caption column alone; the other columns must
            // stay without both flags in every kind.
            const bool caption = column == ImageListModel::CaptionColumn;
            EXPECT_TRUE(flags.testFlag(Qt::ItemIsSelectable)) << row << ',' << column;
            EXPECT_TRUE(flags.testFlag(Qt::ItemIsEnabled)) << row << ',' << column;
            EXPECT_EQ(flags.testFlag(Qt::ItemIsUserCheckable), caption && c.checkable) << row << ',' << column;
            EXPECT_EQ(flags.testFlag(Qt::ItemIsEditable), caption && c.captionEditable) << row << ',' << column;
        }
    }
}

TEST_P(ImageListKindTest, CaptionEditsOnlyWhereAllowed)
{
    const KindCase& c = GetParam();
    ImageListModel model(c.kind);
    model.setRows(Rows({1, 2}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex caption = model.index(1, ImageListModel::CaptionColumn);
    // Covers both outcomes. Where edits are allowed the new caption is stored and announced once;
    // elsewhere setData() returns false, the old caption stays and no dataChanged goes out.
    EXPECT_EQ(model.setData(caption, QStringLiteral("第 99 张")), c.captionEditable);
    EXPECT_EQ(model.at(1).caption, c.captionEditable ? QStringLiteral("第 99 张") : Caption(2));
    EXPECT_EQ(model.data(caption).toString(), model.at(1).caption);
    EXPECT_EQ(changed.count(), c.captionEditable ? 1 : 0);

    // Address and size text are never edited in place.
    EXPECT_FALSE(model.setData(model.index(1, ImageListModel::AddressColumn), QStringLiteral("x")));
    EXPECT_FALSE(model.setData(model.index(1, ImageListModel::SizeColumn), QStringLiteral("x")));
    // Compared with a freshly built row, so a refused call that wrote the value all the same would
    // be noticed.
    EXPECT_EQ(model.at(1).address, Row(2).address);
    EXPECT_EQ(model.at(1).sizeText, Row(2).sizeText);
}

TEST_P(ImageListKindTest, CheckMarksOnlyInTheImageList)
{
    const KindCase& c = GetParam();
    ImageListModel model(c.kind);
    QList<ImageEntry> rows = Rows({1, 2});
    // Marked in every kind, although only the image list may keep the mark; the others have to
    // drop it on the way in.
    rows[0].checked = true;
    model.setRows(rows);
    model.append(ImageEntry{Caption(3), {}, {}, true});
    model.appendRows({ImageEntry{Caption(4), {}, {}, true}});

    // Rows that arrive by append are copies and start unchecked; a replacement keeps the image list's marks.
    EXPECT_EQ(model.at(0).checked, c.checkable);
    EXPECT_FALSE(model.at(1).checked);
    EXPECT_FALSE(model.at(2).checked);
    EXPECT_FALSE(model.at(3).checked);

    const QModelIndex caption = model.index(1, ImageListModel::CaptionColumn);
    // An invalid value for this role makes a view draw no check box at all, which differs from an
    // unchecked one.
    EXPECT_EQ(model.data(caption, Qt::CheckStateRole).isValid(), c.checkable);
    EXPECT_FALSE(model.data(model.index(1, ImageListModel::AddressColumn), Qt::CheckStateRole).isValid());
    EXPECT_EQ(model.setData(caption, Qt::Checked, Qt::CheckStateRole), c.checkable);
    EXPECT_EQ(model.at(1).checked, c.checkable);
}

// The leading blanks in the image list's first two headers are part of the expected text. Headers
// and widths are in column order: caption, address, size.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageListKindTest,
    ::testing::Values(KindCase{Kind::ImageList,
                               {QStringLiteral("  图片编号"), QStringLiteral("  图片地址"), QStringLiteral("大小")},
                               {80, 650, 80},
                               true,
                               false},
                      KindCase{Kind::RecycleBin,
                               {QStringLiteral("编号"), QStringLiteral("图片地址"), QStringLiteral("大小")},
                               {80, 650, 80},
                               false,
                               true},
                      KindCase{Kind::DeleteList,
                               {QStringLiteral("编号"), QStringLiteral("图片"), QStringLiteral("大小")},
                               {95, 30, 30},
                               false,
                               true}),
    [](const ::testing::TestParamInfo<KindCase>& tested) {
        // Without a default branch a compiler can warn when a new kind is not named here. The
        // return after the switch is reached only by a value outside the enum.
        switch (tested.param.kind) {
        case Kind::ImageList:
            return "ImageList";
        case Kind::RecycleBin:
            return "RecycleBin";
        case Kind::DeleteList:
            return "DeleteList";
        }
        return "Unknown";
    });

TEST(ImageListModelTest, CheckStateRoundTrip)
{
    ImageListModel model(Kind::ImageList);
    ModelChecks checks;
    // Watching starts before setRows(), so the replacement of the rows is observed too.
    checks.watch(&model);
    model.setRows(Rows({1, 2, 3}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex caption = model.index(2, ImageListModel::CaptionColumn);

    // A view sends the state as an int; code may send the enum itself.
    for (const QVariant& checked : {QVariant(int(Qt::Checked)), QVariant::fromValue(Qt::Checked)}) {
        ASSERT_TRUE(model.setData(caption, checked, Qt::CheckStateRole));
        EXPECT_EQ(model.data(caption, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_TRUE(model.at(2).checked);
        ASSERT_TRUE(model.setData(caption, QVariant(int(Qt::Unchecked)), Qt::CheckStateRole));
        EXPECT_EQ(model.data(caption, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        EXPECT_FALSE(model.at(2).checked);
    }
    // Two forms of the value, each followed by an uncheck, make four changes and one signal for
    // each.
    ASSERT_EQ(changed.count(), 4);
    for (const QList<QVariant>& signal : changed) {
        // First and last index are the same cell, and the role list names only the check state, so
        // a view need not refresh anything else.
        EXPECT_EQ(signal.at(0).toModelIndex(), caption);
        EXPECT_EQ(signal.at(1).toModelIndex(), caption);
        EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    }

    // The loop left row 2 unchecked, so both marks come from setChecked(). checkedRows() returns
    // whole rows in list order and leaves out the unchecked row between them.
    model.setChecked(0, true);
    model.setChecked(2, true);
    EXPECT_EQ(model.checkedRows(), (QList<ImageEntry>{{Caption(1), Row(1).address, Row(1).sizeText, true},
                                                      {Caption(3), Row(3).address, Row(3).sizeText, true}}));
    EXPECT_THAT(checks.problems(), IsEmpty());
}

TEST(ImageListModelTest, OutOfRangeIndexesGiveNothing)
{
    ImageListModel model(Kind::RecycleBin);
    model.setRows(Rows({1}));

    // The list has one row, so row 1 is the first position past its end.
    EXPECT_FALSE(model.data(model.index(1, 0)).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // A cell has no children. If these counts ignored the parent, a view that walks trees would
    // find the whole table again below every cell.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_FALSE(model.setData(model.index(3, 0), QStringLiteral("x")));
    // Positions past either end are ignored, so the single row survives both calls.
    model.removeAt(1);
    model.removeAt(-1);
    EXPECT_EQ(model.count(), 1);
}

// Rows 1..10; the listed captions go. Removals must arrive as contiguous ranges, last range first.
TEST(ImageListModelTest, RemovesCaptionsInContiguousRangesFromTheLast)
{
    ImageListModel model(Kind::ImageList);
    ModelChecks checks;
    checks.watch(&model);
    model.setRows(RowsUpTo(10));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    const int count = model.removeRowsWithCaptions({Caption(2), Caption(3), Caption(7), Caption(9), Caption(10)});

    EXPECT_EQ(count, 5);
    EXPECT_EQ(Captions(model), (QStringList{Caption(1), Caption(4), Caption(5), Caption(6), Caption(8)}));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 3);
    // The captions stand in rows 1, 2, 6, 8 and 9, which make three ranges. Removing from the end
    // keeps the row numbers of the ranges still to go valid: taking out 1 to 2 first would move
    // row 6 to 4.
    const QList<std::pair<int, int>> expected{{8, 9}, {6, 6}, {1, 2}};
    for (int i = 0; i < removed.count(); ++i) {
        // Argument 0 of rowsRemoved is the parent; 1 and 2 are the first and last row, both
        // inclusive.
        EXPECT_EQ(removed.at(i).at(1).toInt(), expected.at(i).first) << i;
        EXPECT_EQ(removed.at(i).at(2).toInt(), expected.at(i).second) << i;
    }
    EXPECT_THAT(checks.problems(), IsEmpty());
}

TEST(ImageListModelTest, CaptionMatchIsExactAndTakesEveryRow)
{
    ImageListModel model(Kind::ImageList);
    QList<ImageEntry> rows = Rows({1, 2, 3, 2});
    rows.append({QStringLiteral("Abc"), {}, {}, false});
    rows.append({QStringLiteral("abc"), {}, {}, false});
    rows.append({QStringLiteral("第 2 张"), {}, {}, false});
    model.setRows(rows);

    // Three rows go: both with Caption(2) and the one with "abc". "Abc" differs in case and "第 2
    // 张" lacks the padding zero, so they stay; the last text ends in a blank and matches no row.
    EXPECT_EQ(model.removeRowsWithCaptions({Caption(2), QStringLiteral("abc"), QStringLiteral("第 02 张 ")}), 3);
    EXPECT_EQ(Captions(model), (QStringList{Caption(1), Caption(3), QStringLiteral("Abc"), QStringLiteral("第 2 张")}));
    // An empty list of captions removes nothing; it does not mean every row.
    EXPECT_EQ(model.removeRowsWithCaptions({}), 0);
    EXPECT_EQ(model.count(), 4);
}

TEST(ImageListModelTest, ManyScatteredRemovalsStayCorrect)
{
    ImageListModel model(Kind::ImageList);
    ModelChecks checks;
    checks.watch(&model);
    model.setRows(RowsUpTo(4000));
    QStringList doomed;
    // Every second row goes, so no two removed rows touch and the removal falls into 2000 separate
    // ranges.
    for (int number = 2; number <= 4000; number += 2) {
        doomed.append(Caption(number));
    }
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    EXPECT_EQ(model.removeRowsWithCaptions(doomed), 2000);

    ASSERT_EQ(model.count(), 2000);
    for (int row = 0; row < model.count(); ++row) {
        // The odd numbers remain: row 0 holds 1 and row 1999 holds 3999. The assertion stops at
        // the first wrong row, as one shift would make all later rows differ.
        ASSERT_EQ(model.at(row), Row(2 * row + 1)) << row;
    }
    // Two thousand single-row removals from a long list would shift the rows below each one: one reset instead.
    EXPECT_EQ(removed.count() + reset.count(), 1);
    EXPECT_THAT(checks.problems(), IsEmpty());
}

// Expected order of rows 1..last after a sort: the number texts compared character by character, a space
// before any digit, so "10" is followed by "100".."109" before "11".
QStringList CharacterOrder(int last)
{
    QStringList order;
    for (int number = 1; number <= 9; ++number) {
        order.append(Caption(number));
    }
    // Every two-digit number is added whatever last is, and no number has more than three digits,
    // so the result is right for last from 99 to 999.
    for (int number = 10; number <= 99; ++number) {
        order.append(Caption(number));
        // With last at 120, number 12 gives only 120, since the upper end is the smaller of 129
        // and 120; number 13 would begin at 130 and adds nothing.
        for (int longer = number * 10; longer <= std::min(number * 10 + 9, last); ++longer) {
            order.append(Caption(longer));
        }
    }
    return order;
}

TEST(ImageListModelTest, SortPutsHundredsAfterTheirTwoDigitPrefix)
{
    QList<ImageEntry> rows = RowsUpTo(120);
    // A fixed seed repeats the same shuffle from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::shuffle(rows.begin(), rows.end(), random);

    // Once from rows already in number order, which is not the expected order, and once from
    // shuffled ones.
    for (const QList<ImageEntry>& start : {RowsUpTo(120), rows}) {
        ImageListModel model(Kind::ImageList);
        model.setRows(start);
        model.sortByCaption();
        const QStringList sorted = Captions(model);
        EXPECT_EQ(sorted, CharacterOrder(120));
        // These neighbours are checked without the helper's list, so a mistake in CharacterOrder()
        // could not hide a wrong sort.
        EXPECT_EQ(sorted.indexOf(Caption(100)), sorted.indexOf(Caption(10)) + 1);
        EXPECT_EQ(sorted.indexOf(Caption(11)), sorted.indexOf(Caption(109)) + 1);
        EXPECT_EQ(sorted.indexOf(Caption(12)), sorted.indexOf(Caption(119)) + 1);
    }
}

TEST(ImageListModelTest, SortTwiceIsStableAndKeepsRowsWhole)
{
    ImageListModel model(Kind::ImageList);
    ModelChecks checks;
    checks.watch(&model);
    // Restored rows come back at the end; one of them shares its caption with a row of a newer page.
    QList<ImageEntry> rows = Rows({3, 1, 5, 2});
    rows.append(ImageEntry{Caption(3), QStringLiteral("http://other.example/3.png"), QStringLiteral("2.00M"), false});
    rows.append(Row(4));
    // One mark on a row with a unique caption, one on the second of the two rows that share
    // theirs.
    rows[2].checked = true;
    rows[4].checked = true;
    model.setRows(rows);
    QSignalSpy aboutToChange(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.sortByCaption();
    const QList<ImageEntry> once = model.rows();
    model.sortByCaption();

    // The captions 3, 1, 5, 2, 3, 4 become 1, 2, 3, 3, 4, 5. Of the two rows with caption 3,
    // rows[0] came first and stays ahead of rows[4], also after the second sort.
    const QList<ImageEntry> expected{rows[1], rows[3], rows[0], rows[4], rows[5], rows[2]};
    EXPECT_EQ(once, expected);
    EXPECT_EQ(model.rows(), expected);
    // Row 3 is now the former rows[4]; its mark and address must have moved together with its
    // caption.
    EXPECT_EQ(model.data(model.index(3, ImageListModel::CaptionColumn), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(3, ImageListModel::AddressColumn)).toString(), rows[4].address);
    // The second sort moves nothing but still sends its pair of layout signals. A reset is not
    // allowed, because it would cost a view its selection and current row.
    EXPECT_EQ(aboutToChange.count(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_THAT(checks.problems(), IsEmpty());
}

TEST(ImageListModelTest, PersistentIndexesFollowTheirRowsThroughASort)
{
    ImageListModel model(Kind::ImageList);
    model.setRows(Rows({9, 3, 7, 1}));
    const QPersistentModelIndex current(model.index(2, ImageListModel::SizeColumn));  // row 07
    const QPersistentModelIndex first(model.index(0, ImageListModel::CaptionColumn)); // row 09

    model.sortByCaption();

    EXPECT_THAT(Captions(model), ElementsAre(Caption(1), Caption(3), Caption(7), Caption(9)));
    // Row 07 stands at position 2 both before and after the sort, so this index alone would prove
    // little. The one on row 09 has to move from 0 to 3.
    EXPECT_EQ(current.row(), 2);
    EXPECT_EQ(current.column(), int(ImageListModel::SizeColumn));
    // Reading through the index shows that it leads to the same row's data and not just to a
    // plausible position.
    EXPECT_EQ(current.data().toString(), Row(7).sizeText);
    EXPECT_EQ(first.row(), 3);
    EXPECT_EQ(first.data().toString(), Caption(9));
}

} // namespace
