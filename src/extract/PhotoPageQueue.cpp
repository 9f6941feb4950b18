/*
 * Feeds a list of page addresses to the shared PhotoPages a few at a time and gathers their
 * answers. start() drops repeated addresses and openNext() fills the free places. An answer comes
 * back through read(), which frees a place and opens the next page until the answers number the
 * total.
 */
#include "extract/PhotoPageQueue.h"

#include <QTimer>

PhotoPageQueue::PhotoPageQueue(PhotoPages& pages, QObject* parent) : QObject(parent), m_pages(pages)
{
    connect(&m_pages, &PhotoPages::pageRead, this, &PhotoPageQueue::read);
}

void PhotoPageQueue::start(const QStringList& addresses, const QString& from, const PictureReading& reading)
{
    cancel();
    m_running = true;
    m_waiting.clear();
    m_answers.clear();
    for (const QString& address : addresses) {
        if (!m_waiting.contains(address))
            m_waiting.append(address);
    }
    m_total = int(m_waiting.size());
    m_from = from;
    m_reading = reading;
    m_open = 0;
    if (m_waiting.isEmpty()) {
        // An empty list still ends with finished(), but after start() has returned. The total is
        // tested again because another start() may have come before the timer fires.
        QTimer::singleShot(0, this, [this] {
            if (m_running && m_total == 0) {
                m_running = false;
                Q_EMIT finished();
            }
        });
        return;
    }
    openNext();
}

void PhotoPageQueue::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    m_waiting.clear();
    if (m_open > 0)
        m_pages.cancel();
    m_open = 0;
}

void PhotoPageQueue::openNext()
{
    while (m_running && m_open < PhotoPages::kMostAtOnce && !m_waiting.isEmpty()) {
        ++m_open;
        m_pages.open(m_waiting.takeFirst(), m_from, m_reading);
    }
}

void PhotoPageQueue::read(const PhotoPageAnswer& answer)
{
    if (!m_running || m_answers.contains(answer.page))
        return;
    m_answers.insert(answer.page, answer);
    --m_open;
    Q_EMIT pageRead(answer);
    Q_EMIT progress(int(m_answers.size()), m_total);
    if (int(m_answers.size()) == m_total) {
        m_running = false;
        Q_EMIT finished();
        return;
    }
    openNext();
}
