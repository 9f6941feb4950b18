#pragma once

#include "platform/Shell.h"

#include <functional>

// The desktop shell as the main window hands it to its commands: it passes every call on and tells the window
// whether a folder window opened, so that a folder the desktop cannot show is still named to the user.
class FolderReportingShell final : public Shell
{
public:
    using Report = std::function<void(const QString& folder, bool shown)>;

    FolderReportingShell(Shell& desktop, Report report);

    std::optional<QString> chooseFolder() override;
    bool openFolder(const QString& path) override;
    void deleteFileSilently(const QString& path) override;

private:
    Shell& m_desktop;
    Report m_report;
};
