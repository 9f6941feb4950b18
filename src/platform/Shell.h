#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// The desktop around the program: choosing a folder, showing one, deleting a file.
class Shell
{
public:
    virtual ~Shell() = default;

    // Directories only, no new-folder button; nullopt when the user cancels.
    virtual std::optional<QString> chooseFolder() = 0;
    // Shows the folder in the desktop's file manager. Whether a folder window opened is known only later: `shown`
    // hears it from the event loop, never before this returns, and not at all once `context` is gone. It may be
    // empty.
    virtual void openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown) = 0;
    // No confirmation, no error shown.
    virtual void deleteFileSilently(const QString& path) = 0;
};
