/*
 * Shows the extraction rules as a form and hands back the edited ones. The constructor builds
 * three groups of fields and fills them from the given rules by way of ExtractionOptionTexts. On
 * OK, accept() collects the fields with texts() and has RulesFromTexts check them: a problem is
 * shown and the dialog stays open, otherwise m_rules is replaced and the dialog closes. fill() and
 * texts() mirror each other, so a new option needs a line in both.
 */
#include "window/ExtractionOptionsDialog.h"

#include "window/ExtractionOptionTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The groups show whole where the screen has room for them, the buttons, the window manager's title bar and an error
// of two lines; on a shorter screen they scroll, so that the buttons stay on it.
void ScrollOnShortScreens(QDialog* dialog, QScrollArea* scroll)
{
    const QSize content = scroll->widget()->sizeHint();
    // Squeezed below its height, the groups' rows would overlap instead of scrolling.
    scroll->widget()->setMinimumHeight(content.height());
    // A scroll area caps its own size hint, so this minimum is what makes the dialog's hint count
    // the groups at full size.
    scroll->setMinimumSize(content);
    const int lineSpacing = dialog->fontMetrics().lineSpacing();
    const int reserve = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog) + 2 * lineSpacing;
    // How far the dialog would overrun the usable screen height. A hint of 900 with a reserve of
    // 70 on 800 usable pixels gives 170, and content 780 high is then shown through an area of
    // 610.
    const int excess = dialog->sizeHint().height() + reserve - dialog->screen()->availableGeometry().height();
    if (excess <= 0)
        return;
    // The vertical bar takes its width from the viewport. Without the extra room it would cut off
    // the right edge of the groups, as horizontal scrolling is switched off.
    const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
    // At least four lines of text stay visible, however short the screen is.
    scroll->setMinimumSize(content.width() + scrollBar, std::max(content.height() - excess, 4 * lineSpacing));
}

} // namespace

