#include "preview/PreviewFile.h"

#include "common/AppError.h"
#include "common/FileDescriptor.h"
#include "common/SystemErrorText.h"
#include "common/WriteAll.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Which file the program wrote under a name, so that closing removes that file and nothing that took its place.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

QHash<QString, FileIdentity>& writtenFiles()
{
    static QHash<QString, FileIdentity> files;
    return files;
}

QString absolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

[[noreturn]] void cannotCreate(const QString& path, const QString& reason)
{
    const QString fullPath = QDir::toNativeSeparators(absolutePath(path));
    throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, reason));
}

} // namespace

QString PreviewFilePath()
{
    return QDir::currentPath() + QStringLiteral("/Preview.html");
}

void WritePreviewFile(const QString& path, const QList<QByteArray>& lines)
{
    static constexpr char kLineEnd[] = "\r\n";
    qsizetype total = 0;
    for (const QByteArray& line : lines)
        total += line.size() + 2;
    QByteArray content;
    content.reserve(total);
    for (const QByteArray& line : lines)
        content.append(line).append(kLineEnd);

    // No link is followed and nothing is emptied before it is known to be a regular file; O_NONBLOCK keeps a FIFO of
    // that name from holding the open until some reader comes.
    const QByteArray encoded = QFile::encodeName(path);
    const FileDescriptor file(
        ::open(encoded.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0)
        cannotCreate(path, systemErrorText(errno));
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        cannotCreate(path, systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        cannotCreate(path, QStringLiteral("It is not a regular file."));
    if (::ftruncate(file.get(), 0) != 0)
        cannotCreate(path, systemErrorText(errno));
    writtenFiles().insert(absolutePath(path), FileIdentity{status.st_dev, status.st_ino});

    // The page reaches the file in a single write where the system allows it, and a short write is seen here.
    if (writeAll(file.get(), content.constData(), content.size()) != 0)
        throw AppError(QStringLiteral("Stream write error"));
}

void RemovePreviewFile(Shell& shell)
{
    const QString path = PreviewFilePath();
    const auto written = writtenFiles().constFind(absolutePath(path));
    if (written == writtenFiles().constEnd())
        return;
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !(FileIdentity{status.st_dev, status.st_ino} == *written))
        return;
    shell.deleteFileSilently(path);
    writtenFiles().remove(absolutePath(path));
}
