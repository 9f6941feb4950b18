#pragma once

#include "platform/Shell.h"

// The desktop of a run without a window: the folder is chosen on the command line, no folder window opens, and
// files are removed directly.
class HeadlessShell final : public Shell
{
public:
    explicit HeadlessShell(QString chosenFolder);

    std::optional<QString> chooseFolder() override;
    bool openFolder(const QString& path) override;
    void deleteFileSilently(const QString& path) override;

private:
    QString m_chosenFolder;
};
