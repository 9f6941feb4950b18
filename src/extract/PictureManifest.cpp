/*
 * Keeps one entry for every picture handed to keep(), deciding there whether it becomes a row and
 * recording why not. arrived() can start reading a picture's header and hash on a reader thread
 * while other downloads go on; keep() later takes those facts through factsOf(), which waits for a
 * reading under way or reads the file itself. The order of the keep() calls matters: it numbers
 * the rows and settles which of several identical pictures counts as the first. toJson() then
 * lists the entries in that order.
 */
#include "extract/PictureManifest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The first `size` bytes of the file, which are the head its download kept.
QByteArray fileHead(const QString& path, qsizetype size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

} // namespace

QString ManifestPicture::status() const
{
    // Tested before measured(), since a picture left out because an earlier run saved it was not
    // downloaded and would otherwise be reported as failed.
    if (!kept && !dropped.isEmpty())
        return QStringLiteral("dropped");
    if (!measured())
        return hasAddress() ? QStringLiteral("failed") : QStringLiteral("skipped");
    if (!kept)
        return QStringLiteral("dropped");
    if (!file.isEmpty())
        return QStringLiteral("saved");
    return unsavedSkipped || unsavedReason.isEmpty() ? QStringLiteral("skipped") : QStringLiteral("failed");
}

QString ManifestPicture::reason() const
{
    if (!measured())
        return failure;
    // A dropped picture gives no reason here: `dropped` already names the rule.
    if (!kept || !file.isEmpty())
        return {};
    return unsavedReason.isEmpty() ? QStringLiteral("the run ended before it was saved") : unsavedReason;
}

QJsonObject ManifestPicture::toJson() const
{
    // The byte count goes in as a double, which is exact for whole numbers up to 2^53; an
    // unmeasured picture gets null instead.
    QJsonObject object{
        {QStringLiteral("position"), position},
        {QStringLiteral("address"), address},
        {QStringLiteral("bytes"), measured() ? QJsonValue(double(bytes)) : QJsonValue()},
        {QStringLiteral("kept"), kept},
        {QStringLiteral("status"), status()},
    };
    if (!via.isEmpty())
        object.insert(QStringLiteral("via"), via);
    if (!page.isEmpty())
        object.insert(QStringLiteral("page"), page);
    if (thumbnail > 0)
        object.insert(QStringLiteral("thumbnail"), thumbnail);
    if (!fallbackOf.isEmpty())
        object.insert(QStringLiteral("fallbackOf"), fallbackOf);
    if (!frame.isEmpty())
        object.insert(QStringLiteral("frame"), frame);
    if (!reason().isEmpty())
        object.insert(QStringLiteral("reason"), reason());
    if (!measured()) {
        // Not downloaded at all: an earlier run saved it.
        if (!dropped.isEmpty())
            object.insert(QStringLiteral("dropped"), dropped);
        return object;
    }
    // These four keys are written for every measured picture, with null for what was not learnt,
    // such as the hash when nothing asked for it.
    object.insert(QStringLiteral("type"), type.isEmpty() ? QJsonValue() : QJsonValue(type));
    object.insert(QStringLiteral("width"), size.isValid() ? QJsonValue(size.width()) : QJsonValue());
    object.insert(QStringLiteral("height"), size.isValid() ? QJsonValue(size.height()) : QJsonValue());
    object.insert(QStringLiteral("sha256"), sha256.isEmpty() ? QJsonValue() : QJsonValue(sha256));
    if (!dropped.isEmpty())
        object.insert(QStringLiteral("dropped"), dropped);
    if (duplicateOf > 0)
        object.insert(QStringLiteral("duplicateOf"), duplicateOf);
    if (sizeUnknown)
        object.insert(QStringLiteral("sizeUnknown"), true);
    if (number > 0)
        object.insert(QStringLiteral("number"), number);
    if (!file.isEmpty())
        object.insert(QStringLiteral("file"), file);
    return object;
}

PictureManifest::PictureManifest(const PictureRules& rules, qint64 threshold, ManifestNeeds needs)
    : m_rules(rules), m_threshold(threshold), m_needs(needs)
{
    // One reader beside the downloads, which need the other processors.
    m_readers.setMaxThreadCount(1);
}

