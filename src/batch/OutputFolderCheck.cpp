/*
 * Turns the state of the file system into a refusal text, where an empty string means the save may
 * go ahead. One check climbs to an existing folder and tests access there, the other looks for
 * numbered pictures.
 */
#include "batch/OutputFolderCheck.h"

#include "save/NumberedPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString OutputFolderProblem(const QString& folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // With only /a existing, /a/b/c climbs to /a/b and then /a. The root is its own parent, which
    // ends the climb.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QFileInfo info(existing);
    const QString where = QDir::toNativeSeparators(folder);
    if (!info.isDir()) {
        return QStringLiteral("cannot save into %1: %2 is not a folder").arg(where, QDir::toNativeSeparators(existing));
    }
    // Making an entry in a folder takes search permission as well as write permission.
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("cannot save into %1: the folder %2 is not writable")
            .arg(where, QDir::toNativeSeparators(existing));
    }
    return {};
}

QString EarlierPicturesRefusal(const QString& pictureFolder)
{
    return QStringLiteral("the picture folder %1 already holds numbered pictures; pass --continue to number on after "
                          "them, or --overwrite to replace them")
        .arg(QDir::toNativeSeparators(pictureFolder));
}

QString EarlierPicturesProblem(const QString& pictureFolder)
{
    return NumberedPictures(pictureFolder).isEmpty() ? QString() : EarlierPicturesRefusal(pictureFolder);
}
