// The real main window on a small screen with a window manager: an X server of a laptop's or a netbook's size,
// openbox framing the window with its title bar, and a panel taking part of the screen. Started by
// with-window-manager.sh (tests/e2e/window/CMakeLists.txt), which tells the area windows may use in
// WEBPIX_AVAILABLE_AREA ("1366x728"); a screenshot of each state goes to the folder WEBPIX_SCREENSHOTS.
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"
#include "platform/engine/WebEnginePane.h"
#include "support/PendingEvents.h"
#include "support/QtPrinters.h"
#include "support/RealEngine.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"
#include "window/Tfrmimgurl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace {

QSize ExpectedArea()
{
    const QStringList parts = qEnvironmentVariable("WEBPIX_AVAILABLE_AREA").split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts.at(0).toInt(), parts.at(1).toInt()) : QSize();
}

QRect OnScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window's frame as the X server holds it: the window's place on the root window, widened by the frame extents
// the window manager announces. Qt's frameGeometry() keeps the extents it read last, which after a maximise may still
// be those of the normal frame, with its borders and grip.
QRect ServerFrame(const QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return window->frameGeometry();
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    const XcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr),
        &std::free);
    static const char name[] = "_NET_FRAME_EXTENTS";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!geometry || !place || !atom || atom->atom == XCB_ATOM_NONE)
        return window->frameGeometry();
    const XcbReply<xcb_get_property_reply_t> extents(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    int left = 0, right = 0, top = 0, bottom = 0;
    if (extents && xcb_get_property_value_length(extents.get()) == 4 * int(sizeof(quint32))) {
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(extents.get()));
        left = int(values[0]);
        right = int(values[1]);
        top = int(values[2]);
        bottom = int(values[3]);
    }
    return QRect(place->dst_x - left, place->dst_y - top, geometry->width + left + right,
                 geometry->height + top + bottom);
}

// The part of the widget that its parents leave in sight, on the screen.
QRect VisiblePart(const QWidget* widget)
{
    QRect visible = OnScreen(widget);
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        visible &= OnScreen(parent);
    return visible;
}

// The controls of the window are named by kind and number (btn2, lbl1, pnl6 ...); their parts are not.
bool IsControl(const QWidget* widget)
{
    static const QRegularExpression names(
        QStringLiteral("^((btn|edt|lbl|pnl|lv|wb|g|pgc|mm)[0-9]+|edtdaxiao|stat1.*)$"));
    return names.match(widget->objectName()).hasMatch();
}

class SmallScreenWindowTest : public ::testing::Test
{
protected:
    static constexpr int PictureCount = 12;

    void SetUp() override
    {
        ASSERT_TRUE(workDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>店铺</title></head><body>";
        // More than a small screen shows in the image list, so that it scrolls.
        for (int seed = 0; seed < PictureCount; ++seed) {
            const QString path = QStringLiteral("/img/%1.jpg").arg(seed);
            server.serve(path, EncodedPicture(ColourfulImage(QSize(320, 240), seed), "jpg", 60 * 1024),
                         QStringLiteral("image/jpeg"));
            page += "<img src=\"" + path.toUtf8() + "\" width=\"160\">";
        }
        server.serve(QStringLiteral("/shop.html"), page + "</body></html>", QStringLiteral("text/html; charset=utf-8"));
        platform = engine.platform(shell, messages);
        const QString shop = server.url(QStringLiteral("/shop.html"));
        settings = AppSettings{QStringLiteral("WebPix 网页图片采集"), QStringLiteral("V5.0"), shop, shop, shop, shop};

        window = std::make_unique<Tfrmimgurl>(settings, platform);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(engine.pane(0)->waitForLoad(30000));
        waitForFrame();
    }

    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(previousDir);
    }

