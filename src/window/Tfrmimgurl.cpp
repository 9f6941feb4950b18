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
#include "window/CommandInputGate.h"
#include "window/EscapeKeyFilter.h"
#include "window/FramedPlacement.h"
#include "window/Gauge.h"
#include "window/MiddleElidedLabel.h"
#include "window/PictureToolTip.h"
#include "window/ProgressCounter.h"
#include "window/WidgetEvents.h"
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
    // The address is what the user types first.
    edt1->setFocus();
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

template <typename Handler>
void Tfrmimgurl::userInput(Handler&& handler)
{
    // Carried out after the command, a click would act on lists the command has replaced meanwhile, or ask its
    // question long after the user gave up on it.
    if (commandRunning())
        return;
    guarded(std::forward<Handler>(handler));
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
    // A control about to be greyed hands the keyboard focus to the command panel, which takes no typing, rather than
    // to the next control in turn, an edit box that would select its text for the next key to replace. The control
    // gets it back at the end unless the user has moved it meanwhile.
    QWidget* focus = focusWidget();
    if (focus && greyedDuringCommands().contains(focus)) {
        m_focusBeforeCommand = focus;
        pnl6->setFocus(Qt::OtherFocusReason);
    }
    enableOutsideCommands(false);
    m_dragging = false;
    clearFolderNotice();
    // Done of the command now running: nothing yet.
    g1->setValue(g1->minimum());
    pnl10->setText(busyHint);
    m_escape->start();
}

void Tfrmimgurl::commandEnded(const QString& error, const QString& endHint)
{
    m_escape->stop();
    m_cancelRunning = nullptr;
    enableOutsideCommands(true);
    if (m_focusBeforeCommand && focusWidget() == pnl6 && m_focusBeforeCommand->isVisible())
        m_focusBeforeCommand->setFocus(Qt::OtherFocusReason);
    m_focusBeforeCommand = nullptr;
    // The gauge shows at once where the command ended, a cancelled one too.
    g1->paintNow();
    pnl10->setText(endHint.isEmpty() ? standardHint() : endHint);
    if (!error.isEmpty())
        showError(error);
    handlerEnded();
}

QList<QWidget*> Tfrmimgurl::greyedDuringCommands() const
{
    // Navigation, extraction, the preview pages and saving; the list bar's, the bin's and the delete panel's buttons.
    return {btn1, btn2, btn5, btn9, btn10, btn11, btn14, btn3, btn4, btn6, btn12};
}

void Tfrmimgurl::enableOutsideCommands(bool enabled)
{
    // Tab switching, the panes, the address box and the edit boxes stay usable, and the lists can still be scrolled
    // and looked through.
    for (QWidget* control : greyedDuringCommands())
        control->setEnabled(enabled);
    for (QAction* action : {N10, N11, N16, N15, N6, N1, N2})
        action->setEnabled(enabled);
    m_listInput->setClosed(!enabled);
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
        connect(sender, signal, this, [this, handler] { userInput([this, handler] { (this->*handler)(); }); });
    };
    // Closing is never dropped: like the window's close button, it stops a running command first.
    connect(N12, &QAction::triggered, this, [this] {
        if (commandRunning())
            N12Click();
        else
            guarded([this] { N12Click(); });
    });
    bind(btn1, &QPushButton::clicked, &Tfrmimgurl::btn1Click);
    bind(edt1, &AddressEdit::clicked, &Tfrmimgurl::edt1Click);
    connect(edt1, &AddressEdit::keyDown, this, [this](int key) { userInput([this, key] { edt1KeyDown(key); }); });
    bind(btn14, &QPushButton::clicked, &Tfrmimgurl::btn14Click);
    bind(N15, &QAction::triggered, &Tfrmimgurl::N15Click);
    bind(N6, &QAction::triggered, &Tfrmimgurl::N6Click);
    bind(btn2, &QPushButton::clicked, &Tfrmimgurl::btn2Click);
    bind(N10, &QAction::triggered, &Tfrmimgurl::btn2Click);
    bind(btn10, &QPushButton::clicked, &Tfrmimgurl::btn10Click);
    bind(btn11, &QPushButton::clicked, &Tfrmimgurl::btn10Click);
    bind(btn9, &QPushButton::clicked, &Tfrmimgurl::btn9Click);
    connect(wb3, &BrowserPane::documentComplete, this, [this] { guarded([this] { wb3DocumentComplete(); }); });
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
            [this](int column) { userInput([this, column] { lv1ColumnClick(column); }); });

    // A click anywhere in a list counts, on a row or not; the handler looks at the selection afterwards. It runs
    // as the button comes up, before the list's own handling, so a check box turns over as the button goes down.
    lv1->setItemDelegate(new CheckOnPressDelegate(lv1));
    lv1->viewport()->installEventFilter(this);
    // Delete in the image list is 删除单图.
    OnKeyPress(lv1, Qt::Key_Delete, [this] { userInput([this] { btn3Click(); }); });
    EditCaptionOnF2(lv2);
    EditCaptionOnF2(lv3);
    lv2->viewport()->installEventFilter(this);
    pnl12->installEventFilter(this);
    connect(lv1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm1->popup(lv1->viewport()->mapToGlobal(pos)); });
    connect(lv2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm2->popup(lv2->viewport()->mapToGlobal(pos)); });

    // Last, so that it sees the lists' input before the handlers above and the lists themselves.
    m_listInput = new CommandInputGate(this);
    for (QTableView* list : {lv1, lv2, lv3}) {
        m_listInput->watch(list);
        m_listInput->watch(list->viewport());
    }
    m_listInput->watch(lv1->horizontalHeader()->viewport());
    m_listInput->watch(pnl12);
}

bool Tfrmimgurl::eventFilter(QObject* watched, QEvent* event)
{
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (release && watched == lv1->viewport()) {
        userInput([this] { lv1Click(); });
    } else if (release && watched == lv2->viewport()) {
        userInput([this] { lv2Click(); });
    } else if (watched == pnl12) {
        // A handler may run later, after a running one has ended, when the event is long gone: it gets the
        // cursor's place, not the event. Only mouse events are QMouseEvents.
        const auto cursor = [event] { return static_cast<const QMouseEvent*>(event)->globalPosition().toPoint(); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            userInput([this, at = cursor()] { pnl12MouseDown(at); });
            break;
        case QEvent::MouseMove:
            userInput([this, at = cursor()] { pnl12MouseMove(at); });
            break;
        case QEvent::MouseButtonRelease:
            userInput([this] { pnl12MouseUp(); });
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmimgurl::FormCreate()
{
    statCurrentDirectory->setWholeText(QDir::toNativeSeparators(QDir::currentPath()));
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
