/*
 * Checks how rows travel between the image list, the recycle bin and the delete list. A typical
 * test fills the models with numbered rows from the ListRows helpers, calls one or more editing
 * functions, and compares whole lists afterwards, so lost, doubled or reordered rows show up. The
 * fixture keeps the model checker attached during every test and asks for its findings at the end.
 * A test can therefore fail although its own expectations hold.
 */
#include "ListRows.h"
#include "ModelChecks.h"

#include "lists/ListEditing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Kind = ImageListModel::Kind;
using ::testing::IsEmpty;

namespace {

// The three lists of the edit tab, with Qt's model checker watching every change.
class ListEditingTest : public ::testing::Test
{
protected:
    // Watching starts before a test fills the models, so the resets or inserts made by setRows are
    // checked as well as the editing calls.
    ListEditingTest()
    {
        m_checks.watch(&m_images);
        m_checks.watch(&m_bin);
        m_checks.watch(&m_deleteList);
    }

    // Runs even when an ASSERT has ended the test body early, so complaints from the model checker
    // are still reported then.
    void TearDown() override { EXPECT_THAT(m_checks.problems(), IsEmpty()); }

    // Declared before the models, so it is built first and destroyed last: the message handler is
    // in place for as long as a model exists.
    ModelChecks m_checks;
    ImageListModel m_images{Kind::ImageList};
    ImageListModel m_bin{Kind::RecycleBin};
    ImageListModel m_deleteList{Kind::DeleteList};
};

TEST_F(ListEditingTest, MoveToBinTakesTheRowToTheBinsEnd)
{
    m_images.setRows(RowsUpTo(5));
    m_bin.setRows(Rows({40}));
    // Row 2 holds number 3. It is checked here while the expected Row(3) is built unchecked.
    m_images.setChecked(2, true);

    ASSERT_TRUE(MoveToBin(m_images, 2, m_bin));

    EXPECT_EQ(m_images.rows(), Rows({1, 2, 4, 5}));
    EXPECT_EQ(m_bin.rows(), Rows({40, 3})); // the copy has no check mark
}

TEST_F(ListEditingTest, MoveToBinWithoutAValidRowChangesNothing)
{
    m_images.setRows(RowsUpTo(5));
    // The rows run from 0 to 4: -1 lies before the first, 5 is just past the last, and 99 is far
    // outside.
    for (int row : {-1, 5, 99}) {
        EXPECT_FALSE(MoveToBin(m_images, row, m_bin)) << row;
    }
    EXPECT_EQ(m_images.rows(), RowsUpTo(5));
    EXPECT_EQ(m_bin.count(), 0);
}

// Bin A, B, C and the selected number 2: each undo restores bin row 1 until it lies past the end of the bin.
TEST_F(ListEditingTest, RestoreFromBinTakesWhateverMovedUpIntoTheRow)
{
    m_images.setRows(Rows({1, 2}));
    m_bin.setRows(Rows({11, 12, 13}));
    // Row 1 holds 12 at first. Taking it lets 13 move up into row 1; after that only row 0 is
    // left, so the third call must return false and leave both lists as they are.
    const int binRow = 2 - 1;

    ASSERT_TRUE(RestoreFromBin(m_bin, binRow, m_images));
    EXPECT_EQ(m_images.rows(), Rows({1, 2, 12}));
    EXPECT_EQ(m_bin.rows(), Rows({11, 13}));

    ASSERT_TRUE(RestoreFromBin(m_bin, binRow, m_images));
    EXPECT_EQ(m_images.rows(), Rows({1, 2, 12, 13}));
    EXPECT_EQ(m_bin.rows(), Rows({11}));

    EXPECT_FALSE(RestoreFromBin(m_bin, binRow, m_images));
    EXPECT_EQ(m_images.rows(), Rows({1, 2, 12, 13}));
    EXPECT_EQ(m_bin.rows(), Rows({11}));
}

TEST_F(ListEditingTest, RestoreFromBinOutsideTheBinChangesNothing)
{
    m_images.setRows(Rows({1}));
    m_bin.setRows(Rows({11, 12}));
    // -1: the selected number shows 0 (start, a click that left no bin row selected, the first image row).
    for (int binRow : {-1, 2, 7}) {
        // With rows 0 and 1 in the bin, 2 is the first number past its end.
        EXPECT_FALSE(RestoreFromBin(m_bin, binRow, m_images)) << binRow;
    }
    EXPECT_EQ(m_images.rows(), Rows({1}));
    EXPECT_EQ(m_bin.rows(), Rows({11, 12}));
}

TEST_F(ListEditingTest, RestoreBringsTheBinCaptionAsEdited)
{
    m_bin.setRows(Rows({11}));
    // The edit goes through the model's setData, as an edit in a view would, and changes only the
    // caption.
    ASSERT_TRUE(m_bin.setData(m_bin.index(0, ImageListModel::CaptionColumn), QStringLiteral("第 88 张")));

    ASSERT_TRUE(RestoreFromBin(m_bin, 0, m_images));

    ASSERT_EQ(m_images.count(), 1);
    EXPECT_EQ(m_images.at(0).caption, QStringLiteral("第 88 张"));
    // The caption no longer tells which row this is, so the address shows that it is still number
    // 11.
    EXPECT_EQ(m_images.at(0).address, Row(11).address);
    EXPECT_FALSE(m_images.at(0).checked);
}

TEST_F(ListEditingTest, RebuildDeleteListCopiesTheCheckedRowsInOrder)
{
    m_images.setRows(RowsUpTo(5));
    // Three old rows that share nothing with the result: one left behind would show in the
    // comparison.
    m_deleteList.setRows(Rows({30, 31, 32}));
    // Row 4 is checked before row 1, yet the result must be 2, 5: the order comes from the list,
    // not from the order of checking.
    m_images.setChecked(4, true);
    m_images.setChecked(1, true);

    RebuildDeleteList(m_images, m_deleteList);
    EXPECT_EQ(m_deleteList.rows(), Rows({2, 5}));

    m_images.setChecked(1, false);
    RebuildDeleteList(m_images, m_deleteList);
    EXPECT_EQ(m_deleteList.rows(), Rows({5}));

    // With no row checked any more, the rebuild must empty the list and not keep the 5 from
    // before.
    m_images.setChecked(4, false);
    RebuildDeleteList(m_images, m_deleteList);
    EXPECT_EQ(m_deleteList.count(), 0);
}

// One batch delete: the two lists it starts from and what must be left. expectedBinTail holds only
// the rows that follow the one already in the bin.
struct BatchCase
{
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores,
    // and each name may occur once.
    const char* name;
    QList<ImageEntry> images;
    QList<ImageEntry> deleteList;
    QList<ImageEntry> expectedImages;
    QList<ImageEntry> expectedBinTail;
};

// ListEditingTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BatchDeleteTest : public ListEditingTest, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(BatchDeleteTest, RemovesMatchingCaptionsAndBinsTheDeleteList)
{
    const BatchCase& c = GetParam();
    m_images.setRows(c.images);
    // A row already in the bin shows that the deleted ones are added behind it and do not replace
    // it.
    m_bin.setRows(Rows({70}));
    m_deleteList.setRows(c.deleteList);

    BatchDelete(m_images, m_deleteList, m_bin);

    EXPECT_EQ(m_images.rows(), c.expectedImages);
    EXPECT_EQ(m_bin.rows(), QList<ImageEntry>{Row(70)} + c.expectedBinTail);
    EXPECT_EQ(m_deleteList.rows(), c.deleteList); // kept until the next click in the image list
}

// Works on its own copy of the rows, so the caller's list stays as it was. The index must lie
// within the list.
QList<ImageEntry> WithCaption(QList<ImageEntry> rows, int index, const QString& caption)
{
    rows[index].caption = caption;
    return rows;
}

// Captions decide which image rows go, while the bin receives the delete list's own rows. With 2
// and 5 listed and the 5 renamed to 99, only image row 2 is removed, but both listed rows reach
// the bin. A 3 listed twice removes one image row and arrives in the bin twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchDeleteTest,
    ::testing::Values(BatchCase{"ChecksOnRows02And05", RowsUpTo(5), Rows({2, 5}), Rows({1, 3, 4}), Rows({2, 5})},
                      // A row restored from an earlier page shares its number with a new row: both go.
                      BatchCase{"EveryRowWithTheCaption", WithCaption(Rows({1, 2, 3, 4}), 3, Caption(2)), Rows({2}),
                                Rows({1, 3}), Rows({2})},
                      BatchCase{"EditedCaptionMatchingNothingStillGoesToTheBin", RowsUpTo(5),
                                WithCaption(Rows({2, 5}), 1, QStringLiteral("第 99 张")), Rows({1, 3, 4, 5}),
                                WithCaption(Rows({2, 5}), 1, QStringLiteral("第 99 张"))},
                      BatchCase{"CaptionListedTwice", RowsUpTo(3), Rows({3, 3}), Rows({1, 2}), Rows({3, 3})},
                      BatchCase{"EveryRow", RowsUpTo(3), Rows({3, 1, 2}), {}, Rows({3, 1, 2})},
                      BatchCase{"EmptyDeleteList", RowsUpTo(3), {}, RowsUpTo(3), {}}),
    [](const ::testing::TestParamInfo<BatchCase>& tested) { return std::string(tested.param.name); });

// Runs the three steps in a row: 2 and 5 are copied to the delete list, leave the images for the
// bin, and bin row 0, the 2, comes back at the end of the images, giving 1, 3, 4, 2.
TEST_F(ListEditingTest, CheckedRowsThroughToTheBinArriveUnchecked)
{
    m_images.setRows(RowsUpTo(5));
    m_images.setChecked(1, true);
    m_images.setChecked(4, true);
    RebuildDeleteList(m_images, m_deleteList);

    BatchDelete(m_images, m_deleteList, m_bin);
    ASSERT_TRUE(RestoreFromBin(m_bin, 0, m_images));

    EXPECT_EQ(m_images.rows(), Rows({1, 3, 4, 2}));
    EXPECT_EQ(m_images.checkedRows().size(), 0);
    EXPECT_EQ(m_bin.rows(), Rows({5}));
}

} // namespace
