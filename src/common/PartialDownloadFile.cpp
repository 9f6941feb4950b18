/*
 * Collects a download in a hidden temporary file beside its target and renames it over the target
 * on commit(), so the target is never seen half written. The constructor opens the file, write()
 * fills it, and the destructor deletes it unless commit() succeeded. An error recorded in m_error
 * on the way bars the commit.
 */
#include "common/PartialDownloadFile.h"

#include "common/EndedProcessLeftovers.h"
#include "common/SystemErrorText.h"
#include "common/WriteAll.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// Keeps ".<name>.<pid>-<n>-<attempt>.part" below the usual 255-byte limit for file names even for Chinese names.
constexpr qsizetype MaxNameInTemporaryFile = 60;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Gives names like ".photo.jpg.4711-1-0.part". The process number's place must agree with the
// pattern in removeLeftoverPartialFiles(). Staying in the target's folder keeps the later rename
// within one directory, and the shared counter keeps apart files that one process writes at once.
QString temporaryFileName(const QFileInfo& target, unsigned attempt)
{
    QString name = target.fileName();
    if (name.size() > MaxNameInTemporaryFile) {
        name.truncate(MaxNameInTemporaryFile);
        // The cut may fall inside a surrogate pair; its lone first half is dropped.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    static std::atomic<unsigned> counter = 0;
    return target.absolutePath() + QStringLiteral("/.") + name +
           QStringLiteral(".%1-%2-%3.part").arg(::getpid()).arg(++counter).arg(attempt);
}

} // namespace

PartialDownloadFile::PartialDownloadFile(const QString& target) : m_target(target)
{
    if (target.isEmpty()) {
        m_error = QStringLiteral("no file to download into");
        return;
    }
    const QFileInfo info(target);
    m_target = info.absoluteFilePath();
    // O_EXCL refuses a name that exists already, a link planted there included; the new file gets the mode any new
    // file of the user gets.
    for (unsigned attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        m_temporaryPath = temporaryFileName(info, attempt);
        m_fd = ::open(QFile::encodeName(m_temporaryPath).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already in use is worth another attempt; other errors would repeat.
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd >= 0)
        return;
    // Saved before the folder is examined, as those calls may change errno.
    const int error = errno;
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        m_error = QStringLiteral("the folder %1 does not exist").arg(nativePath(folder));
    else if (isNoSpace(error))
        m_error = noSpaceError();
    else
        m_error = QStringLiteral("cannot write into the folder %1: %2").arg(nativePath(folder), systemErrorText(error));
    // Nothing was created, so the destructor must have nothing to delete and commit() must refuse.
    m_temporaryPath.clear();
}

PartialDownloadFile::~PartialDownloadFile()
{
    close();
    if (!m_committed && !m_temporaryPath.isEmpty())
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
}

bool PartialDownloadFile::restrictToOwner()
{
    if (m_fd < 0)
        return false;
    if (::fchmod(m_fd, S_IRUSR | S_IWUSR) == 0)
        return true;
    fail(QStringLiteral("cannot restrict %1"), errno);
    return false;
}

bool PartialDownloadFile::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        return false;
    if (const int error = writeAll(m_fd, data, size)) {
        fail(QStringLiteral("cannot write %1"), error);
        return false;
    }
    return true;
}

bool PartialDownloadFile::commit()
{
    // After a failed write the file may be incomplete, and it must not replace the target.
    if (m_temporaryPath.isEmpty() || m_committed || !m_error.isEmpty())
        return false;
    // Closing comes first because it can still report a write error, while the old target is
    // untouched.
    if (!close())
        return false;
    const QByteArray from = QFile::encodeName(m_temporaryPath);
    const QByteArray to = QFile::encodeName(m_target);
    // If this fails, m_committed stays false and the destructor removes the temporary file.
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        if (QFileInfo(m_target).isDir())
            m_error = QStringLiteral("%1 is a folder, not a file").arg(nativePath(m_target));
        else
            m_error = QStringLiteral("cannot replace %1: %2").arg(nativePath(m_target), systemErrorText(error));
        return false;
    }
    m_committed = true;
    return true;
}

bool PartialDownloadFile::close()
{
    // Already closed counts as success, so the destructor can call this after commit().
    if (m_fd < 0)
        return true;
    const bool closed = ::close(m_fd) == 0;
    const int error = errno;
    // Forgotten even after a failure, since a second close could hit a descriptor opened meanwhile
    // under the same number.
    m_fd = -1;
    if (!closed)
        fail(QStringLiteral("cannot write %1"), error);
    return closed;
}

void PartialDownloadFile::fail(const QString& what, int error)
{
    m_error = isNoSpace(error) ? noSpaceError()
                               : what.arg(nativePath(m_temporaryPath)) + QStringLiteral(": ") + systemErrorText(error);
}

int removeLeftoverPartialFiles(const QString& folder)
{
    // At most nine digits, so the captured process number fits an int.
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.([0-9]{1,9})-[0-9]+-[0-9]+\\.part$"));
    int removed = 0;
    forEachLeftoverOfEndedProcess(folder, temporaryName, S_IFREG, [&removed](int folderFd, const char* name) {
        if (::unlinkat(folderFd, name, 0) == 0)
            ++removed;
    });
    return removed;
}
