#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Shell;

// "Preview.html" in the current directory: every preview writes it whole, and closing the window removes it.
QString PreviewFilePath();

// Creates or empties the file and writes every line followed by CR LF, in one write, without a byte-order mark.
// Throws AppError "Cannot create file ..." when the file cannot be opened, "Stream write error" when the write
// falls short; the file is closed when the function returns either way.
void WritePreviewFile(const QString& path, const QList<QByteArray>& lines);

// Deletes the preview file through the shell, silently, when a file (not a directory) of that name exists;
// otherwise does nothing.
void RemovePreviewFile(Shell& shell);
