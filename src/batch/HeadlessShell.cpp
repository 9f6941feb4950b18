#include "batch/HeadlessShell.h"

#include <QFile>
#include <QTimer>

#include <utility>

HeadlessShell::HeadlessShell(QString chosenFolder) : m_chosenFolder(std::move(chosenFolder)) {}

std::optional<QString> HeadlessShell::chooseFolder()
{
    return m_chosenFolder;
}

void HeadlessShell::openFolder(const QString&, QObject* context, std::function<void(bool shown)> shown)
{
    // The summary names the folder; a script has no use for a folder window.
    if (context && shown)
        QTimer::singleShot(0, context, [shown = std::move(shown)] { shown(true); });
}

void HeadlessShell::deleteFileSilently(const QString& path)
{
    QFile::remove(path);
}
