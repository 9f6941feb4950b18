// While extraction or saving runs, nothing the user does to the lists counts: the list bar's, the bin's and the delete
// panel's buttons are greyed, and clicks, keys, context menus and drags on the lists are dropped, not carried out
// once the command has ended.
#include "window/WindowFixture.h"

#include "lists/ImageListModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// The first test parameter. startHeld() treats any value other than Extraction as a save, so the
// None case has to return before reaching it.
enum class Command
{
    None, // the same input without a command: it must change something, or the case proves nothing
    Extraction,
    Save,
};

// What the user sees of the lists and around them.
struct ListsState
{
    QStringList images;
    // Row numbers, not captions: with rows 0 and 2 checked it holds {0, 2}.
    std::vector<int> checkedImages; // not QList<int>: its == of two empty lists compares null pointers
    QStringList bin;
    QStringList deleteList;
    QString selectedNumber;
    QString count;
    QPoint deletePanel;
    qsizetype singleImagePages = 0;
    qsizetype previewPages = 0;
    // True while the bin or the delete list has a visible line edit; the image list is not looked
    // at.
    bool editorOpen = false;
    bool menuOpen = false;
    QStringList messages;

    // Memberwise, so a new field takes part in the comparison at once. It must then also be filled
    // in state() and printed in PrintTo(), or a difference goes unseen or unexplained.
    friend bool operator==(const ListsState&, const ListsState&) = default;
    // GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Only the
    // number of checked rows is printed, so two states that differ in which rows are checked can
    // read the same.
    friend void PrintTo(const ListsState& state, std::ostream* out)
    {
        *out << "images " << state.images.join(QLatin1Char(',')).toStdString() << ", checked "
             << state.checkedImages.size() << ", bin " << state.bin.join(QLatin1Char(',')).toStdString()
             << ", delete list " << state.deleteList.join(QLatin1Char(',')).toStdString() << ", lbl9 "
             << state.selectedNumber.toStdString() << ", lbl1 " << state.count.toStdString() << ", panel at "
             << state.deletePanel.x() << "," << state.deletePanel.y() << ", single-image pages "
             << state.singleImagePages << ", preview pages " << state.previewPages << ", editor " << state.editorOpen
             << ", menu " << state.menuOpen << ", messages " << state.messages.join(QLatin1Char('|')).toStdString();
    }
};

// Declared ahead because ListInput takes the fixture by reference, while the fixture names
// ListInput in its parameter type.
class ListsDuringCommandTest;

struct ListInput
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Runs outside the class and so reaches only the fixture's public members; a new input that
    // needs another helper must have it made public there.
    std::function<void(ListsDuringCommandTest&)> act;

    friend void PrintTo(const ListInput& input, std::ostream* out) { *out << input.name; }
};

void PrintTo(Command command, std::ostream* out)
{
    *out << (command == Command::None ? "no command" : command == Command::Extraction ? "extraction" : "save");
}

