/*
 * Replaces Qt's message handler with one that formats each message, cleans it line by line and
 * writes it to standard error.
 */
#include "app/PrintableMessages.h"

#include "common/PrintableText.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

void writePrintable(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Splitting first keeps the message's own line breaks out of PrintableText; they are put back
    // by the join.
    QStringList lines = qFormatLogMessage(type, context, message).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = PrintableText(line);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void InstallPrintableMessages()
{
    qInstallMessageHandler(writePrintable);
}
