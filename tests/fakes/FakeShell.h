#pragma once

#include "platform/Shell.h"

#include <QStringList>

class FakeShell final : public Shell
{
public:
    std::optional<QString> folderToChoose; // nullopt: the user cancels
    int chooserCalls = 0;
    QStringList openedFolders;
    QStringList deletedFiles;

    std::optional<QString> chooseFolder() override
    {
        ++chooserCalls;
        return folderToChoose;
    }
    void openFolder(const QString& path) override { openedFolders.append(path); }
    void deleteFileSilently(const QString& path) override { deletedFiles.append(path); }
};
