// Extraction, preview pages and saving: the handlers hand the work to their subsystems.
#include "window/Tfrmimgurl.h"

#include "common/AppError.h"
#include "extract/PageImageExtraction.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "preview/PreviewFile.h"
#include "preview/PreviewPages.h"
#include "save/SaveCommand.h"
#include "store/PictureStore.h"
#include "window/CommandMessages.h"
#include "window/EscapeKeyFilter.h"
#include "window/ExtractionOptionsDialog.h"
#include "window/Gauge.h"
#include "window/PictureToolTip.h"
#include "window/ProgressCounter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

// Defined here, where PictureStore is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
Tfrmimgurl::~Tfrmimgurl() = default;

void Tfrmimgurl::createCommands()
{
    m_escape = new EscapeKeyFilter([this] { cancelCommand(); }, this);
    m_extraction = new PageImageExtraction(*m_platform.downloader, *m_store, m_platform.locale, this);
    if (m_platform.createPhotoPages)
        m_extraction->setPhotoPages(m_platform.createPhotoPages(this));
    // The first argument is ignored: pb1 counts the signals itself, from the 0 that btn2Click()
    // sets. The maximum goes in before the step, because positions are clamped: with a maximum
    // still at 0 the first step would stay at 0 and the count would lag by one.
    connect(m_extraction, &PageImageExtraction::progress, this, [this](int, int total) {
        pb1->setRangeMaximum(total);
        pb1->stepBy(1);
        g1->setMaximum(pb1->rangeMaximum());
        g1->setValue(pb1->position());
    });
    connect(m_extraction, &PageImageExtraction::finished, this, &Tfrmimgurl::extractionEnded);
    m_save = new SaveCommand(*m_platform.downloader, m_store.get(), this);
    connect(m_save, &SaveCommand::progress, this, [this](int done, int total) {
        g1->setMaximum(total);
        g1->setValue(done);
    });
    connect(m_save, &SaveCommand::finished, this, &Tfrmimgurl::saveEnded);
}

void Tfrmimgurl::btn2Click()
{
    pgc1->setCurrentWidget(ts2);
    ExtractionRequest request;
    request.pictures = m_rules.reading().any() ? wb1->readPictures(m_rules.reading()) : wb1->documentPictures();
    // Picture requests carry the browse page's address, the engine's user agent and the page's cookies.
    request.context = wb1->downloadContext();
    request.localFile = wb1->currentUrl().isLocalFile();
    pb1->setPosition(0);
    // Returning before commandStarted() lets the guard end this handler at once, with nothing left
    // to cancel.
    if (request.pictures.isEmpty()) {
        pnl10->setText(QStringLiteral("当前页面中没有图片，图片列表没有改变。"));
        return;
    }
    // Read before the first download, so a typing slip does not cost a whole round of downloads.
    request.minimum = SizeMinimum::fromText(edtdaxiao->text());
    m_extraction->setRules(m_rules);
    // A picture that fails has its element's error handler run in the browse page, for the picture it puts in place.
    m_extraction->setPictureFallbacks(wb1->pictureFallbacks());
    // Only a start that succeeded may call commandStarted(): the window then stays busy after this
    // handler returns, until extractionEnded() reaches commandEnded().
    if (m_extraction->start(std::move(request), *m_images)) {
        commandStarted([this] { m_extraction->cancel(); }, QStringLiteral("正在解析图片… 按 Esc 键停止"));
        return;
    }
    // Nothing was started. A pattern that failed from the start is reported as an error, which the
    // guard shows; otherwise the hint below says that the options left no picture.
    for (const PatternFailure& failure : m_extraction->outcome().result.patternFailures) {
        if (failure.fromTheStart)
            throw AppError(PatternGivenUpError(failure));
    }
    pnl10->setText(QStringLiteral("提取选项排除了当前页面中的全部图片，图片列表没有改变。"));
}

void Tfrmimgurl::extractionEnded()
{
    const ExtractionOutcome& outcome = m_extraction->outcome();
    const bool cancelled = outcome.status == ExtractionOutcome::Status::Cancelled;
    // A copy, since a gallery page that cannot be shown puts its own message here.
    QString error = outcome.error;
    if (outcome.status == ExtractionOutcome::Status::Done) {
        for (const ManifestPicture& picture : m_extraction->manifest()->pictures()) {
            if (!picture.kept)
                continue;
            // A picture extracted again without an origin loses the one an earlier extraction
            // stored, so its tooltip does not show an outdated one.
            if (const QString origin = PictureOrigin(picture); !origin.isEmpty())
                m_origins.insert(picture.address, origin);
            else
                m_origins.remove(picture.address);
        }
        const QString countText = QString::number(outcome.result.kept);
        showCount(countText);
        QString count = ExtractionCountMessage(m_extraction->minimum().text, countText, outcome.result.failed);
        for (const PatternFailure& failure : outcome.result.patternFailures)
            count += QLatin1Char('\n') + PatternFailureNotice(failure);
        m_platform.messages->show(
            MessageRequest{count, QStringLiteral("提示信息"), MessageButtons::OkCancel, MessageIcon::None});
        // After the count message: the kept pictures' gallery, each captioned with its fresh size.
        try {
            // This slot is reached by a signal, not through guarded(), so an AppError is caught
            // here and handed to commandEnded(), which shows it and frees the window.
            showPage(wb2, GalleryExtractionPage(m_images->rows(), edt3->text(), [this](const QString& address) {
                         return m_extraction->sizeText(address);
                     }));
        } catch (const AppError& failure) {
            error = failure.message();
        }
    }
    // Reached for each status, and last: it ends the busy state and may at once close the window
    // or run a deferred handler.
    commandEnded(error, cancelled ? QStringLiteral("已取消：图片解析已停止，图片列表没有改变。") : QString());
}

