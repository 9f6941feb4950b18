#include "platform/desktop/QtMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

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
    box.exec();
    return box.clickedButton() == ok;
}
