#pragma once

#include "platform/Shell.h"

#include <QPointer>
#include <QWidget>

// The desktop through Qt: a folder chooser, the file manager and file removal.
class DesktopShell final : public Shell
{
public:
    void setOwner(QWidget* owner) { m_owner = owner; }

    std::optional<QString> chooseFolder() override;
    bool openFolder(const QString& path) override;
    void deleteFileSilently(const QString& path) override;

private:
    QPointer<QWidget> m_owner;
};
