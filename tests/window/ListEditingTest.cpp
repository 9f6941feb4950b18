/*
 * Drives the editing of the lists: rows go from the image list lv1 to the recycle bin lv2 one at a
 * time or in a batch through the delete list lv3, and come back by undo. Clicks carry the state
 * between these steps. A click in a list refreshes the number in lbl9, and a click in lv1 also
 * fills lv3 with the rows checked by then, so a test checks rows first, clicks second and presses
 * the button last. The reply to a question is queued with answerNext() before the action that asks
 * it.
 */
#include "window/WindowFixture.h"

#include "lists/ImageListModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

namespace {

// Helpers that work on a list by its object name. The tests begin with five rows in lv1, captioned
// 第 01 张 to 第 05 张, and an empty bin.
class ListEditingWindowTest : public EditTabWindowTest
{
protected:
    // Clicks in column 1, the address, because column 0 holds the check box and the editable
    // caption: a click there could set a mark or open an editor.
    void clickRow(const char* list, int row)
    {
        auto* view = find<QTableView>(list);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 1)).center());
    }
    // Aims three pixels above the lower edge of the viewport, which is empty only while the rows
    // do not fill the list.
    void clickEmptyArea(const char* list)
    {
        auto* view = find<QTableView>(list);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
    }
    // Sets the mark in the model without a click, so the delete list does not learn of it until
    // the next clickRow().
    void check(int row)
    {
        auto* model = find<QTableView>("lv1")->model();
        model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    QStringList captions(const char* list) const { return column(list, 0); }
};

} // namespace

TEST_F(ListEditingWindowTest, SingleDeleteMovesTheSelectedRowToTheBinOnlyAfterOk)
{
    clickRow("lv1", 2);
    messages.answerNext(false);
    click("btn3");
    EXPECT_EQ(captions("lv1").size(), 5);
    EXPECT_TRUE(captions("lv2").isEmpty());

    messages.answerNext(true);
    // The refused question left the row selected, so the second press needs no new click.
    click("btn3");
    EXPECT_EQ(captions("lv1"), (QStringList{"第 01 张", "第 02 张", "第 04 张", "第 05 张"}));
    EXPECT_EQ(captions("lv2"), QStringList{"第 03 张"});
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("5")); // the count stays as extraction left it
    EXPECT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown().last(), MessageRequest::question(QStringLiteral("确定要删除吗？")));
}

TEST_F(ListEditingWindowTest, DeleteInTheImageListIsTheSingleDeleteWithItsQuestion)
{
    clickRow("lv1", 1);
    auto* list = find<QTableView>("lv1");
    messages.answerNext(false);
    // The key must lead to the same question as btn3, and a refusal must again keep both the row
    // and its selection.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(messages.shown(), QList<MessageRequest>{MessageRequest::question(QStringLiteral("确定要删除吗？"))});
    EXPECT_EQ(captions("lv1").size(), 5);

    messages.answerNext(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(captions("lv1"), (QStringList{"第 01 张", "第 03 张", "第 04 张", "第 05 张"}));
    EXPECT_EQ(captions("lv2"), QStringList{"第 02 张"});
}

TEST_F(ListEditingWindowTest, SingleDeleteWithNoSelectedRowAsksAndChangesNothing)
{
    // OK is queued on purpose: with Cancel, the unchanged lists would not show that the missing
    // selection is what stops the delete.
    messages.answerNext(true);
    click("btn3");
    EXPECT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(captions("lv1").size(), 5);
    EXPECT_TRUE(captions("lv2").isEmpty());
}

TEST_F(ListEditingWindowTest, ThePopUpItemDeletesTheSelectedRowWhateverTheSelectedNumberSays)
{
    clickRow("lv1", 3);
    // The number is made to disagree with the selection, which is row 3. If the pop-up item went
    // by lbl9, another row would land in the bin.
    find<QLabel>("lbl9")->setText(QStringLiteral("1"));
    messages.answerNext(true);
    trigger("N1");
    EXPECT_EQ(captions("lv2"), QStringList{"第 04 张"});
}

TEST_F(ListEditingWindowTest, UndoRestoresTheBinRowNamedByTheSelectedNumber)
{
    // The row index stays 0 because each delete moves the next row up to the top.
    for (int row : {0, 0, 0}) { // A, B, C into the bin
        clickRow("lv1", row);
        messages.answerNext(true);
        click("btn3");
    }
    ASSERT_EQ(captions("lv2"), (QStringList{"第 01 张", "第 02 张", "第 03 张"}));
    clickRow("lv2", 1);
    // For the bin, lbl9 counts from 1: row 1 shows as 2. Undo reads this number rather than the
    // selection.
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("2"));

    click("btn4");
    // The restored row is appended to the end instead of returning to its old place. Undo also
    // sets lbl1 to the rows now present, two plus one, which single deletes do not do.
    EXPECT_EQ(captions("lv1"), (QStringList{"第 04 张", "第 05 张", "第 02 张"}));
    EXPECT_EQ(captions("lv2"), (QStringList{"第 01 张", "第 03 张"}));
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("3"));
    // lbl9 still says 2, and after the first undo the second bin row is 第 03 张, so that one comes
    // back without another click.
    click("btn4");
    EXPECT_EQ(captions("lv1").last(), QStringLiteral("第 03 张"));
    EXPECT_EQ(captions("lv2"), QStringList{"第 01 张"});

    messages.clear();
    click("btn4"); // no bin row at position 2 any more
    EXPECT_EQ(captions("lv2"), QStringList{"第 01 张"});
    EXPECT_EQ(captions("lv1").size(), 4);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first(), MessageRequest::notice(QStringLiteral("请先在回收站中点击要撤销的图片")));
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("2"));
}

