#pragma once

#include <QString>

class BatchProgress;
class BrowserPane;
class UrlDownloader;
struct BatchOptions;
struct BatchSummary;

// The work of a batch run once its page is loaded: the window's own extraction and save commands, with headless
// stand-ins for the window, its boxes and the desktop.
class BatchJob final
{
public:
    BatchJob(BrowserPane& pane, UrlDownloader& downloader, QString scratchFilePath, BatchProgress& progress);

    // Extracts the pane's pictures larger than the minimum and saves them into <out>/QxImg<dateText>. Fills the
    // counts, the folder, the two phases' times and the exit code of `summary` as far as the run gets.
    // Throws AppError when a command ends with an error or when the save would replace earlier pictures without
    // --overwrite.
    void run(const BatchOptions& options, const QString& dateText, BatchSummary& summary);

private:
    BrowserPane& m_pane;
    UrlDownloader& m_downloader;
    QString m_scratchFilePath;
    BatchProgress& m_progress;
};
