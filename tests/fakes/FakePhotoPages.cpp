/*
 * Keeps the open pages as a list of addresses: open() adds one, and answer() removes it and emits
 * pageRead on a later turn of the event loop.
 */
#include "fakes/FakePhotoPages.h"

#include <algorithm>

void FakePhotoPages::open(const QString& address, const QString& from, const PictureReading& reading)
{
    openPages.append(address);
    opened.append(address);
    mostOpenAtOnce = std::max(mostOpenAtOnce, int(openPages.size()));
    lastFrom = from;
    lastReading = reading;
}

void FakePhotoPages::answer(const QString& address, const QString& picture)
{
    QTimer::singleShot(0, this, [this, address, picture] {
        // One entry goes per answer, so an address opened twice takes two answers.
        if (!openPages.removeOne(address))
            return; // given up meanwhile
        Q_EMIT pageRead(PhotoPageAnswer{address, picture,
                                        picture.isEmpty() ? QStringLiteral("the page shows no picture") : QString()});
    });
}
