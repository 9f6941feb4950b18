#include "save/SaveCommand.h"

#include "common/AppError.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/UrlDownloader.h"
#include "save/NumberedPictures.h"
#include "save/PictureFolderLock.h"
#include "save/PictureType.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Enough for every signature PictureType knows, including an SVG root behind a long comment or doctype.
constexpr qint64 kHeadSize = DownloadResult::headSize;

std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QByteArray readHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kHeadSize);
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

// The download's landing file. Whatever is still there when the row is done (a skipped picture, bytes a failed
// download left behind, a leftover of an interrupted run) is no picture and goes.
class PartialFile final
{
public:
    explicit PartialFile(QString path) : m_path(std::move(path)) {}
    ~PartialFile()
    {
        if (!m_handedOver)
            QFile::remove(m_path);
    }
    Q_DISABLE_COPY_MOVE(PartialFile)

    const QString& path() const { return m_path; }
    // It became the picture: nothing is left to remove.
    void handOver() { m_handedOver = true; }

private:
    QString m_path;
    bool m_handedOver = false;
};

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

SaveCommand::SaveCommand(UrlDownloader& downloader, Shell& shell, MessageBoxes& messages)
    : m_downloader(downloader), m_shell(shell), m_messages(messages)
{
}

std::optional<SaveOutcome> SaveCommand::run(const QStringList& addresses, const QString& dateText,
                                            const std::function<void(int done, int total)>& progress)
{
    if (addresses.isEmpty()) {
        m_messages.show(MessageRequest::notice(QStringLiteral("图片列表为空，没有可保存的图片！")));
        return std::nullopt;
    }
    const auto chosen = m_shell.chooseFolder();
    if (!chosen)
        return std::nullopt;

    SaveOutcome outcome;
    outcome.folder = PictureFolderPath(*chosen, dateText);
    const auto total = static_cast<int>(addresses.size());
    makeFolder(outcome.folder);
    // Held until the last picture is in place; a second save into this folder meanwhile is refused.
    const PictureFolderLock lock(outcome.folder);
    if (!confirmOverwrite(outcome.folder, total))
        return std::nullopt;
    RemoveNumberedPicturesAbove(outcome.folder, total);

    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        switch (saveRow(addresses.at(i), outcome.folder, i + 1)) {
        case RowResult::Saved:
            ++outcome.saved;
            break;
        case RowResult::Failed:
            ++outcome.failed;
            break;
        case RowResult::Skipped:
            ++outcome.skipped;
            break;
        }
        if (progress)
            progress(i + 1, total);
    }

    m_messages.show(MessageRequest::notice(CompletionMessage(outcome)));
    m_shell.openFolder(outcome.folder);
    return outcome;
}

bool SaveCommand::confirmOverwrite(const QString& folder, int count)
{
    // A second save on the same day lands in the same folder under the same numbers; the user decides once whether
    // the earlier pictures may go.
    Q_UNUSED(count)
    if (NumberedPictures(folder).isEmpty())
        return true;
    const auto question = QStringLiteral("图片文件夹中已有同名图片，是否覆盖？");
    return m_messages.show(MessageRequest::question(question));
}

SaveCommand::RowResult SaveCommand::saveRow(const QString& address, const QString& folder, int number)
{
    // The picture arrives under a hidden name first: its type is only known once the bytes are here, and an
    // earlier picture under the final name survives a failed download.
    const auto numberText = QString::number(number);
    PartialFile partial(folder + QStringLiteral("/.") + numberText + QStringLiteral(".download"));

    const DownloadResult download = m_downloader.downloadUrlToFile(address, partial.path());
    if (!download)
        return RowResult::Failed;
    const QByteArray head = download.head.isEmpty() ? readHead(partial.path()) : download.head;
    if (IsSurelyNotAPicture(head))
        return RowResult::Skipped;
    auto extension = ExtensionForContent(head);
    if (extension.isEmpty())
        extension = ExtensionForAddress(address);
    if (extension.isEmpty())
        return RowResult::Skipped;

    // rename() replaces the earlier picture in one step, so the final name never holds half a file.
    std::error_code error;
    std::filesystem::rename(toFsPath(partial.path()), toFsPath(folder + QLatin1Char('/') + numberText + extension),
                            error);
    if (error)
        return RowResult::Failed;
    partial.handOver();
    RemoveOtherFilesOfNumber(folder, number, extension);
    return RowResult::Saved;
}