TEST_F(ListEditingWindowTest, TheSelectedNumberFollowsWhicheverListWasClickedLast)
{
    clickRow("lv1", 0);
    messages.answerNext(true);
    click("btn3");
    // Four rows are left and the last one is clicked. For lv1 the number counts from 0, so row 3
    // shows as 3, whereas row 0 of the bin shows as 1 below.
    clickRow("lv1", 3);
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("3"));
    clickRow("lv2", 0);
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("1"));
    // Clearing the selection leaves the view's current index as it was, so the 0 expected below
    // means that the number follows the selected row and not the current one.
    find<QTableView>("lv2")->clearSelection();
    clickEmptyArea("lv2");
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("0"));
}

TEST_F(ListEditingWindowTest, EmptyingTheBinAndDeletingABinRowAskFirst)
{
    for (int row : {0, 0, 0}) {
        clickRow("lv1", row);
        messages.answerNext(true);
        click("btn3");
    }
    clickRow("lv2", 1);
    messages.answerNext(false);
    // N2 works on the selected bin row and drops it for good: after OK it is in neither list.
    trigger("N2");
    EXPECT_EQ(captions("lv2").size(), 3);
    messages.answerNext(true);
    trigger("N2");
    EXPECT_EQ(captions("lv2"), (QStringList{"第 01 张", "第 03 张"}));
    EXPECT_EQ(captions("lv1").size(), 2); // nothing copied anywhere

    messages.answerNext(false);
    click("btn12");
    EXPECT_EQ(captions("lv2").size(), 2);
    messages.answerNext(true);
    click("btn12");
    EXPECT_TRUE(captions("lv2").isEmpty());
    // Emptying the bin does not rewrite the number, which still tells of the last click.
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("2"));
}

TEST_F(ListEditingWindowTest, BatchDeleteRemovesTheCheckedRowsListedAtTheLastClick)
{
    check(1);
    check(4);
    clickRow("lv1", 0);
    ASSERT_EQ(captions("lv3"), (QStringList{"第 02 张", "第 05 张"}));
    // Row 2 is checked after the click that filled lv3, so it is not listed there, and the batch
    // delete leaves 第 03 张 where it is.
    check(2); // counts only after the next click
    messages.clear();
    messages.answerNext(true);
    click("btn6");
    EXPECT_EQ(messages.texts(), (QStringList{"你确定要删除吗？", "删除成功"}));
    EXPECT_EQ(captions("lv1"), (QStringList{"第 01 张", "第 03 张", "第 04 张"}));
    EXPECT_EQ(captions("lv2"), (QStringList{"第 02 张", "第 05 张"}));
    // The batch delete does not clear the delete list; it keeps its rows after they have gone to
    // the bin.
    EXPECT_EQ(captions("lv3"), (QStringList{"第 02 张", "第 05 张"}));
    // Unlike the single delete, the batch delete brings lbl1 up to date: five rows less two.
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("3"));
}

TEST_F(ListEditingWindowTest, BatchDeleteCancelledChangesNoList)
{
    check(1);
    clickRow("lv1", 0);
    messages.answerNext(false);
    click("btn6");
    EXPECT_EQ(captions("lv1").size(), 5);
    EXPECT_TRUE(captions("lv2").isEmpty());
}

