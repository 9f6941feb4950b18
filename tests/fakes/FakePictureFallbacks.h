#pragma once

#include "platform/PictureFallbacks.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The error handlers of a scripted page. Each run of an element's handler shows the next address of its list (an
// empty one, or none left: nothing new). The answer comes from the event loop, as the engine's does, or only once
// the test releases it while `held`.
class FakePictureFallbacks final : public PictureFallbacks
{
    Q_OBJECT

public:
    using PictureFallbacks::PictureFallbacks;

    void tryFallbacks(const QList<int>& elements) override;
    void cancel() override;

    // Answers the request under way on the next turn of the event loop; the handlers run then.
    void release();
    bool isAsked() const { return m_asked.has_value(); }

    // Script
    QHash<int, QStringList> handlers; // element → the address each run of its handler shows, in turn
    bool held = false;

    // Record
    QList<QList<int>> requests; // the elements of each request, in order
    int cancels = 0;

private:
    std::optional<QList<int>> m_asked;
    quint64 m_round = 0; // tells an answer queued before a cancel() from later ones
};
