#pragma once

#include <QProcess>
#include <QString>

// An empty folder that nobody may write into, root included. A user's folder without write permission stops every
// user but root, who is the user of many CI machines; so the folder is made read-only by a bind mount in a mount
// namespace of its own (a user namespace too when not root), which a small child process holds for as long as this
// object lives, and the test reaches it through that process's root directory. The test's own mounts never change,
// and the namespace goes with the child even when the test crashes. Where namespaces cannot be made, a folder
// without write permission stands in, which serves every user but root.
class ReadOnlyFolder final
{
public:
    // Makes the folder at `path`, whose parent exists.
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    Q_DISABLE_COPY_MOVE(ReadOnlyFolder)

    bool isValid() const { return !m_path.isEmpty(); }
    // Why there is no read-only folder, for the test's skip message.
    const QString& error() const { return m_error; }
    // The folder as the test writes into it.
    const QString& path() const { return m_path; }

private:
    bool holdReadOnlyMount(const QString& folder);

    QString m_folder;
    QString m_path;
    QString m_error;
    QProcess m_holder;
};
