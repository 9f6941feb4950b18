// Creation, closing, the handler guard and navigation of the main window.
#include "window/Tfrmimgurl.h"

#include "app/DateText.h"
#include "common/AppError.h"
#include "extract/PageImageExtraction.h"
#include "lists/ImageListModel.h"
#include "platform/BrowserPane.h"
#include "platform/MessageBoxes.h"
#include "preview/PreviewFile.h"
#include "save/SaveCommand.h"
#include "store/PictureStore.h"
#include "window/AddressEdit.h"
#include "window/CaptionEditKey.h"
#include "window/CheckOnPressDelegate.h"
#include "window/EscapeKeyFilter.h"
#include "window/FramedPlacement.h"
#include "window/Gauge.h"
#include "window/PictureToolTip.h"
#include "window/ProgressCounter.h"
#include "window/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

Tfrmimgurl::Tfrmimgurl(const AppSettings& settings, const Platform& platform, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_platform(platform),
      m_store(std::make_unique<PictureStore>(platform.scratchFolder)),
      m_images(new ImageListModel(ImageListModel::Kind::ImageList, this)),
      m_bin(new ImageListModel(ImageListModel::Kind::RecycleBin, this)),
      m_deleteList(new ImageListModel(ImageListModel::Kind::DeleteList, this))
{
    if (m_platform.loadExtractionRules)
        m_rules = m_platform.loadExtractionRules();
    m_platform.downloader->setPace(DownloadPace{m_rules.retries, m_rules.connections});
    m_images->setToolTipText([this](const ImageEntry& row) {
        return PictureToolTip(m_store->find(row.address), m_origins.value(row.address));
    });
    buildLayout();
    wb1->setReadsFrames(m_rules.frames);
    createCommands();
    bindEvents();
    guarded([this] { FormCreate(); });
}

template <typename Handler>
void Tfrmimgurl::guarded(Handler&& handler)
{
    if (m_busy) {
        // Handlers that come while another runs (a click, a pane that finished loading) run as soon as it has ended.
        m_deferred.append(std::function<void()>(std::forward<Handler>(handler)));
        return;
    }
    m_busy = true;
    try {
        handler();
    } catch (const AppError& error) {
        showError(error.message());
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()));
    }
    // A long command keeps the window busy until it has ended.
    if (!m_cancelRunning)
        handlerEnded();
}

void Tfrmimgurl::handlerEnded()
{
    m_busy = false;
    if (m_closePending) {
        m_closePending = false;
        close();
        return;
    }
    if (!m_deferred.isEmpty())
        guarded(m_deferred.takeFirst());
}

void Tfrmimgurl::commandStarted(std::function<void()> cancel, const QString& busyHint)
{
    m_cancelRunning = std::move(cancel);
    QWidget* focus = focusWidget();
    enableCommandStarters(false);
    // A greyed control hands the keyboard focus on; it gets it back at the end unless the user moved it meanwhile.
    m_focusBeforeCommand = focus != focusWidget() ? focus : nullptr;
    m_focusWhileRunning = focusWidget();
    pnl10->setText(busyHint);
    m_escape->start();
}

void Tfrmimgurl::commandEnded(const QString& error, const QString& endHint)
{
    m_escape->stop();
    m_cancelRunning = nullptr;
    enableCommandStarters(true);
    if (m_focusBeforeCommand && focusWidget() == m_focusWhileRunning && m_focusBeforeCommand->isVisible())
        m_focusBeforeCommand->setFocus();
    m_focusBeforeCommand = nullptr;
    m_focusWhileRunning = nullptr;
    pnl10->setText(endHint.isEmpty() ? standardHint() : endHint);
    if (!error.isEmpty())
        showError(error);
    handlerEnded();
}

void Tfrmimgurl::enableCommandStarters(bool enabled)
{
    // Navigation, extraction, the preview pages and saving. Tab switching, the panes, the address box and the
    // lists stay usable; their handlers wait for the command as before.
    for (QPushButton* button : {btn1, btn2, btn5, btn9, btn10, btn11})
        button->setEnabled(enabled);
    N10->setEnabled(enabled);
    N11->setEnabled(enabled);
    N16->setEnabled(enabled);
}

bool Tfrmimgurl::cancelCommand()
{
    if (!m_cancelRunning)
        return false;
    // Runs the command's end, which may clear m_cancelRunning.
    const std::function<void()> cancel = m_cancelRunning;
    cancel();
    return true;
}

void Tfrmimgurl::showError(const QString& text)
{
    m_platform.messages->show(
        MessageRequest{text, m_platform.applicationTitle, MessageButtons::Ok, MessageIcon::Error});
}

