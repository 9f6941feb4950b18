#pragma once

#include "app/AppSettings.h"
#include "extract/PageImageExtraction.h"
#include "window/Platform.h"
#include "window/RepaintPace.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class AddressEdit;
class CommandInputGate;
class EscapeKeyFilter;
class BrowserPane;
class FramedPlacement;
class Gauge;
class ImageListModel;
class ProgressCounter;
class MiddleElidedLabel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class PictureStore;
class SaveCommand;
struct WindowPlacement;

// The one window of the program. It owns every control and binds each event to its handler; the handlers are
// short and hand the work to the subsystems (extraction, preview pages, list editing, saving).
class Tfrmimgurl final : public QMainWindow
{
    Q_OBJECT

public:
    Tfrmimgurl(const AppSettings& settings, const Platform& platform, QWidget* parent = nullptr);
    ~Tfrmimgurl() override;

    // Lifecycle
    void FormCreate();
    void FormClose();
    void N12Click();

    // Navigation
    void btn1Click();
    void edt1Click();
    void edt1KeyDown(int key);
    void btn14Click();
    void N15Click();
    void N6Click();

    // Extraction, preview pages and saving
    void btn2Click();
    void btn10Click();
    void btn9Click();
    void wb3DocumentComplete();
    void btn5Click();
    void N16Click();

    // List editing
    void lv1Click();
    void lv2Click();
    void btn3Click();
    void btn4Click();
    void btn12Click();
    void N2Click();
    void btn6Click();
    void lv1ColumnClick(int column);
    void pnl12MouseDown(const QPoint& globalPos);
    void pnl12MouseMove(const QPoint& globalPos);
    void pnl12MouseUp();

    // True while a handler or a long command (extraction, saving) runs; other handlers wait and closing is put off
    // until it ends.
    bool isBusy() const { return m_busy; }
    // Stops a running extraction or save, as Esc does; false when none runs.
    bool cancelCommand();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildAddressBar(QWidget* parent);
    void buildCommandPanel(QFrame* panel);
    void buildEditTab(QWidget* tab);
    void buildMenus();
    void createCommands();
    void bindEvents();
    BrowserPane* createPane(QWidget* parent, const char* name, PaneKind kind);
    void applySkin();
    WindowPlacement placementOnScreen() const;

    // Runs a handler inside the one guard: an error ends the handler, shows its text in the error box, and the
    // window goes on. A handler never starts while another runs: one that comes meanwhile (a pane that finished
    // loading) runs after it.
    template <typename Handler>
    void guarded(Handler&& handler);
    // The guard for what the user does: dropped while a long command runs, never carried out after it.
    template <typename Handler>
    void userInput(Handler&& handler);
    void showError(const QString& text);

    // A long command keeps the window busy after its handler has returned, until commandEnded(). Meanwhile the
    // hint line shows `busyHint`, the controls that start commands or change the lists are greyed and the lists
    // take no clicks or edits, so all of that is dropped; at the end the hint line shows `endHint`, or its usual
    // text when that is empty.
    void commandStarted(std::function<void()> cancel, const QString& busyHint);
    void commandEnded(const QString& error, const QString& endHint = {});
    bool commandRunning() const { return bool(m_cancelRunning); }
    QList<QWidget*> greyedDuringCommands() const;
    void enableOutsideCommands(bool enabled);
    void handlerEnded();
    void extractionEnded();
    void saveEnded();

    QString standardHint() const;
    void showPage(BrowserPane* pane, const QList<QByteArray>& lines);
    int selectedRow(const QTableView* view) const;
    QStringList imageAddresses() const;
    void showCount(const QString& countText);
    void reportPictureFolder(const QString& folder, bool shown);
    void clearFolderNotice();

    AppSettings m_settings;
    Platform m_platform;
    std::unique_ptr<PictureStore> m_store;
    PageImageExtraction* m_extraction = nullptr;
    SaveCommand* m_save = nullptr;

    // Lists
    ImageListModel* m_images = nullptr;
    ImageListModel* m_bin = nullptr;
    ImageListModel* m_deleteList = nullptr;

    // Controls, named as the program's design names them
    QFrame* pnl1 = nullptr;
    QFrame* pnl3 = nullptr;
    QFrame* pnl6 = nullptr;
    QFrame* pnl12 = nullptr;
    QPushButton* btn14 = nullptr;
    AddressEdit* edt1 = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QPushButton* btn3 = nullptr;
    QPushButton* btn4 = nullptr;
    QPushButton* btn5 = nullptr;
    QPushButton* btn6 = nullptr;
    QPushButton* btn9 = nullptr;
    QPushButton* btn10 = nullptr;
    QPushButton* btn11 = nullptr;
    QPushButton* btn12 = nullptr;
    QLineEdit* edtdaxiao = nullptr;
    QLineEdit* edt3 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl9 = nullptr;
    QLabel* pnl10 = nullptr;
    QWidget* lbl7 = nullptr; // the sentence around the size box and the count
    Gauge* g1 = nullptr;
    ProgressCounter* pb1 = nullptr;
    QTabWidget* pgc1 = nullptr;
    QWidget* ts1 = nullptr;
    QWidget* ts2 = nullptr;
    QWidget* ts3 = nullptr;
    BrowserPane* wb1 = nullptr;
    BrowserPane* wb2 = nullptr;
    BrowserPane* wb3 = nullptr;
    QTableView* lv1 = nullptr;
    QTableView* lv2 = nullptr;
    QTableView* lv3 = nullptr;
    MiddleElidedLabel* statCurrentDirectory = nullptr;
    QLabel* statDateText = nullptr;
    MiddleElidedLabel* statFolderNotice = nullptr; // made when a picture folder could not be shown
    QMenu* pm1 = nullptr;
    QMenu* pm2 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N6 = nullptr;
    QAction* N10 = nullptr;
    QAction* N11 = nullptr;
    QAction* N12 = nullptr;
    QAction* N15 = nullptr;
    QAction* N16 = nullptr;

    // Dragging the delete-list panel
    bool m_dragging = false;
    QPoint m_grabOffset;

    PictureRules m_rules;              // the extraction options
    QHash<QString, QString> m_origins; // where the extractions found their listed pictures, by address
    RepaintPace m_repaintPace;         // how often progress repaints, from what the window's compositions cost

    bool m_busy = false;
    std::function<void()> m_cancelRunning;   // set while a long command runs
    EscapeKeyFilter* m_escape = nullptr;     // Esc cancels it
    CommandInputGate* m_listInput = nullptr; // closed while it runs
    QPointer<QWidget> m_focusBeforeCommand;  // a greyed control that had the keyboard focus
    bool m_closePending = false;
    QList<std::function<void()>> m_deferred;
    FramedPlacement* m_placement = nullptr; // 1366 × 850 centred, frame included
};
