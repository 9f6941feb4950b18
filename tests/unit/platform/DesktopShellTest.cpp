// The real desktop shell on the offscreen platform: the folder chooser clicked as a user clicks it, the folder
// window through the desktop's opener, and the silent delete.
#include "platform/desktop/DesktopShell.h"
#include "support/Eventually.h"
#include "support/ModalDriver.h"
#include "support/QtPrinters.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The chooser's view of the folder it is in.
QAbstractItemView* folderView(QFileDialog* dialog)
{
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        // The file model, maybe behind a proxy.
        const QAbstractItemModel* model = view->model();
        QModelIndex root = view->rootIndex();
        if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
            root = proxy->mapToSource(root);
            model = proxy->sourceModel();
        }
        const auto* files = qobject_cast<const QFileSystemModel*>(model);
        if (files && view->isVisible() && files->filePath(root) == dialog->directory().absolutePath())
            return view;
    }
    return nullptr;
}

// The names the chooser shows for the folder it is in.
QStringList shownNames(QFileDialog* dialog)
{
    QAbstractItemView* view = folderView(dialog);
    if (!view)
        return {};
    QStringList names;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
    names.sort();
    return names;
}

// Right-clicks the view at `at` and reads the enabled items of the menu that opens; chooses `choice` when given,
// else closes the menu.
QStringList contextMenuItems(QAbstractItemView* view, const QPoint& at, const QString& choice = {})
{
    QStringList items;
    bool opened = false;
    ModalDriver::onNextPopup([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        opened = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible())
                continue;
            items.append(action->text());
            if (action->text() == choice)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rightClick);
    EXPECT_TRUE(opened) << "no context menu";
    return items;
}

QPushButton* dialogButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

class DesktopShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("photos")));
        QFile picture(root.filePath(QStringLiteral("a.jpg")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        owner.resize(800, 600);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        shell.setOwner(&owner);
    }

    // Opens the chooser, brings it to the test's folder and lets `act` answer it; returns what the chooser gave.
    std::optional<QString> choose(const std::function<void(QFileDialog*)>& act)
    {
        bool acted = false;
        ModalDriver::onNextModal([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr) << "the chooser is no file dialog";
            acted = true;
            dialog->setDirectory(root.path());
            ASSERT_EVENTUALLY_EQ(shownNames(dialog), QStringList{"photos"});
            act(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the chooser stayed open";
                dialog->reject();
            }
        });
        const std::optional<QString> chosen = shell.chooseFolder();
        EXPECT_TRUE(acted);
        return chosen;
    }

    QTemporaryDir root;
    QWidget owner;
    DesktopShell shell;
};

TEST_F(DesktopShellTest, TheChooserShowsFoldersOnlyAndGivesTheFolderTheUserChose)
{
    const std::optional<QString> chosen = choose([](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QStringLiteral("photos"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Open), Qt::LeftButton);
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QDir(*chosen), QDir(root.filePath(QStringLiteral("photos"))));
}

TEST_F(DesktopShellTest, EveryWayOfCancellingTheChooserGivesNoFolder)
{
    const std::pair<const char*, std::function<void(QFileDialog*)>> ways[] = {
        {"cancel button",
         [](QFileDialog* dialog) {
             QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
         }},
        {"Esc", [](QFileDialog* dialog) { ModalDriver::pressKey(dialog, Qt::Key_Escape); }},
        {"close button", [](QFileDialog* dialog) { ModalDriver::closeByTitleBar(dialog); }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        EXPECT_EQ(choose(act), std::nullopt);
    }
}

TEST_F(DesktopShellTest, TheChooserHasNoWayToMakeANewFolder)
{
    choose([this](QFileDialog* dialog) {
        const QString newFolderTip = QCoreApplication::translate("QFileDialog", "Create New Folder");
        const QStringList before = entriesOf(root.path());
        // Every button the user can see, tried in the test's folder: none is for making a folder, none makes one.
        for (QToolButton* button : dialog->findChildren<QToolButton*>()) {
            if (!button->isVisible())
                continue;
            EXPECT_NE(button->toolTip(), newFolderTip) << "a visible new-folder button";
            dialog->setDirectory(root.path());
            if (button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(entriesOf(root.path()), before) << "after " << button->toolTip().toStdString();
        }
        // Every item of the context menu of the folder view, on a folder and on the empty space beside it.
        for (const bool onFolder : {true, false}) {
            dialog->setDirectory(root.path());
            QAbstractItemView* view = folderView(dialog);
            ASSERT_NE(view, nullptr);
            const QPoint at = onFolder ? view->visualRect(view->model()->index(0, 0, view->rootIndex())).center()
                                       : QPoint(view->viewport()->width() - 5, view->viewport()->height() - 5);
            const QStringList items = contextMenuItems(view, at);
            EXPECT_FALSE(items.isEmpty());
            for (const QString& item : items) {
                dialog->setDirectory(root.path());
                contextMenuItems(view, at, item);
                EXPECT_EQ(entriesOf(root.path()), before) << "after " << item.toStdString();
            }
        }
        dialog->reject();
    });
}

// The desktop's opener is given the folder and tells by its exit status whether it found a way to show it; one that
// is still running after a while shows it. The answer comes later, from the event loop.
TEST_F(DesktopShellTest, TheFolderIsShownWhenTheOpenerSaysSo)
{
    const QString folder = root.filePath(QStringLiteral("photos"));
    const QString asked = root.filePath(QStringLiteral("asked"));
    // How long an opener may run before it counts as showing the folder: long where its exit status must decide,
    // however slowly a loaded machine starts it, and short where it must not.
    constexpr int Decided = 60000;
    constexpr int StillRunning = 300;
    struct Case
    {
        const char* opener;
        const char* ending; // the end of the opener's script; empty: there is no opener
        int stillRunningMs;
        bool shown;
    };
    const Case cases[] = {
        {"finds a way", "exit 0", Decided, true},
        {"finds no way", "exit 4", Decided, false},
        {"runs the file manager itself", "sleep 5", StillRunning, true},
        {"is not there", "", Decided, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.opener);
        QFile::remove(asked);
        const QString script = root.filePath(QStringLiteral("opener.sh"));
        QFile::remove(script);
        if (*test.ending) {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.toUtf8() + "'\n" + test.ending + "\n");
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        DesktopShell desktop(script, test.stillRunningMs);
        QObject context;
        std::optional<bool> shown;
        desktop.openFolder(folder, &context, [&shown](bool opened) { shown = opened; });
        EXPECT_FALSE(shown.has_value()) << "answered before the call returned";
        ASSERT_EVENTUALLY(shown.has_value());
        EXPECT_EQ(*shown, test.shown);
        if (*test.ending) {
            QFile given(asked);
            ASSERT_TRUE(given.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(given.readAll()), folder);
        }
    }
}

TEST_F(DesktopShellTest, TheSilentDeleteRemovesTheFileAndIgnoresAMissingOne)
{
    const QString file = root.filePath(QStringLiteral("a.jpg"));
    shell.deleteFileSilently(file);
    EXPECT_FALSE(QFile::exists(file));
    shell.deleteFileSilently(file); // gone already: nothing to say
    EXPECT_EQ(entriesOf(root.path()), QStringList{"photos"});
}

} // namespace
