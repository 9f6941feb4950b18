#include "preview/PreviewFile.h"

#include "common/AppError.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

    // Unbuffered, so that the page reaches the file in a single write and a short write is seen here.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, file.errorString()));
    }
    if (!content.isEmpty() && file.write(content) != content.size())
        throw AppError(QStringLiteral("Stream write error"));
    file.close();
}

void RemovePreviewFile(Shell& shell)
{
    const QString path = PreviewFilePath();
    // A directory of that name is not ours to delete.
    if (QFileInfo(path).isFile())
        shell.deleteFileSilently(path);
}
