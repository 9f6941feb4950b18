#pragma once

#include <QString>

#include <optional>

// The desktop around the program: choosing a folder, showing one, deleting a file.
class Shell
{
public:
    virtual ~Shell() = default;

    // Directories only, no new-folder button; nullopt when the user cancels.
    virtual std::optional<QString> chooseFolder() = 0;
    // Shows the folder in the desktop's file manager; false when it could not be shown.
    virtual bool openFolder(const QString& path) = 0;
    // No confirmation, no error shown.
    virtual void deleteFileSilently(const QString& path) = 0;
};
