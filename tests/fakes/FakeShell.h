#pragma once

#include "platform/Shell.h"

#include <QFile>
#include <QStringList>
#include <QTimer>

class FakeShell final : public Shell
{
public:
    std::optional<QString> folderToChoose; // nullopt: the user cancels
    bool folderWindowOpens = true;         // false: the desktop has no file manager
    int chooserCalls = 0;
    QStringList openedFolders;
    QStringList deletedFiles;

    std::optional<QString> chooseFolder() override
    {
        ++chooserCalls;
        return folderToChoose;
    }
    // Like the desktop's opener, the answer comes later from the event loop.
    void openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown) override
    {
        openedFolders.append(path);
        if (context && shown)
            QTimer::singleShot(0, context, [shown = std::move(shown), opens = folderWindowOpens] { shown(opens); });
    }
    // Removes the file as the desktop would, so that a test can see it gone.
    void deleteFileSilently(const QString& path) override
    {
        deletedFiles.append(path);
        QFile::remove(path);
    }
};
