#pragma once

#include "platform/DownloadTypes.h"
#include "platform/PhotoPages.h"

#include <QList>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QWebEngineProfile;

// Photo pages in the browser engine: each page loads in a pane of its own that nobody sees (the window has one
// browse pane, and a batch run's panes hold its pages), shares the profile of the program's panes (the login, the
// User-Agent), loads no pictures and answers every dialog at once.
class EnginePhotoPages final : public PhotoPages
{
    Q_OBJECT

public:
    struct Setup
    {
        QWebEngineProfile* profile = nullptr; // null: the engine's default profile
        QSize viewSize{1366, 850};
        int loadTimeoutMs = 60000;
        QList<RequestHeader> headers; // sent with every request of the pages
        // Told of each dialog answered at once; may be null.
        std::function<void(const QString& line)> reportDialog;
    };

    explicit EnginePhotoPages(Setup setup, QObject* parent = nullptr);
    ~EnginePhotoPages() override;

    void open(const QString& address, const QString& from, const PictureReading& reading) override;
    void cancel() override;

private:
    class Slot; // one page at a time

    void answer(Slot* slot, const PhotoPageAnswer& answer);
    void answerLater(const PhotoPageAnswer& answer);

    Setup m_setup;
    std::vector<std::unique_ptr<Slot>> m_slots;
    quint64 m_round = 0; // tells the answers queued before a cancel() from later ones
};
