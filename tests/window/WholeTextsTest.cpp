// Every text of the window shows whole, measured by the fonts the program gets: these tests run under the C locale
// and under zh_CN.UTF-8, where fontconfig picks a Chinese font for the window's Tahoma, on a netbook's 1024 × 600
// screen and at twice the pixel density (tests/window/CMakeLists.txt). A text is whole when its glyphs lie inside its
// control, inside the panel that holds it, and under no other control.
#include "support/Eventually.h"
#include "window/WindowFixture.h"

#include "extract/PageImageExtraction.h"
#include "lists/ImageListModel.h"
#include "window/ExtractionOptionsDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTextLayout>

#include <climits>

namespace {

// Where the glyphs of a label's text fall, in the label's coordinates: the text laid out in the label's font (with
// the fonts the system falls back to for characters it lacks) and aligned in the label's contents as QLabel does.
QRect InkRect(const QLabel* label)
{
    const QString text = label->text();
    QTextLayout layout(text, label->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(INT_MAX / 256);
    layout.endLayout();
    const QRectF ink = QFontMetricsF(label->font()).tightBoundingRect(text);
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const Qt::Alignment alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    qreal left = room.left() + ((alignment & Qt::AlignLeft) ? qMax(label->indent(), 0) : 0);
    if (alignment & Qt::AlignHCenter)
        left += (room.width() - line.naturalTextWidth()) / 2;
    else if (alignment & Qt::AlignRight)
        left = room.right() + 1 - line.naturalTextWidth();
    qreal top = room.top();
    if (alignment & Qt::AlignVCenter)
        top += (room.height() - line.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        top = room.bottom() + 1 - line.height();
    const qreal baseline = top + line.ascent();
    return QRectF(left + ink.left(), baseline + ink.top(), ink.width(), ink.height()).toAlignedRect();
}

QRect InPanel(const QWidget* widget, const QWidget* panel, const QRect& rect)
{
    return QRect(widget->mapTo(panel, rect.topLeft()), rect.size());
}

// Whether `above` is painted over `below`: siblings stack in the order of their parent's children (raise() moves a
// widget to the end).
bool StacksAbove(const QWidget* above, const QWidget* below)
{
    for (const QWidget* branch = above; branch; branch = branch->parentWidget()) {
        const QWidget* common = branch->parentWidget();
        if (!common || !common->isAncestorOf(below))
            continue;
        const QWidget* belowBranch = below;
        while (belowBranch->parentWidget() != common)
            belowBranch = belowBranch->parentWidget();
        return common->children().indexOf(branch) > common->children().indexOf(belowBranch);
    }
    return false;
}

// The controls of a panel that draw something of their own.
bool IsControl(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget) ||
           widget->inherits("Gauge");
}

// Every label of the panel shows its whole text, and the text of every button fits the button; once the layouts have
// placed what changed, as they do before the window paints.
::testing::AssertionResult TextsWhole(const QWidget* panel)
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    QList<const QWidget*> controls;
    for (const QWidget* widget : panel->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(panel) && IsControl(widget) &&
            !qobject_cast<const QAbstractScrollArea*>(widget->parentWidget() ? widget->parentWidget() : nullptr))
            controls.append(widget);
    }
    for (const QWidget* control : controls) {
        const QString name = control->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->text().trimmed().isEmpty())
                continue;
            const QRect ink = InkRect(label);
            if (!label->contentsRect().contains(ink)) {
                faults << QStringLiteral("%1 \"%2\": glyphs at %3,%4 %5×%6 outside its %7×%8")
                              .arg(name, label->text())
                              .arg(ink.x())
                              .arg(ink.y())
                              .arg(ink.width())
                              .arg(ink.height())
                              .arg(label->contentsRect().width())
                              .arg(label->contentsRect().height());
            }
            const QRect inkInPanel = InPanel(label, panel, ink);
            if (!panel->rect().contains(inkInPanel))
                faults << QStringLiteral("%1 \"%2\" runs out of %3").arg(name, label->text(), panel->objectName());
            for (const QWidget* other : controls) {
                if (other == control || other->isAncestorOf(control) || control->isAncestorOf(other) ||
                    !StacksAbove(other, control))
                    continue;
                if (InPanel(other, panel, other->rect()).intersects(inkInPanel))
                    faults << QStringLiteral("%1 covers \"%2\" of %3").arg(other->objectName(), label->text(), name);
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            const QFontMetrics metrics = button->fontMetrics();
            // The skin's border and padding: 1 + 6 pixels each side, 1 + 2 above and below.
            if (metrics.horizontalAdvance(button->text()) > button->width() - 14 ||
                metrics.height() > button->height() - 6)
                faults << QStringLiteral("%1 \"%2\" does not fit its button").arg(name, button->text());
        }
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
}

