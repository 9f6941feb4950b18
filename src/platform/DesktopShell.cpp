#include "platform/DesktopShell.h"

#include "platform/ChosenFolderMemory.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

std::optional<QString> DesktopShell::chooseFolder()
{
    QFileDialog dialog(m_owner);
    dialog.setWindowTitle(QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // It opens where the user chose last time; the first time, in the current directory.
    if (const QString last = LastChosenFolder(); !last.isEmpty())
        dialog.setDirectory(last);
    // Only existing folders can be chosen: no button for making a new one.
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();

    // Centred on the monitor that shows the main window.
    QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    QTimer::singleShot(0, &dialog, [&dialog, screen] {
        if (!screen)
            return;
        const QRect monitor = screen->geometry();
        const QSize size = dialog.frameGeometry().size();
        dialog.move(monitor.left() + (monitor.width() - size.width()) / 2,
                    monitor.top() + (monitor.height() - size.height()) / 2);
    });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    RememberChosenFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}

void DesktopShell::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::deleteFileSilently(const QString& path)
{
    QFile::remove(path);
}
