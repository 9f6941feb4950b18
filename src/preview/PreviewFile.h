#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Shell;

// "Preview.html" in the current directory: every preview writes it whole, and closing the window removes it.
QString PreviewFilePath();

// Creates or empties the file and writes every line followed by CR LF, in one write, without a byte-order mark.
// Only a regular file is ever written: a symbolic link, a directory or any other kind of file of that name is left
// alone. Throws AppError "Cannot create file ..." when the file cannot be opened or is no regular file, "Stream write
// error" when the write falls short; the file is closed when the function returns either way.
void WritePreviewFile(const QString& path, const QList<QByteArray>& lines);

// Deletes the preview file through the shell, silently, when it is the regular file this program wrote last under
// that name; anything else of that name (a link, a directory, a file someone else put there) is left alone.
void RemovePreviewFile(Shell& shell);
