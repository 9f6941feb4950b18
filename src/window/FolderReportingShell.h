#pragma once

#include "platform/Shell.h"

#include <QPointer>

#include <functional>

// The desktop shell as the main window hands it to its commands: it passes every call on and tells the window
// whether a folder window opened, so that a folder the desktop cannot show is still named to the user.
class FolderReportingShell final : public Shell
{
public:
    using Report = std::function<void(const QString& folder, bool shown)>;

    // `report` runs while `window` lives.
    FolderReportingShell(Shell& desktop, QObject* window, Report report);

    std::optional<QString> chooseFolder() override;
    void openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown) override;
    void deleteFileSilently(const QString& path) override;

private:
    Shell& m_desktop;
    QObject* m_window;
    Report m_report;
};
