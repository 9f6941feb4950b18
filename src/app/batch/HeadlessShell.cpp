#include "app/batch/HeadlessShell.h"

#include <QFile>

#include <utility>

HeadlessShell::HeadlessShell(QString chosenFolder) : m_chosenFolder(std::move(chosenFolder)) {}

std::optional<QString> HeadlessShell::chooseFolder()
{
    return m_chosenFolder;
}

bool HeadlessShell::openFolder(const QString&)
{
    // The summary names the folder; a script has no use for a folder window.
    return true;
}

void HeadlessShell::deleteFileSilently(const QString& path)
{
    QFile::remove(path);
}
