#pragma once

#include "platform/Shell.h"

#include <QPointer>
#include <QWidget>

// The desktop through Qt: a folder chooser, the file manager through the desktop's opener, and file removal.
class DesktopShell final : public Shell
{
public:
    // `opener` is the program that shows a folder given as its one argument and exits with 0 when it did
    // (xdg-open); one still running after `stillRunningMs` is taken to show it, as openers that run the file
    // manager themselves end only when its window closes.
    explicit DesktopShell(QString opener = QStringLiteral("xdg-open"), int stillRunningMs = 3000);

    void setOwner(QWidget* owner) { m_owner = owner; }

    std::optional<QString> chooseFolder() override;
    void openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown) override;
    void deleteFileSilently(const QString& path) override;

private:
    QPointer<QWidget> m_owner;
    QString m_opener;
    int m_stillRunningMs;
};
