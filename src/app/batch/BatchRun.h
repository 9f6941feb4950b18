#pragma once

#include "app/batch/BatchOptions.h"

class BatchProgress;
class WebEnginePane;
struct BatchSummary;

// One run without a window: loads the page in the browser engine the window uses, scrolls it when asked,
// extracts and saves its pictures, and prints the summary. Needs a QApplication.
class BatchRun final
{
public:
    explicit BatchRun(BatchOptions options);

    // Returns the exit code: 0 all saved, 1 some pictures failed, 2 the run could not be done.
    int exec();

private:
    void load(WebEnginePane& pane, BatchProgress& progress, BatchSummary& summary);

    BatchOptions m_options;
};