void Tfrmimgurl::bindEvents()
{
    const auto bind = [this](auto* sender, auto signal, void (Tfrmimgurl::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(N12, &QAction::triggered, &Tfrmimgurl::N12Click);
    bind(btn1, &QPushButton::clicked, &Tfrmimgurl::btn1Click);
    bind(edt1, &AddressEdit::clicked, &Tfrmimgurl::edt1Click);
    connect(edt1, &AddressEdit::keyDown, this, [this](int key) {
        // Enter goes to the address as ① does, and is dropped like a click on ① while a command runs.
        if (commandRunning() && (key == Qt::Key_Return || key == Qt::Key_Enter))
            return;
        guarded([this, key] { edt1KeyDown(key); });
    });
    bind(btn14, &QPushButton::clicked, &Tfrmimgurl::btn14Click);
    bind(N15, &QAction::triggered, &Tfrmimgurl::N15Click);
    bind(N6, &QAction::triggered, &Tfrmimgurl::N6Click);
    bind(btn2, &QPushButton::clicked, &Tfrmimgurl::btn2Click);
    bind(N10, &QAction::triggered, &Tfrmimgurl::btn2Click);
    bind(btn10, &QPushButton::clicked, &Tfrmimgurl::btn10Click);
    bind(btn11, &QPushButton::clicked, &Tfrmimgurl::btn10Click);
    bind(btn9, &QPushButton::clicked, &Tfrmimgurl::btn9Click);
    bind(wb3, &BrowserPane::documentComplete, &Tfrmimgurl::wb3DocumentComplete);
    bind(btn3, &QPushButton::clicked, &Tfrmimgurl::btn3Click);
    bind(N1, &QAction::triggered, &Tfrmimgurl::btn3Click);
    bind(btn4, &QPushButton::clicked, &Tfrmimgurl::btn4Click);
    bind(btn12, &QPushButton::clicked, &Tfrmimgurl::btn12Click);
    bind(btn6, &QPushButton::clicked, &Tfrmimgurl::btn6Click);
    bind(N2, &QAction::triggered, &Tfrmimgurl::N2Click);
    bind(btn5, &QPushButton::clicked, &Tfrmimgurl::btn5Click);
    bind(N11, &QAction::triggered, &Tfrmimgurl::btn5Click);
    bind(N16, &QAction::triggered, &Tfrmimgurl::N16Click);
    connect(lv1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([this, column] { lv1ColumnClick(column); }); });

    // A click anywhere in a list counts, on a row or not; the handler looks at the selection afterwards. It runs
    // as the button comes up, before the list's own handling, so a check box turns over as the button goes down.
    lv1->setItemDelegate(new CheckOnPressDelegate(lv1));
    lv1->viewport()->installEventFilter(this);
    EditCaptionOnF2(lv2);
    EditCaptionOnF2(lv3);
    lv2->viewport()->installEventFilter(this);
    pnl12->installEventFilter(this);
    connect(lv1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm1->popup(lv1->viewport()->mapToGlobal(pos)); });
    connect(lv2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm2->popup(lv2->viewport()->mapToGlobal(pos)); });
}

bool Tfrmimgurl::eventFilter(QObject* watched, QEvent* event)
{
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (release && watched == lv1->viewport()) {
        guarded([this] { lv1Click(); });
    } else if (release && watched == lv2->viewport()) {
        guarded([this] { lv2Click(); });
    } else if (watched == pnl12) {
        // A handler may run later, after a running one has ended, when the event is long gone: it gets the
        // cursor's place, not the event. Only mouse events are QMouseEvents.
        const auto cursor = [event] { return static_cast<const QMouseEvent*>(event)->globalPosition().toPoint(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            guarded([this, at = cursor()] { pnl12MouseDown(at); });
            break;
        case QEvent::MouseMove:
            guarded([this, at = cursor()] { pnl12MouseMove(at); });
            break;
        case QEvent::MouseButtonRelease:
            guarded([this] { pnl12MouseUp(); });
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmimgurl::FormCreate()
{
    statCurrentDirectory->setText(QDir::toNativeSeparators(QDir::currentPath()));
    statDateText->setText(DateText(m_platform.today(), m_platform.locale));
    // The panel is 55 wide as designed, wider where the date text needs it.
    statDateText->setFixedWidth(qMax(statDateText->width(), statDateText->sizeHint().width()));
    wb1->navigate(m_settings.homePage);

    m_placement->apply();
}

// 1366 × 850 centred, the minimum 1360 × 850; a smaller screen cuts both down to its available area.
WindowPlacement Tfrmimgurl::placementOnScreen() const
{
    const QSize designed(1366, 850);
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), designed);
    return PlaceWindow(designed, QSize(1360, 850), available);
}

bool Tfrmimgurl::event(QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest)
        return QMainWindow::event(event);
    // The window paints its changed controls and composes itself on the screen here.
    QElapsedTimer composing;
    composing.start();
    const bool handled = QMainWindow::event(event);
    m_repaintPace.composed(composing.nsecsElapsed());
    g1->setRepaintInterval(m_repaintPace.intervalMs());
    g1->windowComposed();
    return handled;
}

void Tfrmimgurl::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // The window closes once the running handler has ended; a long command is cancelled first. Not from inside
        // this event: the command's end closes the window.
        m_closePending = true;
        event->ignore();
        if (m_cancelRunning)
            QTimer::singleShot(0, this, [this] { cancelCommand(); });
        return;
    }
    FormClose();
    event->accept();
}

void Tfrmimgurl::FormClose()
{
    RemovePreviewFile(*m_platform.shell);
}

void Tfrmimgurl::N12Click()
{
    // Like the window's own close button; the guard closes the window as soon as this handler has returned.
    close();
}

void Tfrmimgurl::btn1Click()
{
    wb1->navigate(edt1->text());
    pb1->setPosition(0);
    pgc1->setCurrentWidget(ts1);
}

void Tfrmimgurl::edt1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        btn1Click();
}

void Tfrmimgurl::edt1Click()
{
    edt1->selectAll();
}

void Tfrmimgurl::btn14Click()
{
    pgc1->setCurrentWidget(ts1);
    wb1->navigate(m_settings.homePage);
}

void Tfrmimgurl::N15Click()
{
    wb1->navigate(m_settings.downloadPage);
}

void Tfrmimgurl::N6Click()
{
    wb1->navigate(m_settings.helpPage);
}
