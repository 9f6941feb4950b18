#include "platform/desktop/DesktopShell.h"

#include "platform/desktop/ChosenFolderMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <utility>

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

// The chooser's columns in Chinese, as the rest of its texts: Qt's file icon provider looks up its type names
// ("Folder") under a name that Qt's Chinese catalogue does not have, where the file dialog's own entries hold
// them, and the file model writes dates in the system's locale, which need not be Chinese.
class ChineseFileColumns final : public QIdentityProxyModel
{
public:
    explicit ChineseFileColumns(QObject* parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        switch (index.column()) {
        case kTypeColumn: {
            const QString type = QIdentityProxyModel::data(index, role).toString();
            return QCoreApplication::translate("QFileDialog", type.toUtf8().constData());
        }
        case kDateColumn:
            return m_chinese.toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
    const QLocale m_chinese{QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China};
};

} // namespace

DesktopShell::DesktopShell(QString opener, int stillRunningMs)
    : m_opener(std::move(opener)), m_stillRunningMs(stillRunningMs)
{
}

std::optional<QString> DesktopShell::chooseFolder()
{
    QFileDialog dialog(m_owner);
    // Without a title of its own the window manager would name the program file.
    dialog.setWindowTitle(QStringLiteral("选择保存图片的文件夹"));
    dialog.setFileMode(QFileDialog::Directory);
    // Only existing folders can be chosen. A read-only dialog turns off making (and renaming or deleting) folders,
    // its button and its context-menu item alike; the button, then idle, is also taken out of sight.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    HideNewFolderButton(dialog);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    // The detail view's date column as wide as its dates.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        details->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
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

void DesktopShell::openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown)
{
    // The opener's exit status tells whether it found a way to show the folder: xdg-open without a file manager
    // tries the web browsers it knows and exits with a non-zero status when none takes the folder. The program
    // goes on meanwhile. The process has no parent: an opener that is still showing the folder when the program
    // ends is left running, and with it the folder window.
    auto* opener = new QProcess;
    opener->setProgram(m_opener);
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Told once, from the event loop.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, context = QPointer<QObject>(context), shown = std::move(shown)](bool opened) {
        if (*answered)
            return;
        *answered = true;
        if (context && shown)
            QTimer::singleShot(0, context, [shown, opened] { shown(opened); });
    };
    QObject::connect(opener, &QProcess::finished, opener, [opener, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        answer(false); // no opener on this desktop
        opener->deleteLater();
    });
    QTimer::singleShot(m_stillRunningMs, opener, [answer] { answer(true); });
    opener->start();
}

void DesktopShell::deleteFileSilently(const QString& path)
{
    QFile::remove(path);
}
