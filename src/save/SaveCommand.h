#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MessageBoxes;
class Shell;
class UrlDownloader;

// The picture folder below the chosen folder, joined as plain text: "C:\Photos" gives "C:\Photos/QxImg<date>".
QString PictureFolderPath(const QString& chosenFolder, const QString& dateText);

// What one save did with its rows. Every row lands in exactly one of the three counts.
struct SaveOutcome
{
    int saved = 0;
    int failed = 0;  // the download or the final rename failed
    int skipped = 0; // downloaded, but no picture (a page, text) or of a kind neither content nor address told
    QString folder;  // the picture folder

    friend bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

// The completion notice; it names the counts whenever a row was not saved, so a partial save never reads as success.
QString CompletionMessage(const SaveOutcome& outcome);

// Saves every listed picture into a dated folder below a folder the user chooses, then opens that folder.
class SaveCommand final
{
public:
    SaveCommand(UrlDownloader& downloader, Shell& shell, MessageBoxes& messages);

    // Picture n (the 1-based row position) goes to "<folder>/<n><ext>"; rows are downloaded strictly one after
    // another in the given order. `progress(done, total)` runs with (0, N) before the first row and after each row.
    // Returns nullopt when the command ended early (empty list, chooser or overwrite question cancelled).
    // Once the user agreed to replace an earlier save, each number ends with one file and the earlier save's
    // pictures past the last row are gone.
    // Throws AppError when the picture folder cannot be made or another save is writing into it; nothing is
    // downloaded then.
    std::optional<SaveOutcome> run(const QStringList& addresses, const QString& dateText,
                                   const std::function<void(int done, int total)>& progress = {});

private:
    enum class RowResult
    {
        Saved,
        Failed,
        Skipped,
    };

    bool confirmOverwrite(const QString& folder, int count);
    RowResult saveRow(const QString& address, const QString& folder, int number);

    UrlDownloader& m_downloader;
    Shell& m_shell;
    MessageBoxes& m_messages;
};
