/*
 * Keeps one folder path in the user's settings between runs; reading it back gives a folder that
 * exists at that moment, or an empty string.
 */
#include "platform/ChosenFolderMemory.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("folderChooser/lastFolder");

QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("webpix"), QStringLiteral("webpix"));
}

} // namespace

QString LastChosenFolder()
{
    QString folder = userSettings().value(kKey).toString();
    if (folder.isEmpty())
        return {};
    // A folder removed since: the nearest folder above it that is still there.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // A root is its own parent: with drive D: gone, D:/a climbs to D:/ and would then loop
        // there forever.
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

void RememberChosenFolder(const QString& folder)
{
    userSettings().setValue(kKey, folder);
}
