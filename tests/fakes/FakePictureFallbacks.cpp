/*
 * A request waits in m_asked until release() queues its answer, which counts only if the round is
 * still the same when it runs.
 */
#include "fakes/FakePictureFallbacks.h"

#include <QTimer>

void FakePictureFallbacks::tryFallbacks(const QList<int>& elements)
{
    requests.append(elements);
    m_asked = elements;
    ++m_round;
    if (!held)
        release();
}

void FakePictureFallbacks::cancel()
{
    ++cancels;
    ++m_round;
    m_asked.reset();
}

void FakePictureFallbacks::release()
{
    QTimer::singleShot(0, this, [this, round = m_round] {
        // A cancel or a newer request changes the round; an earlier release() of the same round
        // leaves m_asked empty.
        if (round != m_round || !m_asked)
            return;
        QHash<int, QString> shown;
        for (const int element : std::as_const(*m_asked)) {
            QStringList& runs = handlers[element];
            shown.insert(element, runs.isEmpty() ? QString() : runs.takeFirst());
        }
        m_asked.reset();
        Q_EMIT tried(shown);
    });
}
