#pragma once

#include "app/StopSignals.h"
#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "batch/BatchReport.h"

#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class BatchJob;
class PageAddressSource;
class PageSlot;
class WebEnginePane;
struct BatchSummary;

// One run without a window: loads the page in the browser engine the window uses, scrolls it when asked,
// extracts and saves its pictures, and prints the summary; with --from the same for each listed page in turn, in
// one engine. Needs a QApplication.
class BatchRun final
{
public:
    explicit BatchRun(BatchOptions options);
    ~BatchRun();
    Q_DISABLE_COPY_MOVE(BatchRun)

    // Returns the exit code: 0 all saved, 1 some pictures failed, 2 the run could not be done; with --from the
    // worst of the pages'.
    int exec();

private:
    class Workbench;

    // The addresses of the run; throws AppError when the --from file cannot be read or lists none.
    std::unique_ptr<PageAddressSource> pageAddresses();
    // The next page's address, once it has come; nullopt after the last or when a stop came.
    std::optional<QString> nextAddress(PageAddressSource& pages);
    // What the pages share (the browser engine, the downloader), made for the first page that gets as far as loading.
    Workbench& workbench();
    // One page from its address to its summary; the page's own failures end up in the summary, never thrown.
    // `nextAddress`, when given, starts loading while this page's pictures download.
    BatchSummary runPage(const QString& address, const QString& outputFolder, int index, const QString& nextAddress);
    // How a page's load ended: finished, or cut off by the load bound with the page still answering, or with the
    // page (a script of it or of one of its frames) too busy to answer.
    enum class LoadEnd
    {
        Loaded,
        Cut,
        Busy,
    };
    // Throws AppError when there is no page to read.
    LoadEnd load(PageSlot& slot, const QString& address, BatchSummary& summary);
    // The page once more with its scripts off, for a page too busy to answer: what its HTML holds.
    PageSlot& loadWithoutScripts(const QString& address, BatchSummary& summary);
    void scroll(WebEnginePane& pane, BatchSummary& summary);
    // Records why the page or the run could not be done, unless a stop signal ended it.
    void fail(BatchSummary& summary, const QString& error);
    bool stopped() const { return stopSignal() != 0; }
    // The stop signal, also when it came during a wait outside the event loop, which has not delivered it yet.
    int stopSignal() const { return m_stopSignals.received() != 0 ? m_stopSignals.received() : StopSignals::pending(); }

    BatchOptions m_options;
    BatchProgress m_progress;
    BatchReport m_report;
    StopSignals m_stopSignals;
    QString m_dateText;
    std::unique_ptr<Workbench> m_workbench;
    BatchJob* m_running = nullptr; // the job of the page under way, for a stop signal to cancel
};