// The fields must all exist before fill() writes to them, and the layout must be complete before
// it is measured, which fixes the order of the last two calls.
ExtractionOptionsDialog::ExtractionOptionsDialog(const PictureRules& rules, QWidget* parent)
    : QDialog(parent), m_rules(rules)
{
    setObjectName(QStringLiteral("extractionOptions"));
    setWindowTitle(QStringLiteral("提取选项"));
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QWidget(this);
    auto* column = new QVBoxLayout(groups);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildWhere());
    column->addWidget(buildWhich());
    column->addWidget(buildDownloads());
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the groups widen with the dialog instead of staying at their own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(groups);
    layout->addWidget(scroll);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    // A hidden widget takes no room in the layout, so the error does not count in the size
    // measured below; the two spare lines there are meant for it.
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    QPushButton* defaults = buttons->addButton(QStringLiteral("恢复默认"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("defaults"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExtractionOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExtractionOptionsDialog::reject);
    // A button with the reset role triggers neither accepted nor rejected, so it needs its own
    // connection. It only refills the fields: the defaults take effect with OK, and Cancel still
    // drops them.
    connect(defaults, &QPushButton::clicked, this, [this] { fill(ExtractionOptionTexts::of(PictureRules())); });
    layout->addWidget(buttons);

    fill(ExtractionOptionTexts::of(rules));
    ScrollOnShortScreens(this, scroll);
}

// Runs the dialog modally and returns nothing when it is cancelled, so the caller can tell that
// apart from rules accepted unchanged.
std::optional<PictureRules> ExtractionOptionsDialog::ask(const PictureRules& rules, QWidget* parent)
{
    ExtractionOptionsDialog dialog(rules, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.rules();
}

QLineEdit* ExtractionOptionsDialog::lineEdit(const char* name)
{
    // The dialog is the parent only at first; adding the field to a group's layout hands it over
    // to that group.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QCheckBox* ExtractionOptionsDialog::checkBox(const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QLatin1String(name));
    return box;
}

QWidget* ExtractionOptionsDialog::buildWhere()
{
    auto* group = new QGroupBox(QStringLiteral("在哪里找图片"), this);
    auto* form = new QFormLayout(group);
    m_links = new QComboBox(group);
    m_links->setObjectName(QStringLiteral("links"));
    // The enum value travels as the item's data, so fill() and texts() do not depend on the order
    // of the entries.
    m_links->addItem(QStringLiteral("不提取"), int(LinkedPictures::None));
    m_links->addItem(QStringLiteral("与网页中的图片一并提取"), int(LinkedPictures::Add));
    m_links->addItem(QStringLiteral("只提取链接指向的图片"), int(LinkedPictures::Only));
    form->addRow(QStringLiteral("链接指向的图片："), m_links);
    m_followPages = checkBox("followPages", QStringLiteral("打开链接指向的网页，取其中的大图"));
    form->addRow(m_followPages);
    // Pages are followed only through the links.
    const auto followsLinks = [this] {
        // Disabling the box keeps its tick, which counts again once a choice with links is made.
        m_followPages->setEnabled(LinkedPictures(m_links->currentData().toInt()) != LinkedPictures::None);
    };
    connect(m_links, &QComboBox::currentIndexChanged, this, followsLinks);
    // Called once by hand, because the entries were added before the connection was made, and
    // filling in the choice already shown emits no signal.
    followsLinks();
    m_lazy = checkBox("lazy", QStringLiteral("读取懒加载图片的真实地址（data-src 等）"));
    form->addRow(m_lazy);
    m_largest = checkBox("largest", QStringLiteral("响应式图片取最大的尺寸（srcset）"));
    form->addRow(m_largest);
    m_backgrounds = checkBox("backgrounds", QStringLiteral("包括 CSS 背景图片"));
    form->addRow(m_backgrounds);
    m_frames = checkBox("frames", QStringLiteral("包括框架（iframe）中的图片，对之后打开的网页生效"));
    form->addRow(m_frames);
    return group;
}

QWidget* ExtractionOptionsDialog::buildWhich()
{
    auto* group = new QGroupBox(QStringLiteral("保留哪些图片"), this);
    auto* form = new QFormLayout(group);
    auto* pixels = new QHBoxLayout;
    m_minWidth = lineEdit("minWidth");
    m_minHeight = lineEdit("minHeight");
    pixels->addWidget(new QLabel(QStringLiteral("宽"), group));
    pixels->addWidget(m_minWidth);
    pixels->addWidget(new QLabel(QStringLiteral("高"), group));
    pixels->addWidget(m_minHeight);
    pixels->addWidget(new QLabel(QStringLiteral("像素（0 为不限）"), group));
    form->addRow(QStringLiteral("最小尺寸："), pixels);

    auto* types = new QGridLayout;
    // One box for each known type, five to a row: index 7 lands in row 1, column 2. m_types keeps
    // them by type name for fill() and texts().
    const QStringList known = KnownPictureTypes();
    for (int index = 0; index < known.size(); ++index) {
        const QString& type = known.at(index);
        auto* box = new QCheckBox(type, group);
        box->setObjectName(QStringLiteral("type_") + type);
        m_types.insert(type, box);
        types->addWidget(box, index / 5, index % 5);
    }
    form->addRow(QStringLiteral("类型（都不选为不限）："), types);
    m_unique = checkBox("unique", QStringLiteral("内容相同的图片只保留第一张"));
    form->addRow(m_unique);
    m_match = lineEdit("match");
    m_match->setPlaceholderText(QStringLiteral("正则表达式，如 \\.jpe?g$"));
    form->addRow(QStringLiteral("地址须包含："), m_match);
    m_exclude = lineEdit("exclude");
    m_exclude->setPlaceholderText(QStringLiteral("正则表达式，如 logo|icon"));
    form->addRow(QStringLiteral("地址不得包含："), m_exclude);
    return group;
}

QWidget* ExtractionOptionsDialog::buildDownloads()
{
    auto* group = new QGroupBox(QStringLiteral("下载"), this);
    auto* form = new QFormLayout(group);
    m_retries = lineEdit("retries");
    // The limit in the label is the constant that RulesFromTexts checks against, so the two cannot
    // drift apart. The same holds for the connections below.
    form->addRow(QStringLiteral("失败后重试次数（0–%1）：").arg(PictureRules::kMostRetries), m_retries);
    m_connections = lineEdit("connections");
    form->addRow(QStringLiteral("每个网站同时下载（1–%1）：").arg(PictureRules::kMostConnections), m_connections);
    return group;
}

// Sets each field whatever it held before, so it serves both the first showing and the return to
// the defaults.
void ExtractionOptionsDialog::fill(const ExtractionOptionTexts& texts)
{
    m_lazy->setChecked(texts.lazy);
    m_links->setCurrentIndex(m_links->findData(int(texts.links)));
    m_followPages->setChecked(texts.followPages);
    m_frames->setChecked(texts.frames);
    m_largest->setChecked(texts.largestCandidates);
    m_backgrounds->setChecked(texts.backgrounds);
    m_minWidth->setText(texts.minWidth);
    m_minHeight->setText(texts.minHeight);
    // Types missing from the list are unticked too, so no tick of an earlier state is left over.
    for (auto it = m_types.cbegin(); it != m_types.cend(); ++it)
        it.value()->setChecked(texts.types.contains(it.key()));
    m_unique->setChecked(texts.unique);
    m_match->setText(texts.match);
    m_exclude->setText(texts.exclude);
    m_retries->setText(texts.retries);
    m_connections->setText(texts.connections);
    // An error on show refers to texts that have just been replaced.
    m_error->hide();
}

ExtractionOptionTexts ExtractionOptionsDialog::texts() const
{
    ExtractionOptionTexts texts;
    texts.lazy = m_lazy->isChecked();
    texts.links = LinkedPictures(m_links->currentData().toInt());
    texts.followPages = m_followPages->isChecked();
    texts.frames = m_frames->isChecked();
    texts.largestCandidates = m_largest->isChecked();
    texts.backgrounds = m_backgrounds->isChecked();
    texts.minWidth = m_minWidth->text();
    texts.minHeight = m_minHeight->text();
    // Goes through the known types in their own order, so the result does not depend on the order
    // of ticking. buildWhich made a box for each of them, so the lookup finds one.
    for (const QString& type : KnownPictureTypes()) {
        if (m_types.value(type)->isChecked())
            texts.types.append(type);
    }
    texts.unique = m_unique->isChecked();
    texts.match = m_match->text();
    texts.exclude = m_exclude->text();
    texts.retries = m_retries->text();
    texts.connections = m_connections->text();
    return texts;
}

// Runs when OK is pressed. Returning without the base call is what keeps the dialog open, with the
// typed texts untouched for correction.
void ExtractionOptionsDialog::accept()
{
    const std::variant<PictureRules, QString> read = RulesFromTexts(texts());
    if (const QString* problem = std::get_if<QString>(&read)) {
        m_error->setText(*problem);
        m_error->show();
        return;
    }
    // Reached only when all fields were accepted, so m_rules never holds a half-read set.
    m_rules = std::get<PictureRules>(read);
    QDialog::accept();
}