// The text of a list cell fits the room the list's style leaves it beside its check box.
::testing::AssertionResult CellTextWhole(const QTableView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    if (index.data(Qt::CheckStateRole).isValid())
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.text = index.data().toString();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // The style keeps a margin of its own inside the text's room.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int needed = view->fontMetrics().horizontalAdvance(option.text) + 2 * margin;
    if (needed <= room.width() && room.right() < view->viewport()->width())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << option.text.toStdString() << "\" needs " << needed << " px, has "
                                         << room.width() << " px at " << room.x() << " in a list "
                                         << view->viewport()->width() << " px wide";
}

QList<ImageEntry> Rows(int count, int firstNumber = 1)
{
    QList<ImageEntry> rows;
    rows.reserve(count);
    for (int number = firstNumber; number < firstNumber + count; ++number) {
        rows.append({ImageCaption(number), QStringLiteral("https://img.example.com/pictures/%1.jpg").arg(number),
                     number % 2 ? QStringLiteral("1,024.00M") : QStringLiteral("下载失败"), false});
    }
    return rows;
}

class WholeTextsTest : public EditTabWindowTest
{
protected:
    ImageListModel* model(const char* list) const
    {
        return qobject_cast<ImageListModel*>(find<QTableView>(list)->model());
    }

    // The count and the selected number at `number`, set as the user sets them: a click on the last row of a bin of
    // `number` rows, then 撤销, which brings that row back to an image list of `number` - 1 rows.
    void showNumbers(int number)
    {
        model("lv1")->setRows(Rows(number - 1));
        model("lv2")->setRows(Rows(number));
        auto* bin = find<QTableView>("lv2");
        const QModelIndex last = bin->model()->index(number - 1, 1);
        bin->scrollTo(last);
        QTest::mouseClick(bin->viewport(), Qt::LeftButton, {}, bin->visualRect(last).center());
        ASSERT_EQ(textOf("lbl9"), QString::number(number));
        click("btn4");
        ASSERT_EQ(textOf("lbl1"), QString::number(number));
    }
};

} // namespace

TEST_F(WholeTextsTest, TheCommandPanelAndTheBinBarReadWholeForEveryCountUpTo99999)
{
    for (const int number : {1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 99999}) {
        SCOPED_TRACE(number);
        showNumbers(number);
        EXPECT_TRUE(TextsWhole(find<QWidget>("pnl6")));
        EXPECT_TRUE(TextsWhole(find<QWidget>("pnl16")));
        EXPECT_TRUE(TextsWhole(find<QWidget>("pnl17")));
    }
}

TEST_F(WholeTextsTest, NumbersSizesAndAddressesShowInTheListsWithoutScrollingSideways)
{
    model("lv1")->setRows(Rows(99999));
    model("lv2")->setRows(Rows(3, 99997));
    for (const char* list : {"lv1", "lv2"}) {
        SCOPED_TRACE(list);
        auto* view = find<QTableView>(list);
        for (const int row : {0, 9, 99, 99998}) {
            if (row >= view->model()->rowCount())
                continue;
            view->scrollTo(view->model()->index(row, 0));
            EXPECT_TRUE(CellTextWhole(view, view->model()->index(row, ImageListModel::CaptionColumn)));
            EXPECT_TRUE(CellTextWhole(view, view->model()->index(row, ImageListModel::SizeColumn)));
        }
        EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width()) << "the list scrolls sideways";
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    }
    // A click on a row's address keeps the numbers and check boxes in sight.
    auto* list = find<QTableView>("lv1");
    clickCell("lv1", 1, ImageListModel::AddressColumn);
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    EXPECT_GE(list->visualRect(list->model()->index(1, 0)).left(), 0);
}