    // The window manager has framed the window and the frame has settled where it stays.
    void waitForFrame()
    {
        QRect last;
        int steady = 0;
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                const QRect frame = ServerFrame(window.get());
                steady = frame == last && frame != window->geometry() ? steady + 1 : 0;
                last = frame;
                return steady >= 5;
            },
            10000);
    }

    QRect available() const { return window->screen()->availableGeometry(); }

    // The whole frame is in the screen's available area, and every control of the tab in front, of the command
    // panel, the address bar, the hint line and the status bar is whole in sight: on the screen, not cut by the
    // panel or the window that holds it.
    void expectWholeOnScreen(const char* state)
    {
        SCOPED_TRACE(state);
        // A window manager may first frame a maximised window with its borders and take them off a moment later.
        [[maybe_unused]] const bool inside =
            QTest::qWaitFor([&] { return available().contains(ServerFrame(window.get())); }, 5000);
        EXPECT_TRUE(available().contains(ServerFrame(window.get())))
            << "frame " << ServerFrame(window.get()) << " (Qt: " << window->frameGeometry() << ") in " << available();
        for (const QWidget* control : window->findChildren<QWidget*>()) {
            if (!IsControl(control) || !control->isVisible())
                continue;
            const QRect shown = OnScreen(control);
            EXPECT_TRUE(available().contains(shown)) << control->objectName().toStdString() << " at " << shown;
            EXPECT_EQ(VisiblePart(control), shown) << control->objectName().toStdString() << " is cut";
        }
        // The delete-list panel floats over the image list and leaves the bin's buttons free.
        const auto* deletePanel = window->findChild<QWidget*>(QStringLiteral("pnl12"));
        if (deletePanel->isVisible()) {
            for (const char* button : {"btn4", "btn12", "btn3", "btn11"}) {
                const auto* covered = window->findChild<QWidget*>(QLatin1String(button));
                EXPECT_FALSE(OnScreen(deletePanel).intersects(OnScreen(covered))) << "pnl12 covers " << button;
            }
            const auto* scrollBar = window->findChild<QTableView*>(QStringLiteral("lv1"))->verticalScrollBar();
            if (scrollBar->isVisible()) {
                EXPECT_FALSE(OnScreen(deletePanel).intersects(OnScreen(scrollBar))) << "pnl12 covers lv1's scroll bar";
            }
        }
        // The lists show their columns without scrolling sideways.
        for (const char* list : {"lv1", "lv2"}) {
            const auto* view = window->findChild<QTableView*>(QLatin1String(list));
            if (view->isVisible()) {
                EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << list << " scrolls sideways";
            }
        }
        // The command panel and the status bar keep their size (the bar as high as designed, or as its font's lines
        // need); the work area gives way.
        EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("pnl6"))->width(), 169);
        const auto* status = window->findChild<QStatusBar*>(QStringLiteral("stat1"));
        EXPECT_EQ(status->height(), std::max(19, status->sizeHint().height()));
    }

    // Looks at each tab in turn, taking a screenshot of each.
    void expectEveryTabWhole(const QString& state)
    {
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("pgc1"));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            // The tab in front is laid out by events the window posts to itself.
            ASSERT_TRUE(RunPendingEvents());
            const QString shot = QStringLiteral("%1-%2x%3-tab%4.png")
                                     .arg(state)
                                     .arg(available().width())
                                     .arg(available().height())
                                     .arg(tab + 1);
            expectWholeOnScreen(shot.toUtf8().constData());
            screenshot(shot);
        }
    }

    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("WEBPIX_SCREENSHOTS");
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        // The browser panes show their frames on the engine's own time. The picture is for people to look at;
        // nothing is asserted on it.
        QTest::qWait(300);
        const QRect screen = window->screen()->geometry();
        window->screen()
            ->grabWindow(0, screen.x(), screen.y(), screen.width(), screen.height())
            .save(QDir(folder).filePath(name));
    }

    QTemporaryDir workDir;
    QString previousDir;
    TestHttpServer server;
    RealEngine engine;
    FakeMessageBoxes messages;
    FakeShell shell;
    Platform platform;
    AppSettings settings;
    std::unique_ptr<Tfrmimgurl> window;
};

} // namespace

TEST_F(SmallScreenWindowTest, TheWholeWindowIsOnScreenAsOpenedMaximisedAndAtItsSmallest)
{
    ASSERT_EQ(window->screen()->availableGeometry().size(), ExpectedArea())
        << "the window manager leaves another area than the panel should";
    ASSERT_NE(window->frameGeometry(), window->geometry()) << "no window manager frames the window";

    // Some rows in the lists, so that the edit tab shows them.
    QTest::mouseClick(window->findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isBusy(); }, 60000));
    ASSERT_EQ(window->findChild<QTableView*>(QStringLiteral("lv1"))->model()->rowCount(), PictureCount);

    expectEveryTabWhole(QStringLiteral("opened"));

    // A click on a row's address leaves the numbers and the check boxes in sight.
    auto* images = window->findChild<QTableView*>(QStringLiteral("lv1"));
    const QModelIndex address = images->model()->index(2, 1);
    QTest::mouseClick(images->viewport(), Qt::LeftButton, {}, images->visualRect(address).center());
    EXPECT_EQ(images->horizontalScrollBar()->value(), 0);
    EXPECT_GE(images->visualRect(images->model()->index(2, 0)).left(), 0);

    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 10000));
    waitForFrame();
    expectEveryTabWhole(QStringLiteral("maximised"));

    window->showNormal();
    waitForFrame();
    window->resize(window->minimumSize());
    waitForFrame();
    EXPECT_EQ(window->size(), window->minimumSize());
    expectEveryTabWhole(QStringLiteral("smallest"));
}
