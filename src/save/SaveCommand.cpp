#include "save/SaveCommand.h"

#include "common/PartialDownloadFile.h"
#include "save/FileCopy.h"
#include "save/NumberedPictures.h"
#include "save/PictureFolderLock.h"
#include "save/PictureType.h"
#include "store/PictureStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QByteArray readHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(DownloadResult::markupHeadSize);
    return head.left(DownloadResult::headSizeFor(head));
}

// "no space left on device": the system's words for a failed file operation, as a reason reads.
QString plainReason(const std::error_code& error)
{
    QString text = QString::fromLocal8Bit(error.message());
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Why the folder could not be made, in the system's words; empty when it stands.
QString makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(toFsPath(folder), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

} // namespace

QString PictureFolderPath(const QString& chosenFolder, const QString& dateText)
{
    return chosenFolder + QStringLiteral("/QxImg") + dateText;
}

SaveCommand::SaveCommand(Downloader& downloader, const PictureStore* store, QObject* parent)
    : QObject(parent), m_downloads(downloader), m_store(store)
{
}

SaveCommand::~SaveCommand() = default;

SaveStart SaveCommand::start(const QStringList& addresses, const QString& chosenFolder, const QString& dateText)
{
    if (addresses.isEmpty())
        return SaveStart{SaveStart::Step::NothingToSave, {}, {}};
    SaveOutcome outcome;
    outcome.folder = PictureFolderPath(chosenFolder, dateText);
    if (const QString reason = makeFolder(outcome.folder); !reason.isEmpty())
        return SaveStart{SaveStart::Step::FolderNotMade, outcome.folder, reason};
    // Held until the last picture is in place; a second save into this folder meanwhile is refused.
    auto lock = std::make_unique<PictureFolderLock>(outcome.folder);
    if (lock->busy())
        return SaveStart{SaveStart::Step::FolderInUse, outcome.folder, {}};
    if (!lock->failure().isEmpty())
        return SaveStart{SaveStart::Step::FolderNotMade, outcome.folder, lock->failure()};

    m_lock = std::move(lock);
    m_outcome = outcome;
    m_addresses = addresses;
    m_total = static_cast<int>(addresses.size());
    // A second save on the same day lands in the same folder under the same names; the user decides once whether
    // the earlier pictures may go.
    m_earlier = holdsEarlierPictures(outcome.folder);
    if (m_earlier && !m_replaceAgreed)
        return SaveStart{SaveStart::Step::AskReplace, outcome.folder, {}};
    begin();
    return SaveStart{SaveStart::Step::Saving, outcome.folder, {}};
}

void SaveCommand::replaceEarlier(bool agreed)
{
    if (!isAsking())
        return;
    if (agreed)
        begin();
    else
        m_lock.reset();
}

void SaveCommand::begin()
{
    const QString& folder = m_outcome.folder;
    if (m_stems.isEmpty()) {
        RemoveNumberedPicturesAbove(folder, m_total);
    } else if (m_earlier || m_replaceAgreed) {
        // Pictures named by another template, and the user's own files, stay.
        RemoveEarlierNamedPictures(folder, m_earlierStems, QSet<QString>(m_stems.cbegin(), m_stems.cend()));
    }
    removeLeftoverPartialFiles(folder);
    m_sharedStems.clear();
    QSet<QString> seen;
    for (const QString& stem : std::as_const(m_stems)) {
        if (seen.contains(stem))
            m_sharedStems.insert(stem);
        seen.insert(stem);
    }

    m_done = 0;
    m_keptRows.clear();
    m_running = true;
    Q_EMIT progress(0, m_total);

    for (int row = 0; row < m_total; ++row) {
        const StoredPicture* kept = m_store ? m_store->find(m_addresses.at(row)) : nullptr;
        if (kept && kept->kept() && QFileInfo::exists(kept->path))
            m_keptRows.append(row);
        else
            download(row);
    }
    if (!m_keptRows.isEmpty())
        QTimer::singleShot(0, this, &SaveCommand::copyKept);
}

void SaveCommand::cancel()
{
    if (!m_running)
        return;
    m_downloads.cancel();
    m_keptRows.clear();
    m_outcome.cancelled = true;
    end();
}

void SaveCommand::end()
{
    m_running = false;
    m_lock.reset();
    Q_EMIT finished();
}

bool SaveCommand::holdsEarlierPictures(const QString& folder) const
{
    if (m_stems.isEmpty())
        return !NumberedPictures(folder).isEmpty();
    for (const QString& stem : m_stems) {
        for (const QString& extension : SavedPictureExtensions()) {
            if (QFileInfo::exists(folder + QLatin1Char('/') + stem + extension))
                return true;
        }
    }
    return false;
}

QString SaveCommand::landingPath(int number) const
{
    // A hidden name first: the picture's type is only known once its bytes are here, and an earlier picture under
    // the final name survives a failed download. Named as a download's temporary file, with the process number, so
    // that the next save removes it when this process was killed before it could.
    return m_outcome.folder + QStringLiteral("/.%1.%2-0-0.part").arg(number).arg(::getpid());
}

QString SaveCommand::stemOf(int number) const
{
    return number <= m_stems.size() ? m_stems.at(number - 1) : QString::number(number);
}

void SaveCommand::copyKept()
{
    // Copies on the local disk take a few milliseconds a turn of the event loop: the window paints and a cancel gets
    // through between turns, and a turn is not spent on each of many small copies (on a display each turn may cost
    // a composition of the whole window).
    QElapsedTimer turn;
    turn.start();
    while (m_running && !m_keptRows.isEmpty() && turn.elapsed() < KeptCopyTurnMs)
        copyKeptRow(m_keptRows.takeFirst());
    if (m_running && !m_keptRows.isEmpty())
        QTimer::singleShot(0, this, &SaveCommand::copyKept);
}

void SaveCommand::copyKeptRow(int row)
{
    const StoredPicture* kept = m_store->find(m_addresses.at(row));
    const QString landing = landingPath(row + 1);
    QFile::remove(landing);
    std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (kept && kept->kept())
        error = CopyFileContents(kept->path, landing);
    if (error) {
        QFile::remove(landing);
        failed(row, plainReason(error));
    } else {
        land(row, landing, kept->head);
    }
}

void SaveCommand::download(int row)
{
    const Download* download = m_downloads.start(m_addresses.at(row), landingPath(row + 1));
    connect(download, &Download::finished, this,
            [this, row](const DownloadResult& result) { downloaded(row, result); });
}

void SaveCommand::downloaded(int row, const DownloadResult& result)
{
    const QString landing = landingPath(row + 1);
    if (!result) {
        // A downloader leaves nothing there; a careless one must not leave half a picture behind either.
        QFile::remove(landing);
        failed(row, result.error);
        return;
    }
    land(row, landing, result.head.isEmpty() ? readHead(landing) : result.head);
}

void SaveCommand::land(int row, const QString& landing, const QByteArray& head)
{
    // Only the content tells the type: an address, its query or its fragment never does.
    const QString extension = ExtensionForContent(head);
    if (extension.isEmpty()) {
        QFile::remove(landing);
        skipped(row, QStringLiteral("not a picture: ") + NoPictureKind(head));
        return;
    }
    // rename() replaces the earlier picture in one step, so the final name never holds half a file.
    std::error_code error;
    const QString stem = stemOf(row + 1);
    const QString fileName = stem + extension;
    std::filesystem::rename(toFsPath(landing), toFsPath(m_outcome.folder + QLatin1Char('/') + fileName), error);
    if (error) {
        QFile::remove(landing);
        failed(row, plainReason(error));
        return;
    }
    // A name of this save stands once; two rows may share a stem only with different extensions.
    if (!m_sharedStems.contains(stem))
        RemoveOtherFilesOfStem(m_outcome.folder, stem, extension);
    saved(row, fileName);
}

void SaveCommand::saved(int row, const QString& fileName)
{
    ++m_outcome.saved;
    Q_EMIT pictureSaved(row, fileName);
    advance();
}

void SaveCommand::failed(int row, const QString& reason)
{
    ++m_outcome.failed;
    Q_EMIT pictureFailed(row, reason);
    advance();
}

void SaveCommand::skipped(int row, const QString& reason)
{
    ++m_outcome.skipped;
    Q_EMIT pictureSkipped(row, reason);
    advance();
}

void SaveCommand::advance()
{
    Q_EMIT progress(++m_done, m_total);
    // Whoever hears finished() may wait for the user; not from inside the downloader's report.
    if (m_done == m_total)
        QTimer::singleShot(0, this, &SaveCommand::finish);
}

void SaveCommand::finish()
{
    if (!m_running)
        return;
    end();
}
