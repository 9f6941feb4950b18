#include "batch/PageAddressSource.h"

#include "batch/BatchOptions.h"
#include "common/SystemErrorText.h"

#include <QSocketNotifier>

#include <cerrno>
#include <utility>
#include <unistd.h>

namespace {

constexpr qsizetype kReadBytes = 64 * 1024;

} // namespace

PageAddressSource::PageAddressSource(const QStringList& addresses) : m_addresses(addresses), m_ended(true) {}

PageAddressSource::PageAddressSource(int fd, QObject* parent) : QObject(parent), m_fd(fd)
{
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PageAddressSource::readAvailable);
}

PageAddressSource* PageAddressSource::streamed(int fd, QObject* parent)
{
    return new PageAddressSource(fd, parent);
}

PageAddressSource::~PageAddressSource() = default;

std::optional<QString> PageAddressSource::take()
{
    if (m_addresses.isEmpty())
        return std::nullopt;
    ++m_taken;
    return m_addresses.takeFirst();
}

std::optional<QString> PageAddressSource::peek() const
{
    if (m_addresses.isEmpty())
        return std::nullopt;
    return m_addresses.first();
}

void PageAddressSource::readAvailable()
{
    // One read per notice: the descriptor has something (or its end) now, so the read does not wait, and the
    // descriptor stays as the caller left it (no O_NONBLOCK on a terminal or a pipe that others share).
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    ssize_t got = -1;
    do {
        got = ::read(m_fd, buffer.data(), size_t(buffer.size()));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        m_error = systemErrorText(errno);
        end();
        return;
    }
    if (got == 0) {
        end();
        return;
    }
    m_partial.append(buffer.constData(), got);
    const qsizetype lastBreak = m_partial.lastIndexOf('\n');
    if (lastBreak < 0)
        return;
    addLines(QString::fromUtf8(m_partial.left(lastBreak)));
    m_partial.remove(0, lastBreak + 1);
}

void PageAddressSource::addLines(const QString& text)
{
    const QStringList lines = PageAddressesFromText(text);
    if (lines.isEmpty())
        return;
    m_addresses += lines;
    Q_EMIT changed();
}

void PageAddressSource::end()
{
    m_notifier->setEnabled(false);
    // A last line without its line break counts too.
    if (!m_partial.isEmpty())
        m_addresses += PageAddressesFromText(QString::fromUtf8(std::exchange(m_partial, {})));
    m_ended = true;
    Q_EMIT changed();
}
