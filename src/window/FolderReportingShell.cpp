/*
 * Forwards shell calls to the desktop, wrapping the answer to opening a folder so that the
 * window's report runs before the asker's own callback. The desktop gets the window as context in
 * place of the asker.
 */
#include "window/FolderReportingShell.h"

#include <utility>

FolderReportingShell::FolderReportingShell(Shell& desktop, QObject* window, Report report)
    : m_desktop(desktop), m_window(window), m_report(std::move(report))
{
}

std::optional<QString> FolderReportingShell::chooseFolder()
{
    return m_desktop.chooseFolder();
}

void FolderReportingShell::openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown)
{
    // The window hears the answer even when the command that asked has gone meanwhile.
    auto answer = [report = m_report, path, asker = QPointer<QObject>(context), shown = std::move(shown)](bool opened) {
        if (report)
            report(path, opened);
        // The guarded pointer turns null when the asker is destroyed, which skips only its
        // callback.
        if (asker && shown)
            shown(opened);
    };
    m_desktop.openFolder(path, m_window, std::move(answer));
}

void FolderReportingShell::deleteFileSilently(const QString& path)
{
    m_desktop.deleteFileSilently(path);
}
