// The lists as the user handles them: check boxes clicked with the mouse, captions edited in place by clicking and
// typing, rather than values written into the models.
#include "support/Eventually.h"
#include "window/WindowFixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

namespace {

class ListClicksTest : public EditTabWindowTest
{
protected:
    QTableView* view(const char* list) const { return find<QTableView>(list); }
    QModelIndex cell(const char* list, int row, int column) const { return view(list)->model()->index(row, column); }

    QList<int> checkedRows() const
    {
        QList<int> rows;
        for (int row = 0; row < view("lv1")->model()->rowCount(); ++row) {
            if (cell("lv1", row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                rows.append(row);
        }
        return rows;
    }
    // The picture the single-image pane was last asked to show.
    QString singlePicture() const
    {
        const QByteArray page = previewBytes();
        const qsizetype start = page.indexOf("src=\"");
        return start < 0 ? QString()
                         : QString::fromLatin1(page.mid(start + 5, page.indexOf('"', start + 5) - start - 5));
    }
    // Types a new caption into the editor open in `list` and confirms it with Enter.
    void typeCaption(const char* list, const QString& caption)
    {
        // The list deletes its editor once the caption is in.
        QPointer<QLineEdit> editor;
        ASSERT_EVENTUALLY((editor = view(list)->findChild<QLineEdit*>()) && editor->isVisible());
        editor->selectAll();
        // Letters come as keys; Chinese comes from the input method, one committed character at a time.
        for (const QChar character : caption) {
            if (character.unicode() < 0x80) {
                QTest::keyClick(editor, character.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(character));
                QApplication::sendEvent(editor, &commit);
            }
        }
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EVENTUALLY(!editor || !editor->isVisible());
    }
    QStringList captions(const char* list) const { return column(list, 0); }
};

} // namespace

TEST_F(ListClicksTest, CheckBoxClicksMarkRowsAndCountAtOnceInTheRowClickTheyAlsoAre)
{
    // A click on a box marks its row and leaves the selection alone; with no row selected the click shows nothing.
    clickCheckBox(1);
    EXPECT_EQ(checkedRows(), QList<int>{1});
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("0"));
    EXPECT_TRUE(wb3().navigations.isEmpty());
    EXPECT_TRUE(captions("lv3").isEmpty());

    clickCell("lv1", 0, 1);
    EXPECT_EQ(captions("lv3"), QStringList{"第 02 张"});
    EXPECT_EQ(singlePicture(), address(1));

    // With a row selected, a click on another row's box is a click in the list: the selected row is shown again
    // and the delete list already holds the mark just set.
    clickCheckBox(3);
    EXPECT_EQ(checkedRows(), (QList<int>{1, 3}));
    EXPECT_EQ(wb3().navigations.size(), 2);
    EXPECT_EQ(singlePicture(), address(1));
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("0"));
    EXPECT_EQ(captions("lv3"), (QStringList{"第 02 张", "第 04 张"}));

    // A second click on a box takes its mark away again.
    clickCheckBox(2);
    EXPECT_EQ(captions("lv3"), (QStringList{"第 02 张", "第 03 张", "第 04 张"}));
    clickCheckBox(2);
    EXPECT_EQ(checkedRows(), (QList<int>{1, 3}));

    clickCell("lv1", 2, 1);
    EXPECT_EQ(checkedRows(), (QList<int>{1, 3})); // a click beside the box leaves the marks alone
    EXPECT_EQ(textOf("lbl9"), QStringLiteral("2"));
    EXPECT_EQ(singlePicture(), address(3));
    EXPECT_EQ(captions("lv3"), (QStringList{"第 02 张", "第 04 张"}));

    messages.answerNext(true);
    click("btn6");
    EXPECT_EVENTUALLY_EQ(messages.texts(), (QStringList{"你确定要删除吗？", "删除成功"}));
    EXPECT_EQ(captions("lv1"), (QStringList{"第 01 张", "第 03 张", "第 05 张"}));
    EXPECT_EQ(captions("lv2"), (QStringList{"第 02 张", "第 04 张"}));
    EXPECT_EQ(textOf("lbl1"), QStringLiteral("3"));
}

TEST_F(ListClicksTest, CaptionsEditedInPlaceCountInTheBatchDeleteAndComeBackOnUndo)
{
    clickCell("lv1", 4, 1);
    clickCheckBox(0);
    clickCheckBox(1);
    ASSERT_EQ(captions("lv3"), (QStringList{"第 01 张", "第 02 张"}));

    // In the delete list: a click on the selected caption opens its editor, as F2 does.
    clickCell("lv3", 1, 0);
    clickCell("lv3", 1, 0);
    typeCaption("lv3", QStringLiteral("第 2 张"));
    ASSERT_EQ(captions("lv3"), (QStringList{"第 01 张", "第 2 张"}));

    messages.answerNext(true);
    click("btn6");
    ASSERT_EVENTUALLY_EQ(messages.texts().size(), 2);
    // The renamed row matched nothing and stays; its copy still goes to the bin under its new caption.
    EXPECT_EQ(captions("lv1"), (QStringList{"第 02 张", "第 03 张", "第 04 张", "第 05 张"}));
    EXPECT_EQ(captions("lv2"), (QStringList{"第 01 张", "第 2 张"}));

    // In the bin: F2 on the selected row, then the undo brings the caption back as it now stands.
    clickCell("lv2", 0, 1);
    ASSERT_EQ(textOf("lbl9"), QStringLiteral("1"));
    QTest::keyClick(view("lv2"), Qt::Key_F2);
    typeCaption("lv2", QStringLiteral("第 01 张（改）"));
    EXPECT_EQ(captions("lv2"), (QStringList{"第 01 张（改）", "第 2 张"}));
    click("btn4");
    EXPECT_EQ(captions("lv1"), (QStringList{"第 02 张", "第 03 张", "第 04 张", "第 05 张", "第 01 张（改）"}));
    EXPECT_EQ(captions("lv2"), QStringList{"第 2 张"});
}