void Tfrmimgurl::showPage(BrowserPane* pane, const QList<QByteArray>& lines)
{
    // The file is written before the pane is sent to it, so the pane loads the new lines.
    const QString previewFile = PreviewFilePath();
    WritePreviewFile(previewFile, lines);
    pane->navigate(previewFile);
}

void Tfrmimgurl::btn10Click()
{
    // The tab changes only once the page is written; an error leaves the user on the current tab.
    showPage(wb2, GalleryPreviewPage(m_images->rows(), edt3->text()));
    pgc1->setCurrentWidget(ts2);
}

void Tfrmimgurl::btn9Click()
{
    showPage(wb2, FullSizePage(m_images->rows()));
    pgc1->setCurrentWidget(ts2);
}

// Bound through guarded() rather than userInput(): a page that finishes loading during a command
// is styled after it instead of being dropped.
void Tfrmimgurl::wb3DocumentComplete()
{
    wb3->styleSingleImageBody();
}

QStringList Tfrmimgurl::imageAddresses() const
{
    QStringList addresses;
    addresses.reserve(m_images->count());
    for (const ImageEntry& row : m_images->rows())
        addresses.append(row.address);
    return addresses;
}

void Tfrmimgurl::btn5Click()
{
    const QStringList addresses = imageAddresses();
    if (addresses.isEmpty()) {
        m_platform.messages->show(MessageRequest::notice(EmptyListNotice()));
        return;
    }
    const std::optional<QString> chosen = m_platform.shell->chooseFolder();
    if (!chosen)
        return;
    // Handed over before start(), so that the downloads can use the browse page's context from the
    // first one.
    m_save->setDownloadContext(wb1->downloadContext());
    const SaveStart start = m_save->start(addresses, *chosen, statDateText->text());
    switch (start.step) {
    case SaveStart::Step::AskReplace:
        // start() leaves this question open; the user's answer goes back to the command, which
        // carries on from there.
        m_save->replaceEarlier(m_platform.messages->show(MessageRequest::question(ReplaceEarlierQuestion())));
        break;
    case SaveStart::Step::FolderNotMade:
        // Both throws end in the guard's error box and skip commandStarted(), so the window does
        // not stay busy.
        throw AppError(FolderNotMadeError(start.folder, start.reason));
    case SaveStart::Step::FolderInUse:
        throw AppError(FolderInUseError(start.folder));
    case SaveStart::Step::Saving:
    case SaveStart::Step::NothingToSave:
        break;
    }
    // The command itself is asked, because after AskReplace the returned step no longer tells
    // whether a save is running.
    if (m_save->isRunning())
        commandStarted([this] { m_save->cancel(); }, QStringLiteral("正在保存图片… 按 Esc 键停止"));
}

void Tfrmimgurl::saveEnded()
{
    const SaveOutcome& outcome = m_save->outcome();
    QString endHint;
    if (!outcome.cancelled) {
        m_platform.messages->show(MessageRequest::notice(CompletionMessage(outcome)));
        // The callback takes its own copy of the folder: it may run after this method has
        // returned, when the local reference is gone.
        m_platform.shell->openFolder(
            outcome.folder, this, [this, folder = outcome.folder](bool shown) { reportPictureFolder(folder, shown); });
    } else {
        // With 3 pictures saved, %1 becomes 3. The folder is filled in last, so a percent sign and
        // digit in its name are not taken for a marker.
        endHint = QStringLiteral("已取消：已保存 %1 张图片到 %2")
                      .arg(outcome.saved)
                      .arg(QDir::toNativeSeparators(outcome.folder));
    }
    commandEnded({}, endHint);
}

void Tfrmimgurl::N16Click()
{
    // A function supplied by the platform takes the place of the built-in dialog; both start from
    // the current rules and return nothing when no choice was made.
    const std::optional<PictureRules> chosen = m_platform.askExtractionRules
                                                   ? m_platform.askExtractionRules(m_rules, this)
                                                   : ExtractionOptionsDialog::ask(m_rules, this);
    if (!chosen)
        return;
    m_rules = *chosen;
    if (m_platform.storeExtractionRules)
        m_platform.storeExtractionRules(m_rules);
    // Pace and frame reading are passed on here, as in the constructor; btn2Click() hands the
    // rules to the extraction at its next start.
    m_platform.downloader->setPace(DownloadPace{m_rules.retries, m_rules.connections});
    wb1->setReadsFrames(m_rules.frames);
    pnl10->setText(standardHint());
}
