#include "platform/desktop/ChosenFolderMemory.h"

#include "platform/desktop/UserSettings.h"

#include <QFileInfo>

namespace {

const QString kKey = QStringLiteral("folderChooser/lastFolder");

} // namespace

QString LastChosenFolder()
{
    QString folder = UserSettings().value(kKey).toString();
    if (folder.isEmpty())
        return {};
    // A folder removed since: the nearest folder above it that is still there.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

void RememberChosenFolder(const QString& folder)
{
    UserSettings().setValue(kKey, folder);
}
