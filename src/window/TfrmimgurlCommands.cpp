// Extraction, preview pages and saving: the handlers hand the work to their subsystems.
#include "window/Tfrmimgurl.h"

#include "common/AppError.h"
#include "extract/PageImageExtraction.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "preview/PreviewFile.h"
#include "preview/PreviewPages.h"
#include "save/SaveCommand.h"
#include "store/PictureStore.h"
#include "window/EscapeKeyFilter.h"
#include "window/FolderReportingShell.h"
#include "window/Gauge.h"
#include "window/ProgressCounter.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

class Tfrmimgurl::ExtractionHostAdapter final : public ExtractionHost
{
public:
    explicit ExtractionHostAdapter(Tfrmimgurl& window) : m_window(window) {}

    void bringPreviewToFront() override { m_window.pgc1->setCurrentWidget(m_window.ts2); }
    QList<PictureElement> documentPictures() override { return m_window.wb1->documentPictures(); }
    std::optional<DownloadContext> downloadContext() override { return m_window.wb1->downloadContext(); }
    bool documentIsLocalFile() override { return m_window.wb1->currentUrl().isLocalFile(); }
    void resetProgress() override { m_window.pb1->setPosition(0); }
    void advanceProgress(int total) override
    {
        m_window.pb1->setRangeMaximum(total);
        m_window.pb1->stepBy(1);
        m_window.g1->setMaximum(m_window.pb1->rangeMaximum());
        m_window.g1->setValue(m_window.pb1->position());
    }
    SizeMinimum minimumSize() override { return SizeMinimum::fromText(m_window.edtdaxiao->text()); }
    void setPictureCount(const QString& countText) override { m_window.showCount(countText); }

private:
    Tfrmimgurl& m_window;
};

Tfrmimgurl::~Tfrmimgurl() = default;

void Tfrmimgurl::createCommands()
{
    m_escape = new EscapeKeyFilter([this] { cancelCommand(); }, this);
    m_extractionHost = std::make_unique<ExtractionHostAdapter>(*this);
    m_extraction =
        new PageImageExtraction(*m_platform.downloader, *m_store, *m_platform.messages, m_platform.locale, this);
    connect(m_extraction, &PageImageExtraction::finished, this, &Tfrmimgurl::extractionEnded);
    m_save = new SaveCommand(*m_platform.downloader, *m_platform.shell, *m_platform.messages, m_store.get(), this);
    connect(m_save, &SaveCommand::progress, this, [this](int done, int total) {
        g1->setMaximum(total);
        g1->setValue(done);
    });
    connect(m_save, &SaveCommand::finished, this, &Tfrmimgurl::saveEnded);
}

void Tfrmimgurl::btn2Click()
{
    // Picture requests carry the browse page's address, the engine's user agent and the page's cookies.
    m_extraction->setDownloadContext(wb1->downloadContext());
    if (m_extraction->start(*m_extractionHost, *m_images))
        commandStarted([this] { m_extraction->cancel(); }, QStringLiteral("正在解析图片… 按 Esc 键停止"));
    else
        pnl10->setText(QStringLiteral("当前页面中没有图片，图片列表没有改变。"));
}

void Tfrmimgurl::extractionEnded()
{
    const ExtractionOutcome& outcome = m_extraction->outcome();
    const bool cancelled = outcome.status == ExtractionOutcome::Status::Cancelled;
    QString error = outcome.error;
    if (outcome.status == ExtractionOutcome::Status::Done) {
        // After the count message: the kept pictures' gallery, each captioned with its fresh size.
        try {
            showPage(wb2, GalleryExtractionPage(m_images->rows(), edt3->text(), [this](const QString& address) {
                         return m_extraction->sizeText(address);
                     }));
        } catch (const AppError& failure) {
            error = failure.message();
        }
    }
    commandEnded(error, cancelled ? QStringLiteral("已取消：图片解析已停止，图片列表没有改变。") : QString());
}

void Tfrmimgurl::showPage(BrowserPane* pane, const QList<QByteArray>& lines)
{
    const QString previewFile = PreviewFilePath();
    WritePreviewFile(previewFile, lines);
    pane->navigate(previewFile);
}

void Tfrmimgurl::btn10Click()
{
    showPage(wb2, GalleryPreviewPage(m_images->rows(), edt3->text()));
    pgc1->setCurrentWidget(ts2);
}

void Tfrmimgurl::btn9Click()
{
    showPage(wb2, FullSizePage(m_images->rows()));
    pgc1->setCurrentWidget(ts2);
}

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
    m_save->setDownloadContext(wb1->downloadContext());
    if (m_save->start(imageAddresses(), statDateText->text()))
        commandStarted([this] { m_save->cancel(); }, QStringLiteral("正在保存图片… 按 Esc 键停止"));
}

void Tfrmimgurl::saveEnded()
{
    const SaveOutcome& outcome = m_save->outcome();
    QString endHint;
    if (outcome.cancelled) {
        endHint = QStringLiteral("已取消：已保存 %1 张图片到 %2")
                      .arg(outcome.saved)
                      .arg(QDir::toNativeSeparators(outcome.folder));
    }
    commandEnded({}, endHint);
}
