#include "support/PendingEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {

// Notes the arrival of the marker event posted to it.
class MarkerReceiver final : public QObject
{
public:
    bool arrived = false;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        arrived = true;
        return true;
    }
};

} // namespace

bool RunPendingEvents(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        MarkerReceiver posted;
        // Posted events of the same priority come in the order they were posted, and of a higher one first: at the
        // lowest priority the marker comes after every event posted before it.
        QCoreApplication::postEvent(&posted, new QEvent(QEvent::User), std::numeric_limits<int>::min());
        // Timers with the same expiry fire in the order they were started.
        bool timed = false;
        QTimer::singleShot(0, &posted, [&timed] { timed = true; });
        if (!QTest::qWaitFor([&] { return posted.arrived && timed; }, 10000))
            return false;
    }
    return true;
}
