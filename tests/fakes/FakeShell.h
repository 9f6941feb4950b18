#pragma once

#include "platform/Shell.h"

#include <QFile>
#include <QStringList>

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
    bool openFolder(const QString& path) override
    {
        openedFolders.append(path);
        return folderWindowOpens;
    }
    // Removes the file as the desktop would, so that a test can see it gone.
    void deleteFileSilently(const QString& path) override
    {
        deletedFiles.append(path);
        QFile::remove(path);
    }
};
