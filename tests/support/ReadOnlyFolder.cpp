/*
 * Provides a folder that refuses writes, if possible even to root, through a read-only mount in
 * the mount namespace of a helper process. The constructor tries the mount first and reaches it
 * through the helper's root under /proc; failing that, it takes away the folder's write
 * permission. m_path is set only when a write check confirms one of the two. The mount lives as
 * long as the helper, so m_holder has to keep running while the path is in use.
 */
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Run by unshare in the new namespaces: the folder is mounted over itself read-only, then the process waits for its
// standard input to close, which it does when the test's process ends, however it ends.
const char* const kHoldScript =
    R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && echo ready && exec cat)";

bool CanWriteInto(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_folder(QDir(path).absolutePath())
{
    if (!QDir().mkdir(m_folder)) {
        m_error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return;
    }
    if (holdReadOnlyMount(m_folder)) {
        m_path = QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(m_folder);
        return;
    }
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so the check decides; m_error already holds the reason the
    // mount failed.
    if (CanWriteInto(m_folder))
        m_error += QStringLiteral("; without write permission the folder still takes files (the test runs as root)");
    else
        m_path = m_folder;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_holder.state() != QProcess::NotRunning) {
        // End of input ends the helper's cat, and the mount goes with its namespace.
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10000))
            m_holder.kill();
        m_holder.waitForFinished();
    }
    // Entries cannot be removed from a folder without write permission.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(m_folder).removeRecursively();
}

bool ReadOnlyFolder::holdReadOnlyMount(const QString& folder)
{
    QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    // Mounting needs root's rights, which an ordinary user gets only inside a user namespace of
    // its own.
    if (::geteuid() != 0)
        arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    arguments << QStringLiteral("sh") << QStringLiteral("-c") << QString::fromLatin1(kHoldScript)
              << QStringLiteral("sh") << folder;
    m_holder.start(QStringLiteral("unshare"), arguments);
    if (m_holder.waitForReadyRead(10000) && m_holder.readLine().trimmed() == "ready" &&
        !CanWriteInto(QStringLiteral("/proc/%1/root%2").arg(m_holder.processId()).arg(folder)))
        return true;
    m_error = QStringLiteral("no read-only mount in a namespace of its own (unshare: %1)")
                  .arg(QString::fromLocal8Bit(m_holder.readAllStandardError()).trimmed());
    m_holder.kill();
    m_holder.waitForFinished();
    return false;
}