class ListsDuringCommandTest : public EditTabWindowTest,
                               public ::testing::WithParamInterface<std::tuple<Command, ListInput>>
{
public:
    using EditTabWindowTest::clickCell;
    using EditTabWindowTest::clickCheckBox;
    using WindowTest::click;
    using WindowTest::trigger;

    // picture(1) gives an address ending in "/p1.jpg". The same number always gives the same
    // address, so a row and the bytes served for it match.
    static QString picture(int number) { return QStringLiteral("https://img.example.com/p%1.jpg").arg(number); }

    QTableView* view(const char* list) const { return find<QTableView>(list); }
    // Sent straight to the viewport, as visualRect() gives viewport coordinates. The row needs a
    // column 1, and sendEvent() returns only after the event has been handled.
    void contextMenu(const char* list, int row)
    {
        QTableView* table = view(list);
        const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &event);
    }
    // The key goes to the view itself, unlike the context menu event, which goes to the viewport.
    void key(const char* list, Qt::Key key)
    {
        view(list)->setFocus();
        QTest::keyClick(view(list), key);
    }
    // Presses at (100, 20), moves to (50, 30) with the button held and releases there, all in the
    // panel's own coordinates.
    void dragDeletePanel()
    {
        auto* panel = find<QFrame>("pnl12");
        // The global position is worked out anew at each delivery, so if the panel has followed
        // the move, the release is mapped from its new place. For a move, Qt expects no button as
        // the cause and the held one in the button set; for a release it is the other way round.
        const auto deliver = [panel](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const auto event = std::make_unique<QMouseEvent>(type, QPointF(at), QPointF(panel->mapToGlobal(at)), button,
                                                             buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, event.get());
        };
        const QPoint grab(100, 20);
        deliver(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        deliver(QEvent::MouseMove, grab + QPoint(-50, 10), Qt::NoButton, Qt::LeftButton);
        deliver(QEvent::MouseButtonRelease, grab + QPoint(-50, 10), Qt::LeftButton, Qt::NoButton);
    }

protected:
    // Brings every list into a state in which each input has something to change. A failed ASSERT
    // in here keeps GoogleTest from running the test body.
    void SetUp() override
    {
        EditTabWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
        // Rows 01 and 02 in the bin, 03 marked for the delete list, a bin row selected, and a last row whose bytes are
        // not kept (so that saving downloads it) and whose number puts the list out of order.
        model("lv1")->setData(model("lv1")->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        // Always deletes row 0: once 01 is gone, 02 has moved up into its place. The answer is
        // queued before the click because the button asks for confirmation.
        for (int round = 0; round < 2; ++round) {
            clickCell("lv1", 0, 1);
            messages.answerNext(true);
            click("btn3");
        }
        clickCell("lv2", 0, 1);
        // The DeleteListCaptionClick case clicks this same cell again, so it acts on one that has
        // already been clicked.
        clickCell("lv3", 0, 0);
        // The cast is needed for appendRows(), which a plain item model lacks. It yields null, and
        // the call would crash, if the view were ever given a proxy model.
        qobject_cast<ImageListModel*>(model("lv1"))
            ->appendRows({{QStringLiteral("第 00 张"), picture(9), QStringLiteral("68K"), false}});
        // 70000 / 1024 is about 68.4, which agrees with the "68K" in the row.
        downloader.serveSize(picture(9), 70000);
        // Drops the messages of the deletions above, so that a later snapshot holds just those of
        // the test itself.
        messages.clear();
        // These checks pin the starting point; the inputs address rows by number and would hit
        // other rows if it shifted.
        ASSERT_EQ(state().images, (QStringList{"第 03 张", "第 04 张", "第 05 张", "第 00 张"}));
        ASSERT_EQ(state().bin, (QStringList{"第 01 张", "第 02 张"}));
        ASSERT_EQ(state().deleteList, QStringList{"第 03 张"});
        ASSERT_EQ(state().selectedNumber, QStringLiteral("1"));
    }

    QAbstractItemModel* model(const char* list) const { return view(list)->model(); }

    // Takes a snapshot by value, so one taken before an input can be compared with one taken after
    // it.
    ListsState state() const
    {
        ListsState now;
        now.images = column("lv1", 0);
        for (int row = 0; row < model("lv1")->rowCount(); ++row) {
            if (model("lv1")->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
                now.checkedImages.push_back(row);
        }
        now.bin = column("lv2", 0);
        now.deleteList = column("lv3", 0);
        now.selectedNumber = textOf("lbl9");
        now.count = textOf("lbl1");
        now.deletePanel = find<QFrame>("pnl12")->pos();
        // Pages are counted, not compared by address, so showing the same file again still
        // registers as a change.
        now.singleImagePages = wb3().navigations.size();
        now.previewPages = wb2().navigations.size();
        for (const char* list : {"lv2", "lv3"}) {
            // Editors are children of the view while they exist. Qt deletes a closed one later, so
            // visibility is tested and not mere presence.
            for (const QLineEdit* editor : view(list)->findChildren<QLineEdit*>())
                now.editorOpen = now.editorOpen || editor->isVisible();
        }
        now.menuOpen = find<QMenu>("pm1")->isVisible() || find<QMenu>("pm2")->isVisible();
        now.messages = messages.texts();
        return now;
    }

    // Leaves the command running with its downloads unanswered, so that the input surely falls
    // into it. finishHeld() must follow.
    void startHeld(Command command)
    {
        // Must come before the click, or the downloads could be answered and the command be over
        // before the input arrives.
        downloader.hold(true);
        if (command == Command::Extraction) {
            // 70000 bytes lie above the 50 KB limit (51200 bytes) named in the closing message, so
            // all three pictures enter the new list.
            loadPage({{picture(1), 70000}, {picture(2), 70000}, {picture(3), 70000}});
            click("btn2");
        } else {
            click("btn5");
        }
        // A failure leaves only this function; the test body would still go on to the input and to
        // finishHeld().
        ASSERT_TRUE(window->isBusy());
        // Back to the lists, as the user would go: the tabs stay usable.
        find<QTabWidget>("pgc1")->setCurrentIndex(2);
    }

    // Lifts the hold before answering what is waiting, then sees the command through to its end.
    // Input that had merely been put off would show in a state taken after this.
    void finishHeld()
    {
        downloader.hold(false);
        downloader.finishAll();
        finishCommand();
    }

    // A fresh folder for each test, deleted with the saved pictures when the fixture is destroyed.
    QTemporaryDir target;
};

// Each entry runs once per Command value: 19 inputs by 3 values make 57 tests. A new entry must
// change something that state() records, or its run without a command fails.
const ListInput kListInputs[] = {
    {"DeleteButton", [](ListsDuringCommandTest& test) { test.click("btn3"); }},
    {"PreviewButton", [](ListsDuringCommandTest& test) { test.click("btn11"); }},
    {"UndoButton", [](ListsDuringCommandTest& test) { test.click("btn4"); }},
    {"EmptyBinButton", [](ListsDuringCommandTest& test) { test.click("btn12"); }},
    {"BatchDeleteButton", [](ListsDuringCommandTest& test) { test.click("btn6"); }},
    {"ImageRowClick", [](ListsDuringCommandTest& test) { test.clickCell("lv1", 2, 1); }},
    {"CheckBoxClick", [](ListsDuringCommandTest& test) { test.clickCheckBox(1); }},
    {"BinRowClick", [](ListsDuringCommandTest& test) { test.clickCell("lv2", 1, 1); }},
    {"DeleteListCaptionClick", [](ListsDuringCommandTest& test) { test.clickCell("lv3", 0, 0); }},
    {"ImageListContextMenu", [](ListsDuringCommandTest& test) { test.contextMenu("lv1", 1); }},
    {"BinContextMenu", [](ListsDuringCommandTest& test) { test.contextMenu("lv2", 0); }},
    {"DeleteThisRecordItem", [](ListsDuringCommandTest& test) { test.trigger("N1"); }},
    {"DeleteBinRecordItem", [](ListsDuringCommandTest& test) { test.trigger("N2"); }},
    {"DeleteKeyInImageList", [](ListsDuringCommandTest& test) { test.key("lv1", Qt::Key_Delete); }},
    {"SpaceKeyInImageList",
     [](ListsDuringCommandTest& test) {
         // Space acts on the current cell, so the check box cell in column 0 of row 1 is made
         // current first.
         test.view("lv1")->setCurrentIndex(test.view("lv1")->model()->index(1, 0));
         test.key("lv1", Qt::Key_Space);
     }},
    {"F2InBin", [](ListsDuringCommandTest& test) { test.key("lv2", Qt::Key_F2); }},
    {"F2InDeleteList", [](ListsDuringCommandTest& test) { test.key("lv3", Qt::Key_F2); }},
    {"HeaderClick",
     [](ListsDuringCommandTest& test) {
         // Aims 10 pixels into the first column's header. The numbers stand as 03, 04, 05, 00, so
         // sorting in either direction changes the order.
         QHeaderView* header = test.view("lv1")->horizontalHeader();
         QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
     }},
    {"DeletePanelDrag", [](ListsDuringCommandTest& test) { test.dragDeletePanel(); }},
};

} // namespace

// The expected state is the one before the input plus the command's own effects; anything more
// means that the input got through.
TEST_P(ListsDuringCommandTest, InputIsDroppedWhileACommandRunsAndNotCarriedOutAfterIt)
{
    const auto& [command, input] = GetParam();
    // Taken before the input and the command, and then edited below into what the command alone
    // would leave.
    ListsState expected = state();
    // Questions the input would ask without a command: OK to all.
    for (int answer = 0; answer < 3; ++answer)
        messages.answerNext(true);

    if (command == Command::None) {
        input.act(*this);
        // An editor opened by a click opens a double-click's time later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return state() != expected; }, 5000))
            << input.name << " changes nothing even without a command";
        // An open popup would outlive this case's input, so both menus are closed; for the other
        // inputs this does nothing.
        find<QMenu>("pm1")->close();
        find<QMenu>("pm2")->close();
        return;
    }

    startHeld(command);
    input.act(*this);
    // Looked at while the command still runs, since a menu that opened and closed again before the
    // end would be missing from the final state.
    EXPECT_FALSE(find<QMenu>("pm1")->isVisible() || find<QMenu>("pm2")->isVisible()) << "a context menu opened";
    finishHeld();

    if (command == Command::Extraction) {
        // Extraction replaces the image list, its checks and its count. The bin, the delete list
        // and the selected number are left in expected as they were, so they must survive it.
        expected.images = QStringList{"第 01 张", "第 02 张", "第 03 张"};
        expected.checkedImages.clear();
        expected.count = QStringLiteral("3");
        expected.previewPages += 1; // the gallery of the new list
        expected.messages.append(QStringLiteral("成功解析大于 50 KB, 的图片为 3 张！"));
    } else {
        // Saving leaves the lists alone and adds only its closing message.
        expected.messages.append(QStringLiteral("图片下载完成！"));
    }
    // Compared only after the command's end, so it catches both input carried out during the
    // command and input kept for later.
    EXPECT_EQ(state(), expected);
}

// Combine() pairs each command with each input; the function at the end names the pairs.
INSTANTIATE_TEST_SUITE_P(EveryListControl, ListsDuringCommandTest,
                         ::testing::Combine(::testing::Values(Command::None, Command::Extraction, Command::Save),
                                            ::testing::ValuesIn(kListInputs)),
                         [](const ::testing::TestParamInfo<std::tuple<Command, ListInput>>& param) {
                             const Command command = std::get<0>(param.param);
                             // Gives names such as "DeleteButton_DuringSave", by which a single
                             // pair can be picked with a test filter.
                             const char* during = command == Command::None         ? "WithoutCommand"
                                                  : command == Command::Extraction ? "DuringExtraction"
                                                                                   : "DuringSave";
                             return std::string(std::get<1>(param.param).name) + "_" + during;
                         });
