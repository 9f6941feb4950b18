#pragma once

#include "extract/PictureRules.h"
#include "platform/PictureElement.h"
#include "save/PictureFacts.h"
#include "store/PictureStore.h"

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
    QString via;                 // "lazy", "link", "page"; empty for the address the element shows
    QString page;                // of a photo page's main picture: that page's address
    int thumbnail = 0;           // of a link: the position of the picture it wraps; 0 for none
    QString fallbackOf;          // the element's address that failed, when its error handler showed this one
    bool rulesAdmit = false;     // not above the minimum, but the type and pixel rules would keep it

    bool measured() const { return bytes >= 0; }
    // An element without an address (an <img> without src) holds no picture to download.
    bool hasAddress() const { return !address.trimmed().isEmpty(); }
    // "saved", "dropped" (not kept: `dropped` says why), "failed" or "skipped" (`reason()` says why). A picture
    // without an address is skipped.
    QString status() const;
    QString reason() const;
    QJsonObject toJson() const;
};

// The pictures earlier runs saved (batch mode's --archive): they are left out as "archived".
class SavedPictures
{
public:
    virtual ~SavedPictures() = default;
    virtual bool holdsAddress(const QString& address) const = 0;
    virtual bool holdsBytes(const QString& sha256) const = 0;
};

// What the manifest is asked to learn beyond what the rules need.
struct ManifestNeeds
{
    bool describeAll = false; // every picture's type, pixels and SHA-256 (batch mode's --json)
    bool hash = false;        // the file names use the hash
    bool pixels = false;      // the file names use the dimensions
    // Pictures whose address or bytes it holds are dropped as "archived"; the addresses are not even downloaded.
    const SavedPictures* savedBefore = nullptr;
};

// The extraction's selection: applies the pixel, type and duplicate rules to the pictures above the minimum, in
// document order, and writes down what it learnt of every picture (batch mode's manifest). Reads headers and hashes
// only as far as the rules and the manifest need them, on a thread of its own as each picture comes in, so that the
// work is done by the time the last download ends.
class PictureManifest final
{
public:
    // `threshold`: the byte minimum; only larger pictures are read for the rules.
    PictureManifest(const PictureRules& rules, qint64 threshold, ManifestNeeds needs = {});
    ~PictureManifest();
    Q_DISABLE_COPY_MOVE(PictureManifest)

    // A picture came in (PictureStore's observer): its facts are read meanwhile.
    void arrived(const QString& address, const StoredPicture& picture);
    // `position` counts the pictures of the run from 0 and `element` is the picture as the page's reading found it;
    // `picture` is null when its address was never measured. `aboveMinimum`: the picture is larger than the
    // minimum. Returns whether it goes on the list; the answer counts only for a picture above the minimum.
    bool keep(int position, const PictureElement& element, const StoredPicture* picture, bool aboveMinimum);
    // False for an address the manifest will not keep whatever its picture: it is not downloaded, and keep() is
    // asked with a null picture.
    bool wantsMeasuring(const QString& address) const;

    // Every picture of the page in document order, once extraction is done.
    const QList<ManifestPicture>& pictures() const { return m_pictures; }
    // The picture at list row `row` (from 0).
    ManifestPicture& row(int row) { return m_pictures[m_rows.at(row)]; }
    int rowCount() const { return int(m_rows.size()); }
    // Before the pictures are kept: room for this many.
    void reserve(int pictures) { m_pictures.reserve(pictures); }
    // Each picture's object as compact JSON text, in document order: a tenth of the memory of a QJsonArray, which
    // counts for a page of tens of thousands of pictures.
    QList<QByteArray> toJson() const;
    // Seconds the extraction spent on the rules and the manifest, waiting for facts included.
    double seconds() const { return m_seconds; }

private:
    struct Reading
    {
        bool pixels = false;
        bool hash = false;
        std::shared_future<PictureFacts> facts;
    };

    bool readsContent() const;
    bool wantsPixels(bool aboveMinimum) const;
    bool wantsHash(bool aboveMinimum) const;
    PictureFacts factsOf(const QString& address, const StoredPicture& picture, bool aboveMinimum);
    bool passes(ManifestPicture& entry);
    // The content rule (type, pixels) that leaves the picture out, or empty; marks a picture of unknown size.
    QString contentRefusal(ManifestPicture& entry) const;

    PictureRules m_rules;
    qint64 m_threshold = 0;
    ManifestNeeds m_needs;
    QList<ManifestPicture> m_pictures;
    QList<int> m_rows;                  // the kept pictures' indexes in m_pictures
    QHash<QString, int> m_firstByHash;  // SHA-256 → position of the first kept picture
    QHash<QString, Reading> m_readings; // by address: an address met twice is read once
    double m_seconds = 0;
    QThreadPool m_readers; // last: it goes first, waiting for the readings under way
};