TEST_F(WholeTextsTest, TheHintLineAndTheStatusBarReadWhole)
{
    EXPECT_TRUE(TextsWhole(find<QWidget>("pnl3")));
    EXPECT_TRUE(TextsWhole(window->statusBar()));
    EXPECT_TRUE(TextsWhole(find<QWidget>("pnl1")));

    // A notice of a folder the desktop could not show, beside the panels.
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    shell.folderToChoose = target.path();
    shell.folderWindowOpens = false;
    click("btn5");
    ASSERT_EVENTUALLY(!window->isBusy());
    const auto notice = [this] { return window->findChild<QLabel*>(QStringLiteral("stat1FolderNotice")); };
    ASSERT_EVENTUALLY(notice() && notice()->isVisible());
    EXPECT_TRUE(TextsWhole(window->statusBar()));
    // Some of the path shows beside its caption even on a narrow screen; the tool tip holds all of it.
    const QString caption = QStringLiteral("无法打开图片文件夹，图片保存在：");
    EXPECT_GT(notice()->text().size(), caption.size() + 10) << notice()->text().toStdString();
    EXPECT_TRUE(notice()->toolTip().endsWith(QDir::toNativeSeparators(target.path() + QStringLiteral("/QxImg202415"))));
}

TEST_F(WholeTextsTest, StatusBarShowsTheWholeDateText)
{
    window.reset();
    platform.locale = QLocale(QLocale::Swedish, QLocale::Sweden);
    platform.today = [] { return QDate(2026, 12, 16); };
    openWindow();
    EXPECT_EQ(textOf("stat1Panel2"), QStringLiteral("2026-12-16"));
    EXPECT_TRUE(TextsWhole(window->statusBar()));
}

TEST_F(WholeTextsTest, TheExtractionOptionsFitTheScreenWithTheirButtonsAndEveryField)
{
    ExtractionOptionsDialog dialog(PictureRules(), window.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A bad pattern adds its message above the buttons.
    auto* match = dialog.findChild<QLineEdit*>(QStringLiteral("match"));
    match->setText(QStringLiteral("(unclosed"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    ASSERT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("error"))->isVisible());

    // The window manager's title bar comes on top of the dialog.
    const int titleBar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    EXPECT_LE(dialog.height() + titleBar, dialog.screen()->availableGeometry().height());
    for (const char* name : {"ok", "cancel", "defaults"}) {
        const auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
        EXPECT_TRUE(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size()))) << name;
    }
    // Every field can be brought into sight.
    QList<QWidget*> fields;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        fields.append(edit);
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        fields.append(box);
    ASSERT_FALSE(fields.isEmpty());
    auto* scroll = dialog.findChild<QScrollArea*>();
    for (QWidget* field : fields) {
        // The whole field, not only a line edit's cursor, which is what ensureWidgetVisible() brings into sight.
        if (scroll) {
            const QRect inGroups(field->mapTo(scroll->widget(), QPoint()), field->size());
            scroll->ensureVisible(inGroups.center().x(), inGroups.center().y(), inGroups.width() / 2 + 1,
                                  inGroups.height() / 2 + 1);
        }
        const QWidget* frame = scroll ? scroll->viewport() : static_cast<QWidget*>(&dialog);
        EXPECT_TRUE(frame->rect().contains(QRect(field->mapTo(frame, QPoint()), field->size())))
            << field->objectName().toStdString();
    }
}
