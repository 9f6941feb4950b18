#pragma once

#include "batch/PagePictures.h"
#include "batch/PageSettling.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BatchProgress;
class WebEnginePane;
struct BatchOptions;

// Whether the page's own scripts run.
enum class PageScripts
{
    Run,
    // Off: the document is what its HTML holds, as the server sent it (the program's own reading still works). For a
    // page whose scripts, or a frame's, keep the engine too busy to answer.
    Off,
};

// One page in the browser engine: a pane in an offscreen window of its own, the reading of its pictures and the
// load under way. A run over many pages keeps two, so that the next page loads while this one's pictures download.
class PageSlot final
{
public:
    PageSlot(const BatchOptions& options, BatchProgress& progress, QSize viewSize,
             PageScripts scripts = PageScripts::Run);
    ~PageSlot();
    Q_DISABLE_COPY_MOVE(PageSlot)

    WebEnginePane& pane() { return *m_pane; }
    PagePictures& pictures() { return *m_pictures; }
    // Null when the engine loads the pictures: the load waits for them, and the page's scripts run meanwhile.
    PageSettling* settling() { return m_settling ? &*m_settling : nullptr; }

    // Starts loading `address`, unless that is the load under way.
    void startLoad(const QString& address);

    struct Outcome
    {
        bool loaded = false;
        double seconds = 0; // since the load started
        QString failure;    // the engine's reason, when it gave up the page
    };
    // Waits until the load under way ends, at most until `timeoutMs` after it started.
    Outcome waitForLoad(int timeoutMs);
    // Frees what the engine holds of the loaded page, its renderer with it; the next startLoad() brings the pane
    // back. The page's address, cookies and download context stay.
    void releasePage();

private:
    QWidget m_host;
    WebEnginePane* m_pane = nullptr; // owned by m_host
    std::optional<PageSettling> m_settling;
    std::unique_ptr<PagePictures> m_pictures;
    QString m_address; // of the load under way; empty when none
    QElapsedTimer m_started;
    QString m_failure;
};
