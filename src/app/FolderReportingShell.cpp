/*
 * Forwards each call to the wrapped desktop shell, which is held by reference and must outlive
 * this object.
 */
#include "app/FolderReportingShell.h"

#include <utility>

FolderReportingShell::FolderReportingShell(Shell& desktop, Report report)
    : m_desktop(desktop), m_report(std::move(report))
{
}

std::optional<QString> FolderReportingShell::chooseFolder()
{
    return m_desktop.chooseFolder();
}

bool FolderReportingShell::openFolder(const QString& path)
{
    const bool shown = m_desktop.openFolder(path);
    // The report is optional and is made for failed openings too.
    if (m_report)
        m_report(path, shown);
    return shown;
}

void FolderReportingShell::deleteFileSilently(const QString& path)
{
    m_desktop.deleteFileSilently(path);
}
