#include "platform/DesktopShell.h"

#include "platform/ChosenFolderMemory.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

void HideNewFolderButton(QFileDialog& dialog)
{
    // Known by its tool tip, in whatever language the dialog speaks.
    const QString tip = QCoreApplication::translate("QFileDialog", "Create New Folder");
    const auto buttons = dialog.findChildren<QToolButton*>();
    for (QToolButton* button : buttons) {
        if (button->objectName() == QLatin1String("newFolderButton") || button->toolTip() == tip)
            button->hide();
    }
}

} // namespace

std::optional<QString> DesktopShell::chooseFolder()
{
    QFileDialog dialog(m_owner);
    dialog.setWindowTitle(QString());
    dialog.setFileMode(QFileDialog::Directory);
    // Only existing folders can be chosen. A read-only dialog turns off making (and renaming or deleting) folders,
    // its button and its context-menu item alike; the button, then idle, is also taken out of sight.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    HideNewFolderButton(dialog);
    // It opens where the user chose last time; the first time, in the current directory.
    if (const QString last = LastChosenFolder(); !last.isEmpty())
        dialog.setDirectory(last);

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

bool DesktopShell::openFolder(const QString& path)
{
    // False when the desktop has no program to show folders with (no file manager, no opener to start one).
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::deleteFileSilently(const QString& path)
{
    QFile::remove(path);
}
