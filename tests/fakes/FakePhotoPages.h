#pragma once

#include "platform/PhotoPages.h"

#include <QList>
#include <QString>
#include <QTimer>

// Photo pages that answer when the test says, in any order, each answer from the event loop as the engine's come;
// it counts the pages open at once, as the real panes would hold them.
class FakePhotoPages final : public PhotoPages
{
    Q_OBJECT

public:
    using PhotoPages::PhotoPages;

    void open(const QString& address, const QString& from, const PictureReading& reading) override;
    void cancel() override { openPages.clear(); }

    // Answers the open page `address` with `picture` (empty: it shows none) on the next turn of the event loop.
    void answer(const QString& address, const QString& picture);

    QStringList openPages; // opened and not answered yet
    QStringList opened;    // every page opened, in order
    int mostOpenAtOnce = 0;
    QString lastFrom;
    PictureReading lastReading;
};
