#pragma once

#include "batch/DownloadArchive.h"
#include "extract/PageImageExtraction.h"
#include "save/PictureFacts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <future>

// One picture of the page as a batch run saw it.
struct ManifestPicture
{
    int position = 0; // on the page, from 1
    QString address;
    QString frame;               // the address of the frame that shows it; empty for the page's own document
    qint64 bytes = -1;           // -1 when it could not be downloaded
    QString failure;             // why it could not be downloaded
    QString type;                // by its content ("jpg", "png" …); empty when not known
    QSize size;                  // pixels, from its header; invalid when not known
    QString sha256;              // hex; empty when not computed
    bool kept = false;           // it went on the list
    QString dropped;             // why not: "size", "type", "width", "height", "duplicate" or "archived"
    int duplicateOf = 0;         // the position of the first picture with the same bytes
    bool sizeUnknown = false;    // kept by a pixel filter that could not tell its dimensions
    int number = 0;              // its row in the list, from 1
    QString file;                // the saved file's name in the picture folder
    QString unsavedReason;       // why a kept picture was not saved
    bool unsavedSkipped = false; // it was not saved because its bytes are no picture
    QString via;                 // "lazy", "link"; empty for the address the element shows
    int thumbnail = 0;           // of a link: the position of the picture it wraps; 0 for none

    bool measured() const { return bytes >= 0; }
    // "saved", "dropped" (not kept: `dropped` says why), "failed" or "skipped" (`reason()` says why).
    QString status() const;
    QString reason() const;
    QJsonObject toJson() const;
};

// What a batch run asks of the pictures beyond the byte minimum.
struct PictureRules
{
    qint64 threshold = 0; // bytes; a picture must be larger to be listed
    int minWidth = 0;     // pixels; 0: no rule
    int minHeight = 0;
    QStringList types;       // content types to keep ("jpg", "png" …); empty: all
    bool unique = false;     // keep only the first of pictures with identical bytes
    bool manifest = false;   // describe every picture (type, pixels, SHA-256)
    bool needHash = false;   // the names use the hash
    bool needPixels = false; // the names use the dimensions
    // Pictures whose address or bytes it records are dropped as "archived"; the recorded addresses are not even
    // downloaded.
    const DownloadArchive* archive = nullptr;
};

// Batch mode's selection: applies the pixel, type and duplicate rules to the pictures above the minimum, in
// document order, and writes down what it learnt of every picture for the manifest. Reads headers and hashes only
// as far as the rules and the manifest need them, on a thread of its own as each picture comes in, so that the
// work is done by the time the last download ends.
class PictureManifest final : public PictureSelection
{
public:
    explicit PictureManifest(PictureRules rules);
    ~PictureManifest() override;
    Q_DISABLE_COPY_MOVE(PictureManifest)

    // A picture came in (PictureStore's observer): its facts are read meanwhile.
    void arrived(const QString& address, const StoredPicture& picture);
    bool keep(int position, const PictureElement& element, const StoredPicture* picture, bool aboveMinimum) override;
    bool wantsMeasuring(const QString& address) const override;

    // Every picture of the page in document order, once extraction is done.
    const QList<ManifestPicture>& pictures() const { return m_pictures; }
    // The picture at list row `row` (from 0).
    ManifestPicture& row(int row) { return m_pictures[m_rows.at(row)]; }
    int rowCount() const { return int(m_rows.size()); }
    QJsonArray toJson() const;
    // Seconds the extraction spent on the rules and the manifest, waiting for facts included.
    double seconds() const { return m_seconds; }

private:
    struct Reading
    {
        bool pixels = false;
        bool hash = false;
        std::shared_future<PictureFacts> facts;
    };

    bool wantsPixels(bool aboveMinimum) const;
    bool wantsHash(bool aboveMinimum) const;
    PictureFacts factsOf(const QString& address, const StoredPicture& picture, bool aboveMinimum);
    bool passes(ManifestPicture& entry);

    PictureRules m_rules;
    QList<ManifestPicture> m_pictures;
    QList<int> m_rows;                  // the kept pictures' indexes in m_pictures
    QHash<QString, int> m_firstByHash;  // SHA-256 → position of the first kept picture
    QHash<QString, Reading> m_readings; // by address: an address met twice is read once
    double m_seconds = 0;
    QThreadPool m_readers; // last: it goes first, waiting for the readings under way
};
