#include "platform/desktop/QtMessageBoxes.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace {

// The width a box needs for its caption to show whole in the title bar the window manager draws.
int CaptionRoom(const QString& caption, const QWidget& box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // Room for the caption, the window's icon and three buttons, and two buttons more to spare: title bars differ.
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return QFontMetrics(titleFont).horizontalAdvance(caption) + 6 * button;
}

} // namespace

bool QtMessageBoxes::show(const MessageRequest& request)
{
    QMessageBox box(m_owner);
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    switch (request.icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    if (request.buttons == MessageButtons::OkCancel)
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    // The window manager writes the caption in the box's title bar, beside its buttons: a box only as wide as a short
    // text ("图片下载完成！") leaves the caption no room, and it shows as "···".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int room = CaptionRoom(request.caption, box);
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
    return box.clickedButton() == ok;
}
