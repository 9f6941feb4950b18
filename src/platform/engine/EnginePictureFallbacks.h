#pragma once

#include "platform/PictureFallbacks.h"

#include <QPointer>
#include <QTimer>

#include <optional>

class QWebEnginePage;

// The error handlers of the pictures of the page a browser pane holds, run by a script of the program's world.
class EnginePictureFallbacks final : public PictureFallbacks
{
    Q_OBJECT

public:
    // A page that goes shows nothing new.
    explicit EnginePictureFallbacks(QWebEnginePage* page, QObject* parent = nullptr);

    void tryFallbacks(const QList<int>& elements) override;
    void cancel() override;

    // A page that has not answered by then (a handler or another script keeps it busy) shows nothing new.
    static constexpr int kAnswerMs = 10000;

private:
    // Empty `shown`: the page did not answer in time.
    void answer(const QStringList& shown);

    QPointer<QWebEnginePage> m_page;
    QTimer m_timeout;
    quint64 m_request = 0;                // tells a late answer from the one awaited
    std::optional<QList<int>> m_elements; // of the request under way
};
