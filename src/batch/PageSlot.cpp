#include "batch/PageSlot.h"

#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "platform/engine/GuardedPage.h"
#include "platform/engine/WebEnginePane.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

PageSlot::PageSlot(const BatchOptions& options, BatchProgress& progress, QSize viewSize, PageScripts scripts)
{
    m_host.resize(viewSize);
    // Nobody could answer a page's alert, confirmation or prompt, and its box would stall the run: each is
    // answered at once, and the log says so.
    m_pane =
        new WebEnginePane(&m_host, nullptr, PageDialogs{[&progress](const QString& line) { progress.phase(line); }});
    m_pane->widget()->setGeometry(0, 0, viewSize.width(), viewSize.height());
    // Shown, on the offscreen platform, so that the page renders and scrolls as in the window.
    m_host.show();
    // The run downloads every picture itself; the engine need not fetch and decode them first.
    m_pane->setLoadsPictures(options.loadPictures);
    if (!options.headers.isEmpty())
        m_pane->setRequestHeaders(options.headers, options.headersEverywhere);
    if (scripts == PageScripts::Off)
        m_pane->view()->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    else if (!options.loadPictures)
        m_settling.emplace(*m_pane);
    m_pictures = std::make_unique<PagePictures>(*m_pane, options.reading(), progress);
    // A long page's pictures begin downloading as its parser adds them.
    if (scripts != PageScripts::Off)
        m_pane->setReportsWhileLoading(options.reading());
    if (options.rules.frames)
        m_pane->setReadsFrames(true);
    QObject::connect(m_pane->view()->page(), &QWebEnginePage::loadingChanged, m_pane,
                     [this](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                             m_failure = info.errorString();
                     });
}

PageSlot::~PageSlot()
{
    // The reading and the settling ask the pane; they go first. Then the pane, while the members its signals write
    // (m_failure) are still there: a page that goes may report its load as failed on the way.
    m_pictures.reset();
    m_settling.reset();
    delete m_pane;
    m_pane = nullptr;
}

void PageSlot::releasePage()
{
    // Only a page out of sight may be discarded.
    m_host.hide();
    m_pane->view()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void PageSlot::startLoad(const QString& address)
{
    if (m_host.isHidden())
        m_host.show();
    if (!m_address.isEmpty() && m_address == address)
        return;
    m_failure.clear();
    m_pictures->watchLoad();
    m_started.start();
    m_pane->navigate(address);
    m_address = address;
}

PageSlot::Outcome PageSlot::waitForLoad(int timeoutMs)
{
    const qint64 left = qMax<qint64>(0, timeoutMs - m_started.elapsed());
    Outcome outcome;
    outcome.loaded = m_pane->waitForLoad(int(left));
    m_pictures->stopWatching();
    outcome.seconds = double(m_started.nsecsElapsed()) / 1e9;
    outcome.failure = m_failure;
    m_address.clear();
    return outcome;
}
