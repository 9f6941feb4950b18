#pragma once

#include "platform/PictureElement.h"

#include <QObject>
#include <QString>

// What the page behind a link showed as its main picture.
struct PhotoPageAnswer
{
    QString page;    // the link's target, as opened
    QString picture; // the address of its main picture; empty when it has none or could not be read
    QString failure; // why there is no picture
};

// Opens the pages a gallery's links lead to (photo pages: the full picture among the site's logo, ads and avatars)
// and reads the main picture of each: the <img> with the largest laid-out area. The pages load in panes of their
// own, without their pictures, each once and under the load time limit.
class PhotoPages : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens `address`, the target of a link of the page at `from`, and reads it as `reading` asks (lazy addresses,
    // largest candidates): pageRead() follows once for it, never from within this call. A page of another site than
    // `from` is not opened and answers with a failure. Callers keep at most kMostAtOnce pages open at a time.
    virtual void open(const QString& address, const QString& from, const PictureReading& reading) = 0;
    // Gives up every page under way; no pageRead() follows for them.
    virtual void cancel() = 0;

    static constexpr int kMostAtOnce = 2;

Q_SIGNALS:
    void pageRead(const PhotoPageAnswer& answer);
};
