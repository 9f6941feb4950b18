// Writes the manual page and the bash completion of webpix at build time:
//   webpix_manual_writer VERSION DATE MANUAL_PAGE BASH_COMPLETION
#include "manual/BashCompletion.h"
#include "manual/ManualPage.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // QFile buffers what it is given, so a full disk may show only at the flush; without it the
    // function could report success for an incomplete file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush())
        return true;
    std::fprintf(stderr, "webpix_manual_writer: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // argc counts the program's own name, so this asks for exactly four arguments.
    if (argc != 5) {
        std::fprintf(stderr, "Usage: webpix_manual_writer VERSION DATE MANUAL_PAGE BASH_COMPLETION\n");
        return 2;
    }
    const QString version = QString::fromLocal8Bit(argv[1]);
    const QString date = QString::fromLocal8Bit(argv[2]);
    // A failed manual page leaves the completion unwritten; a page already written stays when the
    // completion fails.
    const bool written = writeFile(QString::fromLocal8Bit(argv[3]), ManualPage(version, date)) &&
                         writeFile(QString::fromLocal8Bit(argv[4]), BashCompletion());
    return written ? 0 : 1;
}