TEST_F(ListEditingWindowTest, BatchDeleteMatchesCaptionsExactlyAndRemovesEveryMatch)
{
    // A row of the bin restored next to its namesake: two rows captioned 第 01 张.
    clickRow("lv1", 0);
    messages.answerNext(true);
    click("btn3");
    // The new extraction replaces lv1 with 第 01 张 and 第 02 张 but keeps the bin, whose row has the
    // same caption as a new one. It also brings another tab to the front, hence the switch back
    // before the next click.
    extract({{address(7), 60000}, {address(8), 60000}});
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    clickRow("lv2", 0);
    click("btn4");
    ASSERT_EQ(captions("lv1"), (QStringList{"第 01 张", "第 02 张", "第 01 张"}));

    check(0);
    check(1);
    clickRow("lv1", 0);
    // The user renames the second delete-list row: it matches nothing now, yet still goes to the bin.
    auto* deleteList = find<QTableView>("lv3")->model();
    deleteList->setData(deleteList->index(1, 0), QStringLiteral("第 2 张"));
    messages.clear();
    messages.answerNext(true);
    click("btn6");
    // Rows are matched by caption, not by mark or address: 第 01 张 takes away the first and the
    // third row although only the first was checked, and the checked 第 02 张 stays because its
    // listed caption was changed.
    EXPECT_EQ(captions("lv1"), QStringList{"第 02 张"});
    // The bin receives the rows of the delete list, one copy each, so the two rows removed under
    // one caption appear there once.
    EXPECT_EQ(captions("lv2"), (QStringList{"第 01 张", "第 2 张"}));
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("1"));
}

TEST_F(ListEditingWindowTest, BatchDeleteWithAnEmptyDeleteListRemindsTheUserAndSetsTheCount)
{
    // Nothing is checked, so this click leaves lv3 empty; it just selects the row for the single
    // delete.
    clickRow("lv1", 0);
    messages.answerNext(true);
    click("btn3");
    messages.clear();
    // With an empty delete list no question is asked, so no reply is queued.
    click("btn6");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first(),
              MessageRequest::notice(
                  QStringLiteral("提醒信息：\r1、图片删除列表为空，您未选中要删除对象，请点击任意行后再批量删除\r"
                                 "2、如果要删除最后一条请选中后删除单图！")));
    // The single delete had left the count at 5; the batch command corrects it to the four rows
    // present even though it deletes nothing.
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("4"));
}

TEST_F(ListEditingWindowTest, AHeaderClickSortsByCaptionCharacterByCharacter)
{
    QList<PagePicture> pictures;
    // Counting down gives picture 120 the caption 第 01 张, so caption order and address order
    // differ and a row that lost its own address would be noticed.
    for (int number = 120; number >= 1; --number)
        pictures.append({address(number), 60000});
    extract(pictures);
    check(0); // 第 01 张, the row of picture 120
    auto* view = find<QTableView>("lv1");
    // Both clicks must give the same order: a second one does not turn the sorting round. They
    // fall on the header of column 2, yet the captions decide.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(view->columnViewportPosition(2) + 10, 5));
        const QStringList sorted = captions("lv1");
        ASSERT_EQ(sorted.size(), 120);
        EXPECT_EQ(sorted.at(9), QStringLiteral("第 10 张"));
        // After the shared "10" a blank is compared with a digit, and the blank is the smaller. So
        // 10 stands at index 9, 100 to 109 follow at 10 to 19, and 11 comes at 20, before 110.
        EXPECT_EQ(sorted.at(10), QStringLiteral("第 100 张"));
        EXPECT_EQ(sorted.at(19), QStringLiteral("第 109 张"));
        EXPECT_EQ(sorted.at(20), QStringLiteral("第 11 张"));
        EXPECT_EQ(sorted.at(21), QStringLiteral("第 110 张"));
        const int row = int(sorted.indexOf(QStringLiteral("第 01 张")));
        EXPECT_EQ(column("lv1", 1).at(row), address(120)); // addresses and check marks move with their rows
        EXPECT_EQ(view->model()->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    }
}

TEST_F(ListEditingWindowTest, TheDeleteListPanelFollowsTheCursorWhileAButtonIsDown)
{
    auto* panel = find<QFrame>("pnl12");
    ASSERT_EQ(panel->pos(), QPoint(432, 148));
    const QPoint grab(100, 20);
    QTest::mousePress(panel, Qt::LeftButton, {}, grab);
    // The event is built by hand to state that the left button is down during the move; the panel
    // position is then the start plus the distance from the grab point, 432 + 50 = 482.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(50, 0)),
                     QPointF(panel->mapToGlobal(grab + QPoint(50, 0))), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(panel, &move);
    EXPECT_EQ(panel->pos(), QPoint(482, 148));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grab + QPoint(50, 0));

    // Read after the release, so the check below concerns nothing but the move that comes without
    // a button.
    const QPoint after = panel->pos();
    QMouseEvent later(QEvent::MouseMove, QPointF(grab + QPoint(30, 30)),
                      QPointF(panel->mapToGlobal(grab + QPoint(30, 30))), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(panel, &later);
    EXPECT_EQ(panel->pos(), after);
}
