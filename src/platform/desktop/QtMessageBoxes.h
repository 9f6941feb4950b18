#pragma once

#include "platform/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

// Message boxes as modal Qt dialogs owned by the main window.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void setOwner(QWidget* owner) { m_owner = owner; }
    bool show(const MessageRequest& request) override;

private:
    QPointer<QWidget> m_owner;
};