PictureManifest::~PictureManifest()
{
    // Readings nobody will ask for; the one under way is waited for.
    m_readers.clear();
}

bool PictureManifest::readsContent() const
{
    return m_rules.choosesByContent() || m_needs.describeAll || m_needs.hash || m_needs.pixels || m_needs.savedBefore;
}

bool PictureManifest::wantsPixels(bool aboveMinimum) const
{
    // Below the minimum too when the pixel rules are given: the summary tells how many of those pictures the byte
    // minimum alone left out.
    const bool pixelRules = m_rules.minWidth > 0 || m_rules.minHeight > 0;
    return m_needs.describeAll || pixelRules || (aboveMinimum && m_needs.pixels);
}

bool PictureManifest::wantsHash(bool aboveMinimum) const
{
    // A picture not above the minimum is dropped before its bytes are compared with others, so
    // describeAll alone has it hashed.
    return m_needs.describeAll || (aboveMinimum && (m_rules.unique || m_needs.hash || m_needs.savedBefore));
}

void PictureManifest::arrived(const QString& address, const StoredPicture& picture)
{
    if (!picture.measured() || !picture.kept())
        return;
    // The comparison is strict: with a threshold of 10240, a picture of 10240 bytes is not above
    // it and one of 10241 is.
    const bool above = picture.size > m_threshold;
    Reading reading{wantsPixels(above), wantsHash(above), {}};
    if (!reading.pixels && !reading.hash)
        return;
    // The head is read again from the file when the reading's turn comes, not kept until then: the early downloads
    // of a long page arrive all at once, and every one of their heads would wait in the readers' queue.
    auto task = std::make_shared<std::packaged_task<PictureFacts()>>(
        [path = picture.path, headSize = picture.head.size(), pixels = reading.pixels, hash = reading.hash] {
            // Works from captured copies alone, so the reader thread touches no member of the
            // manifest.
            return ReadPictureFacts(path, fileHead(path, headSize), pixels, hash);
        });
    // Shared, because several elements may have the same address and a plain future gives its
    // value once.
    reading.facts = task->get_future().share();
    // A packaged_task cannot be copied, so the lambda holds it by shared pointer, which also keeps
    // it alive until it has run.
    m_readers.start([task] { (*task)(); });
    m_readings.insert(address, reading);
}

PictureFacts PictureManifest::factsOf(const QString& address, const StoredPicture& picture, bool aboveMinimum)
{
    const bool pixels = wantsPixels(aboveMinimum);
    const bool hash = wantsHash(aboveMinimum);
    const auto reading = m_readings.constFind(address);
    // A reading serves if it covers at least what is wanted now: one with pixels but no hash is
    // passed over when the hash is needed. get() blocks until the reader thread is done.
    if (reading != m_readings.constEnd() && (reading->pixels || !pixels) && (reading->hash || !hash))
        return reading->facts.get();
    if (!pixels && !hash) {
        // Only the type, which costs nothing to learn again: no reading kept for it, one per small picture.
        PictureFacts facts;
        facts.type = PictureTypeOfContent(picture.head);
        return facts;
    }
    // Not read meanwhile: read it now, once.
    std::promise<PictureFacts> promise;
    // Runs on the calling thread. The finished value is wrapped in a future so that it can be
    // stored beside the background readings and found by the next element with this address.
    promise.set_value(ReadPictureFacts(picture.path, picture.head, pixels, hash));
    const Reading now{pixels, hash, promise.get_future().share()};
    m_readings.insert(address, now);
    return now.facts.get();
}

