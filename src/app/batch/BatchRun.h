#pragma once

#include "app/batch/BatchOptions.h"

#include <QStringList>
#include <QUrl>

class BatchProgress;
class PagePictures;
class WebEnginePane;
struct BatchSummary;

// The folder of one page of a --from run below --out: its host (and port) and path, made safe as one file name.
QString PageFolderName(const QUrl& page);

// One run without a window: loads the page in the browser engine the window uses, scrolls it when asked,
// extracts and saves its pictures, and prints the summary; with --from the same for each listed page in turn, in
// one engine. Needs a QApplication.
class BatchRun final
{
public:
    explicit BatchRun(BatchOptions options);

    // Returns the exit code: 0 all saved, 1 some pictures failed, 2 the run could not be done; with --from the
    // worst of the pages'.
    int exec();

private:
    // The addresses of the run; throws AppError when the --from file cannot be read or lists none.
    QStringList pageAddresses() const;
    void load(WebEnginePane& pane, PagePictures& pictures, const QString& address, BatchProgress& progress,
              BatchSummary& summary);

    BatchOptions m_options;
};
