#pragma once

#include "platform/Shell.h"

// The desktop of a run without a window: the folder is chosen on the command line, no folder window opens, and
// files are removed directly.
class HeadlessShell final : public Shell
{
public:
    explicit HeadlessShell(QString chosenFolder);

    std::optional<QString> chooseFolder() override;
    void openFolder(const QString& path, QObject* context, std::function<void(bool shown)> shown) override;
    void deleteFileSilently(const QString& path) override;

private:
    QString m_chosenFolder;
};
