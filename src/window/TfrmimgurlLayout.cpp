// The window's controls: regions, captions, initial values, fonts, colours, sizes and places.
#include "window/Tfrmimgurl.h"

#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "window/AddressEdit.h"
#include "window/ExtractionOptionTexts.h"
#include "window/FramedPlacement.h"
#include "window/Gauge.h"
#include "window/KeepOverArea.h"
#include "window/ListColumnFit.h"
#include "window/MiddleElidedLabel.h"
#include "window/ProgressCounter.h"
#include "window/WidgetEvents.h"
#include "window/WindowPlacement.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

namespace {

// Sizes are in pixels, not points, so that text keeps its proportion to the pixel positions and
// fixed heights used throughout the layout, whatever the screen's logical resolution is.
QFont tahoma(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Hands back the same pointer with its own type, so that an object can be created, named and
// stored in one expression. The template is not limited to widgets: buildMenus() names actions and
// menus with it. The names matter, since the style sheet in applySkin() finds edt1 and pnl12 by
// them.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QFrame* panel(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame,
              QFrame::Shadow shadow = QFrame::Plain)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

// A panel that only shows a caption.
QLabel* captionPanel(QWidget* parent, const char* name, const QString& caption, Qt::Alignment alignment)
{
    auto* label = named(new QLabel(caption, parent), name);
    label->setAlignment(alignment);
    return label;
}

// `Label` may be another label class, as long as it can be constructed from a caption and a
// parent. The colour goes into a copy of the label's palette, so the other roles stay as they
// were; applySkin() has no rule for plain labels that would override it.
template <typename Label = QLabel>
Label* label(QWidget* parent, const char* name, const QString& caption, const QFont& font, const QColor& colour)
{
    auto* result = named(new Label(caption, parent), name);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

// In a dialog an auto-default button takes the Enter key, and some styles keep extra room around
// it for the default frame; with the flag off the button does neither.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* result = named(new QPushButton(caption, parent), name);
    result->setAutoDefault(false);
    return result;
}

// A label that takes at least `slot` pixels of its row, so that what follows it in the row stands where the design
// puts it; a longer text pushes it on.
QLabel* slotted(QLabel* label, int slot)
{
    label->setMinimumWidth(slot);
    return label;
}

// Gives `parent` its layout, so `parent` must not have one yet. With a spacing of 0 the gaps in
// the row come only from addSpacing() and from the widths of the widgets.
QHBoxLayout* rowLayout(QWidget* parent, const QMargins& margins)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

QPushButton* sized(QPushButton* button, int width, int height)
{
    button->setFixedSize(width, height);
    return button;
}

// Coordinates are relative to the parent. This holds only for a widget that no layout manages,
// since a layout would overwrite the geometry: pnl6 has no layout, and pnl12 is never added to the
// one of pnl15.
QWidget* placed(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

QFrame* strip(QWidget* parent, const char* name, int height, const QColor& colour)
{
    auto* result = panel(parent, name);
    result->setFixedHeight(height);
    // Without this the frame would not paint its own background, and the colour set in the palette
    // below would not be seen.
    result->setAutoFillBackground(true);
    QPalette palette = result->palette();
    palette.setColor(QPalette::Window, colour);
    result->setPalette(palette);
    return result;
}

// The view shows the model but does not take ownership of it. `wholeRow` decides whether a click
// selects the row or a single cell; in both cases there is at most one selection, which
// selectedRow() relies on.
QTableView* listView(QWidget* parent, const char* name, ImageListModel* model, const QList<int>& widths, bool wholeRow)
{
    auto* view = named(new QTableView(parent), name);
    view->setModel(model);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    view->verticalHeader()->hide();
    // Rows are 25 pixels high and cannot be dragged to another height.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(25);
    // A header reports clicks on its sections only when they are clickable; sorting the image list
    // by a click on its header needs that.
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The address loses its middle where its column is too narrow: the host and the file name stay.
    view->setTextElideMode(Qt::ElideMiddle);
    new ListColumnFit(view, model, widths);
    // A list of the kind ImageList cannot be edited in place. The other kinds open an editor on a
    // click on the cell already selected or on the platform's edit key.
    view->setEditTriggers(model->kind() == ImageListModel::Kind::ImageList
                              ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The selection shows only while the list has the keyboard focus.
    QPalette palette = view->palette();
    // In the inactive state the highlight takes the colours of ordinary cells, so it is only
    // hidden. The selection itself stays in the selection model, and a button that takes the focus
    // away can still find the row through selectedRow().
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(palette);
    return view;
}

} // namespace

// Builds the window from top to bottom and fills the control members the handlers use, so it has
// to run before any of them. The settings, the platform, the extraction rules and the three list
// models must be ready by then, because the captions, panes and views are made from them here.
void Tfrmimgurl::buildLayout()
{
    setObjectName(QStringLiteral("frmimgurl"));
    setWindowTitle(m_settings.windowCaption());
    setFont(tahoma(11));
    m_placement = new FramedPlacement(this, [this] { return placementOnScreen(); });
    setMinimumSize(placementOnScreen().minimum);

    // The column has no margins and no spacing, so its fixed parts add up exactly: 5 + 28 + 5 = 38
    // pixels above pnl3, which has the only stretch factor and takes all the height that is left.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    column->addWidget(strip(central, "pnl5", 5, Qt::white));
    pnl1 = panel(central, "pnl1");
    pnl1->setFixedHeight(28);
    buildAddressBar(pnl1);
    column->addWidget(pnl1);
    column->addWidget(strip(central, "pnl2", 5, Qt::white));

    pnl3 = panel(central, "pnl3", QFrame::Panel, QFrame::Raised);
    pnl3->setLineWidth(1);
    column->addWidget(pnl3, 1);
    auto* workArea = new QVBoxLayout(pnl3);
    workArea->setContentsMargins(1, 1, 1, 1);
    workArea->setSpacing(0);
    // The stretch of 1 gives this row all the height the progress bar and the hint line below do
    // not need.
    auto* commandsAndTabs = new QHBoxLayout;
    commandsAndTabs->setSpacing(0);
    workArea->addLayout(commandsAndTabs, 1);

    // The children of this panel stand at absolute places, and without a layout they do not count
    // in its size hint. The one reaching furthest right, lbl7, ends at 22 + 138 = 160 of the 169
    // pixels; the lowest, btn5, ends at 364 + 35 = 399.
    pnl6 = panel(pnl3, "pnl6");
    pnl6->setFixedWidth(169);
    pnl6->setAutoFillBackground(true);
    pnl6->setBackgroundRole(QPalette::Light);
    buildCommandPanel(pnl6);
    commandsAndTabs->addWidget(pnl6);

    // The pages are created without a parent because addTab() takes them over. The order of the
    // calls sets the tab indexes: ts1 is 0, ts2 is 1 and ts3 is 2.
    pgc1 = named(new QTabWidget(pnl3), "pgc1");
    ts1 = named(new QWidget, "ts1");
    ts2 = named(new QWidget, "ts2");
    ts3 = named(new QWidget, "ts3");
    pgc1->addTab(ts1, QStringLiteral(" 浏览页面      "));
    pgc1->addTab(ts2, QStringLiteral("图片预览     "));
    pgc1->addTab(ts3, QStringLiteral("图片编辑     "));
    commandsAndTabs->addWidget(pgc1, 1);

    wb1 = createPane(ts1, "wb1", PaneKind::Browse);
    auto* browseLayout = new QVBoxLayout(ts1);
    browseLayout->setContentsMargins(0, 0, 0, 0);
    browseLayout->addWidget(wb1->widget());

    wb2 = createPane(ts2, "wb2", PaneKind::Preview);
    auto* previewLayout = new QVBoxLayout(ts2);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(wb2->widget());

    buildEditTab(ts3);

    // A hidden widget takes no room in a layout, so the tabs reach down to the hint line until the
    // bar is shown.
    pb1 = named(new ProgressCounter(pnl3), "pb1");
    pb1->setTextVisible(false);
    pb1->hide();
    workArea->addWidget(pb1);

    // The text is taken once, here. After a change of m_rules the label shows the old options
    // until standardHint() is called again and its result set.
    auto* hint = captionPanel(pnl3, "pnl10", standardHint(), Qt::AlignCenter);
    pnl10 = hint;
    hint->setFixedHeight(25);
    hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hint->setFont(tahoma(11));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, Qt::blue);
    hint->setPalette(hintPalette);
    workArea->addWidget(hint);

    auto* status = named(new QStatusBar(this), "stat1");
    status->setSizeGripEnabled(true);
    auto* statPath = named(new QLabel(QStringLiteral("当前路径："), status), "stat1Panel0");
    statPath->setFixedWidth(100);
    // 600 wide as designed; it gives way, down to a third of that and losing the middle of its path, where a notice
    // beside it needs the room: the notice's width comes first, this panel takes what is left.
    statCurrentDirectory = named(new MiddleElidedLabel(status), "stat1Panel1");
    // With the policy Ignored the layout disregards the width the path would like to have, so a
    // long path cannot widen the panel or the window.
    statCurrentDirectory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statCurrentDirectory->setMinimumWidth(200);
    statCurrentDirectory->setMaximumWidth(600);
    statDateText = named(new QLabel(status), "stat1Panel2");
    statDateText->setFixedWidth(55);
    // A little room inside each panel's frame: a path's first slash reaches left of where it starts.
    for (QLabel* statusPanel : {statPath, static_cast<QLabel*>(statCurrentDirectory), statDateText}) {
        // The braced list of the loop needs elements of one type, hence the cast of the one panel
        // that is not declared as a plain QLabel.
        statusPanel->setIndent(2);
        // Only the path panel stretches; the other two have fixed widths of 100 and 55 pixels.
        status->addWidget(statusPanel, statusPanel == statCurrentDirectory ? 1 : 0);
    }
    // 19 high as designed, higher where the font's lines are (a Chinese font's are).
    status->setFixedHeight(qMax(19, status->sizeHint().height()));
    // The window owns the bar from here on. Its height was fixed from a size hint that already
    // counts the three panels, so a further panel belongs before that step.
    setStatusBar(status);

    buildMenus();
    applySkin();
}

// The pane and the widget it shows its pages in are two objects, and both get the name, so that
// either can be found by it. The caller still has to put widget() into a layout, as is done for
// wb1, wb2 and wb3.
BrowserPane* Tfrmimgurl::createPane(QWidget* parent, const char* name, PaneKind kind)
{
    BrowserPane* pane = m_platform.createBrowserPane(parent, kind);
    pane->setObjectName(QLatin1String(name));
    pane->widget()->setObjectName(QLatin1String(name));
    return pane;
}

// The button, the caption and the hint have fixed widths, 71 + 76 + 126 = 273 pixels together; the
// address field has the only stretch factor and takes the rest of the row.
void Tfrmimgurl::buildAddressBar(QWidget* parent)
{
    auto* row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    btn14 = button(parent, "btn14", QStringLiteral("返回首页"));
    btn14->setFixedWidth(71);
    row->addWidget(btn14);

    auto* caption = label(parent, "lbl8", QStringLiteral("    Input Url:  "), tahoma(12), Qt::black);
    caption->setFixedWidth(76);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(caption);

    edt1 = named(new AddressEdit(m_settings.defaultAddress, parent), "edt1");
    // Two settings keep the field without a border: this one, and the rule for edt1 in
    // applySkin(), which cancels the border the skin gives to line edits in general.
    edt1->setFrame(false);
    edt1->setFont(tahoma(14));
    QPalette palette = edt1->palette();
    palette.setColor(QPalette::Text, QColor(0x00, 0x80, 0x80));
    edt1->setPalette(palette);
    row->addWidget(edt1, 1);

    auto* enterHint = captionPanel(parent, "pnl11", QStringLiteral("◎ 可按回车键跳转"), Qt::AlignCenter);
    enterHint->setFixedWidth(126);
    row->addWidget(enterHint);
}

// Everything is placed by hand, with a left edge of 22 and, for the wide buttons, a right edge of
// 22 + 123 = 145. The parameter hides the helper function panel() in this method, so a call to
// that helper would not compile here.
void Tfrmimgurl::buildCommandPanel(QFrame* panel)
{
    btn1 = button(panel, "btn1", QStringLiteral("① 跳转网址"));
    placed(btn1, 22, 19, 123, 35);

    // One sentence around the size box and the count: "pictures larger than [50] KB number [n]". Its parts are laid
    // out in lines, each part where the design puts it unless the text before it needs more room; the lines are as
    // high as their font needs, the gaps between them as the design has them where that font is the usual one.
    lbl7 = named(new QWidget(panel), "lbl7");
    // These 98 pixels end at 168 and btn2 starts at 185, which leaves 17 pixels for lines that
    // turn out higher.
    placed(lbl7, 22, 70, 138, 98);
    auto* lines = new QVBoxLayout(lbl7);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // Makes the minimum size of the layout the minimum size of lbl7, which then grows past 138 by
    // 98 where the font needs it. Without this the geometry set above would stand and the lines
    // would be squeezed into it.
    lines->setSizeConstraint(QLayout::SetMinimumSize);
    // Uses lbl7 as the parent, so lbl7 must have been created before the first call.
    const auto part = [this](const char* name, const QString& text) {
        auto* result = label(lbl7, name, text, tahoma(12), Qt::black);
        result->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return result;
    };
    lines->addWidget(part("lbl7Greeting", QStringLiteral("您好！")));
    lines->addSpacing(8);
    auto* sizeLine = new QHBoxLayout;
    sizeLine->setSpacing(0);
    // A text no wider than its slot gives fixed places: the box starts at 61 and ends at 100, and
    // after the gap of 4 the unit starts at 104.
    sizeLine->addWidget(slotted(part("lbl7SizeText", QStringLiteral("提取到大于")), 61));
    // No validator is set on this field or on edt3, so the user can leave any text in them, even
    // none; code that reads them has to cope with that.
    edtdaxiao = named(new QLineEdit(QStringLiteral("50"), lbl7), "edtdaxiao");
    edtdaxiao->setFixedSize(39, 21);
    sizeLine->addWidget(edtdaxiao);
    sizeLine->addSpacing(4);
    sizeLine->addWidget(part("lbl7SizeUnit", QStringLiteral("KB，")));
    // The stretch at the end takes the spare width, which keeps the parts of the line together at
    // the left.
    sizeLine->addStretch(1);
    lines->addLayout(sizeLine);
    lines->addSpacing(8);
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(0);
    countLine->addWidget(slotted(part("lbl7CountText", QStringLiteral("的图片数量为")), 75));
    lbl1 = label(lbl7, "lbl1", QStringLiteral("0"), tahoma(13, true), Qt::red);
    // Bold digits reach a pixel past their advance.
    lbl1->setMargin(1);
    countLine->addWidget(lbl1);
    countLine->addSpacing(3);
    countLine->addWidget(part("lbl7CountUnit", QStringLiteral("张，")));
    countLine->addStretch(1);
    lines->addLayout(countLine);
    lines->addSpacing(9);
    lines->addWidget(part("lbl7Reminder", QStringLiteral("请及时保存！")));
    lines->addStretch(1);

    btn2 = button(panel, "btn2", QStringLiteral("② 解析图片"));
    placed(btn2, 22, 185, 123, 35);

    g1 = named(new Gauge(panel), "g1");
    g1->setFont(tahoma(13));
    placed(g1, 22, 229, 123, 18);

    // The caption and the unit as high as the box between them, their texts on its middle: a Chinese font's lines
    // are higher than the design's 13 pixels.
    auto* heightCaption = label(panel, "lbl5", QStringLiteral(" 缩略图尺寸: "), tahoma(11), Qt::black);
    heightCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The three parts join up: the caption ends at 22 + 70 = 92, the box covers 93 to 128, and the
    // unit follows at 128.
    placed(heightCaption, 22, 270, 70, 22);

    edt3 = named(new QLineEdit(QStringLiteral("100"), panel), "edt3");
    edt3->setFont(tahoma(12));
    placed(edt3, 93, 270, 35, 22);

    auto* unit = label(panel, "lbl2", QStringLiteral(" px "), tahoma(11), Qt::black);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placed(unit, 128, 270, 18, 22);

    btn9 = button(panel, "btn9", QStringLiteral("看原尺寸"));
    btn9->setCursor(Qt::PointingHandCursor);
    // This button ends at 83 and the next one covers 89 to 145, so the pair has a gap of 6 and
    // shares its right edge with the wide buttons.
    placed(btn9, 22, 305, 61, 30);

    btn10 = button(panel, "btn10", QStringLiteral("预览"));
    btn10->setCursor(Qt::PointingHandCursor);
    placed(btn10, 89, 305, 56, 30);

    btn5 = button(panel, "btn5", QStringLiteral("③ 下载保存"));
    placed(btn5, 22, 364, 123, 35);
}

// The left column, 350 pixels wide, shows the picture chosen in a list; the right column stacks
// the image list over the bin and takes the remaining width. The delete-list panel is a child of
// the right column but not part of its layout, so it can lie over the lists and be moved.
void Tfrmimgurl::buildEditTab(QWidget* tab)
{
    auto* row = new QHBoxLayout(tab);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* pnl4 = panel(tab, "pnl4", QFrame::Box);
    pnl4->setFixedWidth(350);
    auto* pictureColumn = new QVBoxLayout(pnl4);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->setSpacing(0);
    auto* header = captionPanel(pnl4, "pnl13", QStringLiteral("图片预览"), Qt::AlignCenter);
    header->setFixedHeight(38);
    pictureColumn->addWidget(header);
    wb3 = createPane(pnl4, "wb3", PaneKind::Preview);
    pictureColumn->addWidget(wb3->widget(), 1);
    row->addWidget(pnl4);

    auto* pnl15 = panel(tab, "pnl15", QFrame::Box);
    auto* listColumn = new QVBoxLayout(pnl15);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    row->addWidget(pnl15, 1);

    auto* listBar = panel(pnl15, "pnl17");
    listBar->setFixedHeight(38);
    // With the margin of 18 and a slot of 88, btn3 starts at 106, btn11 at 192 and the hint about
    // sorting at 290, as long as the caption fits its slot.
    auto* listBarRow = rowLayout(listBar, QMargins(18, 1, 0, 0));
    listBarRow->addWidget(
        slotted(label(listBar, "lbl11", QStringLiteral("图片列表："), tahoma(13, true), Qt::black), 88));
    btn3 = sized(button(listBar, "btn3", QStringLiteral("删除单图")), 80, 25);
    listBarRow->addWidget(btn3);
    listBarRow->addSpacing(6);
    btn11 = sized(button(listBar, "btn11", QStringLiteral("预览")), 80, 25);
    listBarRow->addWidget(btn11);
    listBarRow->addSpacing(18);
    listBarRow->addWidget(
        label(listBar, "lbl13", QStringLiteral("点图片编号可排序"), tahoma(11), QColor(0xC0, 0xC0, 0xC0)));
    listBarRow->addStretch(1);
    listColumn->addWidget(listBar);

    lv1 = listView(pnl15, "lv1", m_images, {80, 650, 80}, true);
    lv1->setFont(tahoma(12));
    // With this policy a right click only emits customContextMenuRequested; a handler has to open
    // the menu. The same goes for lv2.
    lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    listColumn->addWidget(lv1, 1);

    auto* binBar = panel(pnl15, "pnl16");
    binBar->setFixedHeight(38);
    auto* binBarRow = rowLayout(binBar, QMargins(18, 0, 0, 3));
    binBarRow->addWidget(
        slotted(label(binBar, "lbl10", QStringLiteral("图片回收站："), tahoma(13, true), Qt::black), 102));
    // "You chose number [n]: undo it!", the number in its sentence.
    auto* chosen = named(new QWidget(binBar), "lbl6");
    // The minimum keeps btn4 from moving while the number changes between one digit and several:
    // it starts at 18 + 102 + 180 = 300 until the sentence needs more than 180 pixels.
    chosen->setMinimumWidth(180);
    auto* chosenRow = rowLayout(chosen, QMargins());
    chosenRow->addWidget(slotted(label(chosen, "lbl6Text", QStringLiteral("您选中了第"), tahoma(11), Qt::black), 64));
    // More than a display: btn4Click() reads this text back to know which row of the bin to
    // restore, so it has to stay a plain number.
    lbl9 = label(chosen, "lbl9", QStringLiteral("0"), tahoma(13, true), Qt::red);
    lbl9->setMargin(1);
    chosenRow->addWidget(lbl9);
    chosenRow->addSpacing(3);
    chosenRow->addWidget(label(chosen, "lbl6Rest", QStringLiteral("张，撤销数据！"), tahoma(11), Qt::black));
    chosenRow->addStretch(1);
    binBarRow->addWidget(chosen);
    btn4 = sized(button(binBar, "btn4", QStringLiteral("撤销")), 80, 25);
    binBarRow->addWidget(btn4);
    binBarRow->addSpacing(6);
    btn12 = sized(button(binBar, "btn12", QStringLiteral("清空")), 75, 25);
    binBarRow->addWidget(btn12);
    binBarRow->addStretch(1);
    listColumn->addWidget(binBar);

    lv2 = listView(pnl15, "lv2", m_bin, {80, 650, 80}, true);
    lv2->setFixedHeight(150);
    // 150 high as designed; on a short screen the bin gives the image list the room the delete panel needs over
    // it, down to its header and three rows.
    OnResize(pnl15, [pnl15, listBar, binBar, images = lv1, bin = lv2, panelHeight = 225] {
        // With a header 25 high, 460 pixels leave 460 - 38 - 38 - 25 - 225 = 134 for the bin; 600
        // would leave 274, cut to 150, and 420 would leave 94, raised to 100. The 225 must equal
        // the height given to pnl12 below. The captured widgets belong to pnl15, as does the
        // filter that holds this function.
        const int room = pnl15->contentsRect().height() - listBar->height() - binBar->height() -
                         images->horizontalHeader()->height() - panelHeight;
        bin->setFixedHeight(std::clamp(room, 100, 150));
    });
    lv2->setContextMenuPolicy(Qt::CustomContextMenu);
    listColumn->addWidget(lv2);

    // The delete-list panel floats in front of the image list; the user drags it by its free surface.
    pnl12 = panel(pnl15, "pnl12", QFrame::Panel, QFrame::Raised);
    pnl12->setLineWidth(2);
    pnl12->setAutoFillBackground(true);
    placed(pnl12, 432, 148, 201, 225);
    auto* deleteColumn = new QVBoxLayout(pnl12);
    deleteColumn->setContentsMargins(4, 6, 10, 12);
    deleteColumn->setSpacing(0);
    auto* deleteCaption = label(pnl12, "lbl12", QStringLiteral("图片删除列表"), tahoma(11), Qt::black);
    deleteCaption->setIndent(24);
    deleteCaption->setFixedHeight(22);
    // A label passes mouse presses on to its parent, so without this a press on the caption would
    // reach pnl12 and could start a drag.
    deleteCaption->setAttribute(Qt::WA_NoMousePropagation);
    deleteColumn->addWidget(deleteCaption);
    // Here single cells are selected, not rows. The widths given add up to 155, within the 183
    // pixels the panel leaves between its frame and margins (201 - 4 - 14).
    lv3 = listView(pnl12, "lv3", m_deleteList, {95, 30, 30}, false);
    lv3->setMinimumHeight(50);
    deleteColumn->addWidget(lv3, 1);
    deleteColumn->addSpacing(6);
    auto* deleteButtonRow = new QHBoxLayout;
    deleteButtonRow->setSpacing(0);
    // Puts the button at 2 + 4 + 53 = 59, so that it covers 59 to 139 and stands about in the
    // middle of the 201 pixels.
    deleteButtonRow->addSpacing(53);
    btn6 = sized(button(pnl12, "btn6", QStringLiteral("删除")), 80, 25);
    deleteButtonRow->addWidget(btn6);
    deleteButtonRow->addStretch(1);
    deleteColumn->addLayout(deleteButtonRow);
    // pnl12 overlaps lv1, its sibling, so it has to be on top in the stacking order to be seen and
    // clicked.
    pnl12->raise();
    // On a small screen the image list is too small for the panel's place: the panel stays over the list's rows,
    // whole in sight, and leaves the bin's buttons and the list's scroll bar free.
    new KeepOverArea(pnl12, lv1->viewport());
}

// Creates the actions and keeps them in members, but connects none of them. An entry added
// straight to the bar, such as N15 or N6, acts as a command of its own and opens no menu.
void Tfrmimgurl::buildMenus()
{
    auto* bar = named(new QMenuBar(this), "mm1");
    auto* file = named(bar->addMenu(QStringLiteral(" 文件")), "N3Menu");
    // The entry in the bar is the menu's own action, a separate object: it gets the name N3, and
    // the menu is called N3Menu to keep the two apart.
    file->menuAction()->setObjectName(QStringLiteral("N3"));
    N10 = named(file->addAction(QStringLiteral("解析图片")), "N10");
    N11 = named(file->addAction(QStringLiteral("下载保存")), "N11");
    N16 = named(file->addAction(QStringLiteral("提取选项…")), "N16");
    N12 = named(file->addAction(QStringLiteral("退出关闭")), "N12");
    N15 = named(bar->addAction(QStringLiteral(" 下载地址")), "N15");
    N6 = named(bar->addAction(QStringLiteral("  使用帮助")), "N6");
    setMenuBar(bar);

    // The two pop-up menus belong to the window but not to the bar, so they appear only when code
    // opens them.
    pm1 = named(new QMenu(this), "pm1");
    N1 = named(pm1->addAction(QStringLiteral("删除此记录")), "N1");
    pm2 = named(new QMenu(this), "pm2");
    N2 = named(pm2->addAction(QStringLiteral("删除本记录")), "N2");
}

// One consistent look over the whole window; it changes nothing of the behaviour.
void Tfrmimgurl::applySkin()
{
    // A style sheet set on the window reaches the widgets inside it, including ones created later.
    // The rules with # depend on object names: renaming edt1 or pnl12 in the layout would silently
    // drop their rule.
    setStyleSheet(QStringLiteral(R"(
QMainWindow, QMenuBar { background: #eef1f5; }
QMenuBar::item { padding: 3px 8px; background: transparent; }
QMenuBar::item:selected, QMenu::item:selected { background: #cfe0f3; color: #102a43; }
QMenu { background: #fbfcfd; border: 1px solid #9fb3c8; }
QMenu::item { padding: 4px 22px; }
QPushButton {
    border: 1px solid #8aa2bb; border-radius: 3px; padding: 2px 6px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dde6ef);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #c9dbee); }
QPushButton:pressed { background: #bcd0e6; }
QLineEdit { border: 1px solid #9fb3c8; background: white; }
QLineEdit#edt1 { border: none; }
QTabWidget::pane { border: 1px solid #9fb3c8; }
QTabBar::tab {
    padding: 4px 10px; border: 1px solid #9fb3c8; border-bottom: none;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fb, stop:1 #dfe7ef);
}
QTabBar::tab:selected { background: white; }
QHeaderView::section { background: #e4ebf2; border: 0; border-right: 1px solid #b8c7d6; border-bottom: 1px solid #b8c7d6; padding: 2px 4px; }
QStatusBar { background: #e4ebf2; }
QStatusBar::item { border: 1px solid #b8c7d6; }
QFrame#pnl12 { background: #f2f5f8; }
)"));
}

QString Tfrmimgurl::standardHint() const
{
    const QString steps =
        QStringLiteral("提示信息：输入网址 → 跳转 → 键盘PgDn 按钮 直到页面底部 → 击解析地址 → 预览 → 保存！");
    // Extraction options the user turned on are named, so that a list unlike the page's pictures is explained.
    const QString inForce = RulesInForce(m_rules);
    // With no option in force the steps stand alone, so the line does not end in an empty "已启用：".
    return inForce.isEmpty() ? steps : steps + QStringLiteral("　已启用：") + inForce;
}
