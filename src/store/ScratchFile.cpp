#include "store/ScratchFile.h"

#include "common/AppError.h"
#include "common/FileLock.h"
#include "common/SystemErrorText.h"
#include "store/LeftoverScratchFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString PrivateFolderTemplate()
{
    // What runs that were killed left goes first; this run's folder names its process, so that a later run knows
    // when it is left over.
    RemoveLeftoverScratchFolders(QDir::tempPath());
    return QDir::tempPath() + QLatin1Char('/') + ScratchFolderPrefix(::getpid()) + QStringLiteral("XXXXXX");
}

} // namespace

ScratchFile::ScratchFile() : m_dir(PrivateFolderTemplate())
{
    if (!m_dir.isValid()) {
        throw AppError(QStringLiteral("Cannot create a folder in \"%1\". %2")
                           .arg(QDir::toNativeSeparators(QDir::tempPath()), m_dir.errorString()));
    }
    // QTemporaryDir already creates the folder for the owner only; saying so again keeps that true even if
    // the platform's default ever changes.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = m_dir.filePath(QStringLiteral("probe.bin"));
    // Held while this run lasts: a run in another PID namespace, where this process's number means nothing, still
    // sees the folder in use.
    m_lockFd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = m_lockFd < 0 ? errno : lockFile(m_lockFd, LOCK_EX | LOCK_NB);
    if (error != 0) {
        if (m_lockFd >= 0)
            ::close(m_lockFd); // no destructor runs after a throw
        throw AppError(QStringLiteral("Cannot lock the folder \"%1\". %2")
                           .arg(QDir::toNativeSeparators(m_dir.path()), systemErrorText(error)));
    }
}

ScratchFile::~ScratchFile()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}
