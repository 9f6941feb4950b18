#include "batch/BatchProgress.h"

#include "common/PrintableText.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kBarWidth = 30;

} // namespace

BatchProgress::BatchProgress(bool terminal, Writer write) : m_terminal(terminal), m_write(std::move(write)) {}

BatchProgress BatchProgress::toStandardError()
{
    return BatchProgress(isatty(STDERR_FILENO) != 0, [](const QByteArray& text) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    });
}

void BatchProgress::phase(const QString& text)
{
    endBar();
    // A phase may quote the page (an address, a dialog's text): its control characters are written out.
    m_write(QStringLiteral("webpix: %1\n").arg(PrintableText(text)).toLocal8Bit());
}

void BatchProgress::step(int done, int total, const QString& what)
{
    if (!m_terminal) {
        m_write(QStringLiteral("[%1/%2] %3\n").arg(done).arg(total).arg(what).toLocal8Bit());
        return;
    }
    const QString count = QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(what);
    const int filled = total > 0 ? int(qint64(done) * kBarWidth / total) : kBarWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
    // Blanks at the end wipe what a longer earlier line left behind.
    m_write(QStringLiteral("\r[%1] %2   ").arg(bar, count).toLocal8Bit());
    m_barOpen = true;
    if (done >= total)
        endBar();
}

void BatchProgress::endBar()
{
    if (m_barOpen)
        m_write("\n");
    m_barOpen = false;
}
