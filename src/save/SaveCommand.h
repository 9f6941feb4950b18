#pragma once

#include "platform/DownloadGroup.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class PictureFolderLock;
class PictureStore;

// The picture folder below the chosen folder, joined as plain text: "C:\Photos" gives "C:\Photos/QxImg<date>".
QString PictureFolderPath(const QString& chosenFolder, const QString& dateText);

// What one save did with its rows. Every row that was dealt with lands in exactly one of the three counts.
struct SaveOutcome
{
    int saved = 0;
    int failed = 0;         // the download or the final rename failed
    int skipped = 0;        // downloaded, but no picture (a page, text) or of a kind neither content nor address told
    QString folder;         // the picture folder
    bool cancelled = false; // the user stopped the save; the rows not counted were not saved

    friend bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

// How the steps before the first picture went, and what the front end is to do about it.
struct SaveStart
{
    enum class Step
    {
        Saving,        // progress() and finished() follow
        NothingToSave, // the list is empty
        AskReplace,    // the folder holds pictures of an earlier save: answer with replaceEarlier()
        FolderNotMade, // `reason` says why, in the system's words
        FolderInUse,   // another save is writing into it
    };
    Step step = Step::Saving;
    QString folder; // the picture folder; empty for NothingToSave
    QString reason;
};

// Saves every listed picture into a dated folder below a chosen folder. A picture whose bytes the picture store
// still keeps is written from them; the others are downloaded, several at a time, while the event loop goes on.
// The command asks nobody anything: the front end chooses the folder, answers the question of start() and reports
// the outcome (and opens the folder, where there is a desktop to show it).
class SaveCommand final : public QObject
{
    Q_OBJECT

public:
    // `store` may be null: then every picture is downloaded.
    SaveCommand(Downloader& downloader, const PictureStore* store = nullptr, QObject* parent = nullptr);
    ~SaveCommand() override;

    // Picture n (the 1-based row position) goes to "<chosenFolder>/QxImg<dateText>/<n><ext>". Runs the steps before
    // the first picture: the picture folder is made and held against other saves, and looked at for an earlier
    // save's pictures. With Saving, progress() follows with (0, N) and after each row, then finished(). With
    // AskReplace the folder stays held until replaceEarlier(). With any other step the command has ended and
    // nothing was saved.
    SaveStart start(const QStringList& addresses, const QString& chosenFolder, const QString& dateText);
    // The answer to AskReplace. Agreed: saving starts as with Saving; each number ends with one file and the earlier
    // save's pictures past the last row are gone. Refused: the command ends, nothing changed, and no signal
    // follows.
    void replaceEarlier(bool agreed);
    // Stops the save at once: the pictures saved so far stay and nothing half-written is left; finished() follows
    // at once with the outcome's `cancelled` set.
    void cancel();
    bool isRunning() const { return m_running; }
    bool isAsking() const { return m_lock != nullptr && !m_running; }
    // Set before start(): the file name of row i without its extension is stems[i] instead of the row's number.
    // The stems must be safe and distinct; an empty list (the default) names by number. `earlierStems` matches the
    // stems of an earlier save's pictures named the same way: once the user agreed to replace them, those this save
    // does not write go, as numbered pictures past the last row do.
    void setFileStems(const QStringList& stems, const QRegularExpression& earlierStems = {})
    {
        m_stems = stems;
        m_earlierStems = earlierStems;
    }
    // Set before start(): the user agreed beforehand that an earlier save's pictures may be replaced (a command
    // line's --overwrite); start() never asks.
    void setReplaceAgreed(bool agreed) { m_replaceAgreed = agreed; }
    // Set before start(): the downloads carry the page's address, user agent and cookies.
    void setDownloadContext(const DownloadContext& context) { m_downloads.setContext(context); }

    const SaveOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void progress(int done, int total);
    // Row `row` (from 0) was saved as `fileName` in the picture folder.
    void pictureSaved(int row, const QString& fileName);
    // Row `row` could not be saved (the download or the writing failed); `reason` says why in plain words.
    void pictureFailed(int row, const QString& reason);
    // Row `row` was downloaded but holds no picture; `reason` says what it is ("not a picture: HTML page").
    void pictureSkipped(int row, const QString& reason);
    void finished();

private:
    static constexpr int KeptCopyTurnMs = 10;

    bool holdsEarlierPictures(const QString& folder) const;
    void begin();
    void end();
    QString landingPath(int number) const;
    QString stemOf(int number) const;
    void copyKept();
    void copyKeptRow(int row);
    void download(int row);
    void downloaded(int row, const DownloadResult& result);
    void land(int row, const QString& landing, const QByteArray& head);
    void saved(int row, const QString& fileName);
    void failed(int row, const QString& reason);
    void skipped(int row, const QString& reason);
    void advance();
    void finish();

    DownloadGroup m_downloads;
    const PictureStore* m_store;

    bool m_running = false;
    int m_total = 0;
    int m_done = 0;
    QStringList m_addresses;
    QStringList m_stems;
    QRegularExpression m_earlierStems;
    QSet<QString> m_sharedStems; // stems that more than one row has, each with its own extension
    bool m_replaceAgreed = false;
    QList<int> m_keptRows;                     // rows written from kept bytes, still to do
    std::unique_ptr<PictureFolderLock> m_lock; // held while the save asks or writes into the folder
    bool m_earlier = false;                    // the folder held an earlier save's pictures
    SaveOutcome m_outcome;
};