bool PictureManifest::keep(int position, const PictureElement& element, const StoredPicture* picture, bool aboveMinimum)
{
    // The time measured includes any wait in factsOf() for the reader thread.
    QElapsedTimer timer;
    timer.start();
    const QString& address = element.src;
    ManifestPicture entry;
    entry.position = position + 1;
    entry.address = address;
    entry.via = PictureViaName(element.via);
    entry.page = element.page;
    // Turns an index into a position counted from 1: 4 becomes 5, and -1 becomes 0, which toJson()
    // leaves out.
    entry.thumbnail = element.thumbnail + 1;
    entry.frame = element.frame;
    entry.fallbackOf = element.fallbackOf;
    bool kept = false;
    // A null picture has two meanings, told apart by asking wantsMeasuring() again: the address
    // was saved by an earlier run, or the element has none.
    if (picture == nullptr && !wantsMeasuring(address)) {
        entry.dropped = QStringLiteral("archived");
    } else if (picture == nullptr || !picture->measured()) {
        entry.failure = picture ? picture->failure : QStringLiteral("the picture has no address");
    } else {
        entry.bytes = picture->size;
        const PictureFacts facts = factsOf(address, *picture, aboveMinimum);
        entry.type = facts.type;
        entry.size = facts.size;
        entry.sha256 = facts.sha256;
        if (!aboveMinimum) {
            entry.dropped = QStringLiteral("size");
            // Tried on a copy, as contentRefusal() may set sizeUnknown. The entry stays dropped
            // for its size and learns just whether the type and pixel rules would have admitted
            // it. passes() is not called, so a small picture never counts as the first of its
            // duplicates.
            ManifestPicture alone = entry;
            entry.rulesAdmit = contentRefusal(alone).isEmpty();
        } else {
            kept = passes(entry);
        }
    }
    if (kept) {
        entry.kept = true;
        entry.number = int(m_rows.size()) + 1;
        // Stores the index the entry is about to get, so this must come before the append. If the
        // eighth entry is the third one kept, its number is 3 and the index stored is 7.
        m_rows.append(int(m_pictures.size()));
    }
    m_pictures.append(entry);
    // Recording alone is not what the figure is for: the reading of headers and hashes is.
    if (readsContent())
        m_seconds += double(timer.nsecsElapsed()) / 1e9;
    return kept;
}

bool PictureManifest::wantsMeasuring(const QString& address) const
{
    return m_needs.savedBefore == nullptr || !m_needs.savedBefore->holdsAddress(address);
}

// Duplicates are tested last, so that a picture another rule drops is never remembered as the
// first with its bytes; a later copy would otherwise be dropped in favour of one that is not in
// the list.
bool PictureManifest::passes(ManifestPicture& entry)
{
    if (m_needs.savedBefore && m_needs.savedBefore->holdsBytes(entry.sha256)) {
        entry.dropped = QStringLiteral("archived");
        return false;
    }
    entry.dropped = contentRefusal(entry);
    if (!entry.dropped.isEmpty())
        return false;
    // Pictures without a hash are not compared, or they would all pass for copies of one another.
    if (m_rules.unique && !entry.sha256.isEmpty()) {
        const auto first = m_firstByHash.constFind(entry.sha256);
        if (first != m_firstByHash.constEnd()) {
            entry.dropped = QStringLiteral("duplicate");
            // If positions 2 and 5 hold the same bytes, 5 is dropped and points to 2.
            entry.duplicateOf = *first;
            return false;
        }
        m_firstByHash.insert(entry.sha256, entry.position);
    }
    return true;
}

// Returns the name of the first rule that refuses the picture, or an empty string if none does. An
// empty list of types admits every type.
QString PictureManifest::contentRefusal(ManifestPicture& entry) const
{
    if (!m_rules.types.isEmpty() && !m_rules.types.contains(entry.type))
        return QStringLiteral("type");
    if (m_rules.minWidth > 0 || m_rules.minHeight > 0) {
        // A picture whose dimensions could not be read is admitted and marked, not refused. A
        // minimum of 0 refuses nothing: with a width of 200 and a height of 0 asked for, 180×900
        // fails on width and 200×10 passes.
        if (!entry.size.isValid())
            entry.sizeUnknown = true;
        else if (entry.size.width() < m_rules.minWidth)
            return QStringLiteral("width");
        else if (entry.size.height() < m_rules.minHeight)
            return QStringLiteral("height");
    }
    return {};
}

QList<QByteArray> PictureManifest::toJson() const
{
    QList<QByteArray> objects;
    objects.reserve(m_pictures.size());
    // Dropped and failed pictures are listed too, one compact object for each entry.
    for (const ManifestPicture& picture : m_pictures)
        objects.append(QJsonDocument(picture.toJson()).toJson(QJsonDocument::Compact));
    return objects;
}
