// Where the saved pictures are when the desktop could not show their folder.
#include "window/Tfrmimgurl.h"

#include "window/MiddleElidedLabel.h"

#include <QDir>
#include <QStatusBar>

void Tfrmimgurl::reportPictureFolder(const QString& folder, bool shown)
{
    // A desktop without a file manager opens nothing: the status bar keeps the folder's path in sight (and
    // selectable, to be copied) until a later folder window opens or the next command starts. The three panels of the
    // status bar stay as they are; a path too long for the rest of the bar loses its middle, and the tool tip holds the
    // whole notice.
    if (shown) {
        clearFolderNotice();
        return;
    }
    if (!statFolderNotice) {
        statFolderNotice = new MiddleElidedLabel(statusBar());
        statFolderNotice->setObjectName(QStringLiteral("stat1FolderNotice"));
        statFolderNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statFolderNotice->setIndent(2);
        statusBar()->addPermanentWidget(statFolderNotice, 1);
    }
    const QString path = QDir::toNativeSeparators(folder);
    statFolderNotice->setWholeText(QStringLiteral("无法打开图片文件夹，图片保存在：%1").arg(path));
    statFolderNotice->show();
}

void Tfrmimgurl::clearFolderNotice()
{
    // Until a later folder window opens or the next command starts: a notice left standing would name an old folder
    // as if the next save had gone there.
    if (statFolderNotice)
        statFolderNotice->hide();
}
