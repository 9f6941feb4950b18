#include "save/SaveCommand.h"

#include "common/AppError.h"
#include "common/PartialDownloadFile.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "save/FileCopy.h"
#include "save/NumberedPictures.h"
#include "save/PictureFolderLock.h"
#include "save/PictureType.h"
#include "store/PictureStore.h"

#include <QCoreApplication>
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

void makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(toFsPath(folder), error);
    if (error) {
        throw AppError(
            QStringLiteral("无法创建图片文件夹 \"%1\"：%2").arg(folder, QString::fromLocal8Bit(error.message())));
    }
}

} // namespace

QString PictureFolderPath(const QString& chosenFolder, const QString& dateText)
{
    return chosenFolder + QStringLiteral("/QxImg") + dateText;
}

QString CompletionMessage(const SaveOutcome& outcome)
{
    const auto done = QStringLiteral("图片下载完成！");
    if (outcome.failed == 0 && outcome.skipped == 0)
        return done;
    return done + QStringLiteral("\n已保存 %1 张，失败 %2 张，跳过 %3 张。")
                      .arg(outcome.saved)
                      .arg(outcome.failed)
                      .arg(outcome.skipped);
}

SaveCommand::SaveCommand(Downloader& downloader, Shell& shell, MessageBoxes& messages, const PictureStore* store,
                         QObject* parent)
    : QObject(parent), m_downloads(downloader), m_shell(shell), m_messages(messages), m_store(store)
{
}

SaveCommand::~SaveCommand() = default;

bool SaveCommand::start(const QStringList& addresses, const QString& dateText)
{
    if (addresses.isEmpty()) {
        m_messages.show(MessageRequest::notice(QStringLiteral("图片列表为空，没有可保存的图片！")));
        return false;
    }
    const auto chosen = m_shell.chooseFolder();
    if (!chosen)
        return false;

    SaveOutcome outcome;
    outcome.folder = PictureFolderPath(*chosen, dateText);
    const auto total = static_cast<int>(addresses.size());
    makeFolder(outcome.folder);
    // Held until the last picture is in place; a second save into this folder meanwhile is refused.
    auto lock = std::make_unique<PictureFolderLock>(outcome.folder);
    // A second save on the same day lands in the same folder under the same names; the user decides once whether
    // the earlier pictures may go.
    const bool earlier = holdsEarlierPictures(outcome.folder);
    if (earlier && !m_replaceAgreed &&
        !m_messages.show(MessageRequest::question(QStringLiteral("图片文件夹中已有同名图片，是否覆盖？"))))
        return false;
    if (m_stems.isEmpty()) {
        RemoveNumberedPicturesAbove(outcome.folder, total);
    } else if (earlier || m_replaceAgreed) {
        // Pictures named by another template, and the user's own files, stay.
        RemoveEarlierNamedPictures(outcome.folder, m_earlierStems, QSet<QString>(m_stems.cbegin(), m_stems.cend()));
    }
    removeLeftoverPartialFiles(outcome.folder);
    m_sharedStems.clear();
    QSet<QString> seen;
    for (const QString& stem : std::as_const(m_stems)) {
        if (seen.contains(stem))
            m_sharedStems.insert(stem);
        seen.insert(stem);
    }

    m_lock = std::move(lock);
    m_outcome = outcome;
    m_addresses = addresses;
    m_total = total;
    m_done = 0;
    m_keptRows.clear();
    m_running = true;
    Q_EMIT progress(0, total);

    for (int row = 0; row < total; ++row) {
        const StoredPicture* kept = m_store ? m_store->find(addresses.at(row)) : nullptr;
        if (kept && kept->kept() && QFileInfo::exists(kept->path))
            m_keptRows.append(row);
        else
            download(row);
    }
    if (!m_keptRows.isEmpty())
        QTimer::singleShot(0, this, &SaveCommand::copyKept);
    return true;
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
    // The notice waits for the user; it is not shown from inside the downloader's report.
    if (m_done == m_total)
        QTimer::singleShot(0, this, &SaveCommand::finish);
}

void SaveCommand::finish()
{
    if (!m_running)
        return;
    // Every picture is in: nothing is left to cancel while the notice waits for the user.
    m_running = false;
    m_lock.reset();
    m_messages.show(MessageRequest::notice(CompletionMessage(m_outcome)));
    m_shell.openFolder(m_outcome.folder, this, {});
    Q_EMIT finished();
}
