// Takes the screenshots of the README and of a look round the window: the real program (browser engine, downloads,
// message boxes, folder chooser) on a shop page served from 127.0.0.1, on the display it is started on.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/e2e/window/webpix_screenshots OUT_DIR
//
// It writes into OUT_DIR: gallery.png (the README's docs/screenshot.png), full-size.png, single-image.png,
// count-message.png, question-box.png, folder-chooser.png, edit-menu.png, tooltip.png, extracting.png,
// extracting-edit-tab.png, cancelled.png, no-pictures.png, count-1000.png, count-message-10000.png, list-10000.png,
// folder-columns.png, folder-notice.png, extraction-options.png and extraction-options-error.png, each a grab of the
// window's area of the screen, and exits 0 when every step showed what it should. Run it on a 1366 × 768 screen to see
// the window on a laptop.
#include "app/AppSettings.h"
#include "app/QtTranslations.h"
#include "common/AppError.h"
#include "platform/desktop/DesktopShell.h"
#include "platform/desktop/QtMessageBoxes.h"
#include "platform/engine/WebEnginePane.h"
#include "support/RealEngine.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"
#include "window/Gauge.h"
#include "window/Tfrmimgurl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <functional>

namespace {

QDir g_out;
bool g_ok = true;
QWidget* g_window = nullptr;

void fail(const char* step)
{
    std::fprintf(stderr, "screenshot tour: %s\n", step);
    g_ok = false;
}

void shoot(const char* name)
{
    QTest::qWait(400); // let the last frame reach the screen
    const QRect area = g_window->frameGeometry();
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(g_out.filePath(QLatin1String(name))))
        fail(name);
}

// Every picture of the pane's page has loaded and decoded.
bool waitForPictures(WebEnginePane* pane, int count)
{
    return QTest::qWaitFor(
        [&] {
            return !pane->isLoading() &&
                   pane->evaluate(QStringLiteral("Array.prototype.every.call(document.images, function (i) {"
                                                 " return i.complete && i.naturalWidth > 0; }) ? document.images.length"
                                                 " : -1"))
                           .toInt() == count;
        },
        60000);
}

// While a modal dialog of the given type opens, takes a screenshot and then presses one of its buttons.
template <typename Dialog>
void onNextDialog(const char* shot, std::function<void(Dialog*)> press)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, shot, press] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        shoot(shot);
        press(dialog);
    });
    poll->start(100);
}

QAbstractButton* messageButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    fail("a message box without the button asked for");
    return box->buttons().value(0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: webpix_screenshots OUT_DIR\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    InstallQtChineseTranslations();
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    if (!g_out.mkpath(QStringLiteral(".")))
        return 2;
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    // A shop page: the home page's sample photographs and a few more pictures, above and below 50 KB.
    TestHttpServer server;
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>店铺</title></head><body>"
                      "<h1>本店新品</h1>";
    const QDir samples(QStringLiteral(WEBPIX_SAMPLES_DIR));
    int pictures = 0;
    for (const QString& name : samples.entryList(
             {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.gif")}, QDir::Files, QDir::Name)) {
        QFile file(samples.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        server.serve(QStringLiteral("/img/") + name, file.readAll(), QStringLiteral("image/jpeg"));
        page += "<img src=\"/img/" + name.toUtf8() + "\" width=\"200\">";
        ++pictures;
    }
    for (int seed = 0; seed < 6; ++seed) {
        const QString path = QStringLiteral("/img/item-%1.jpg").arg(seed + 1);
        const QSize size = seed % 3 == 2 ? QSize(300, 400) : QSize(480, 360);
        server.serve(path, EncodedPicture(ColourfulImage(size, seed), "jpg", 60 * 1024 + seed * 9000),
                     QStringLiteral("image/jpeg"));
        page += "<img src=\"" + path.toUtf8() + "\" width=\"200\">";
        ++pictures;
    }
    page += "</body></html>";
    server.serve(QStringLiteral("/shop.html"), page, QStringLiteral("text/html; charset=utf-8"));
    // A page whose many pictures each keep the server thinking a while, to see a long extraction and its end by Esc.
    QByteArray slowPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>慢</title></head><body>";
    for (int i = 0; i < 150; ++i) {
        const QString path = QStringLiteral("/slow/%1.jpg").arg(i);
        server.serve(path, EncodedPicture(ColourfulImage(QSize(160, 120), i), "jpg", 60 * 1024),
                     QStringLiteral("image/jpeg"));
        server.delay(path, 80);
        slowPage += "<img src=\"" + path.toUtf8() + "\" width=\"60\">";
    }
    server.serve(QStringLiteral("/slow.html"), slowPage + "</body></html>", QStringLiteral("text/html; charset=utf-8"));
    // A page of a thousand small pictures, for a count of four digits.
    QByteArray manyPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>多</title></head><body>";
    const QByteArray dot = EncodedPicture(ColourfulImage(QSize(8, 8), 1), "png", 0);
    for (int i = 0; i < 1000; ++i) {
        const QString path = QStringLiteral("/many/%1.png").arg(i);
        server.serve(path, dot, QStringLiteral("image/png"));
        manyPage += "<img src=\"" + path.toUtf8() + "\" width=\"8\">";
    }
    server.serve(QStringLiteral("/many.html"), manyPage + "</body></html>", QStringLiteral("text/html; charset=utf-8"));
    // Ten thousand, for numbers of five digits in the lists.
    QByteArray tenThousandPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>万</title></head><body>";
    for (int i = 0; i < 10000; ++i) {
        const QString path = QStringLiteral("/ten-thousand/%1.png").arg(i);
        server.serve(path, dot, QStringLiteral("image/png"));
        tenThousandPage += "<img src=\"" + path.toUtf8() + "\" width=\"8\">";
    }
    server.serve(QStringLiteral("/ten-thousand.html"), tenThousandPage + "</body></html>",
                 QStringLiteral("text/html; charset=utf-8"));
    server.serve(QStringLiteral("/empty.html"),
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>空</title></head><body><p>没有图片</p>"
                 "</body></html>",
                 QStringLiteral("text/html; charset=utf-8"));
    if (pictures < 8)
        fail("the sample pictures were not found");

    RealEngine engine;
    QtMessageBoxes messages;
    // A desktop whose opener finds no way to show a folder, as xdg-open without a file manager.
    DesktopShell shell(QStringLiteral("false"));
    const Platform platform = engine.platform(shell, messages);
    const QList<WebEnginePane*>& panes = engine.panes();
    AppSettings settings = AppSettings::builtIn(QCoreApplication::applicationDirPath());
    settings.defaultAddress = server.url(QStringLiteral("/shop.html"));
    settings.homePage = settings.defaultAddress;

    Tfrmimgurl window(settings, platform);
    g_window = &window;
    messages.setOwner(&window);
    shell.setOwner(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !panes.at(0)->waitForLoad(60000))
        fail("the shop page did not load");

    // ② 解析图片: the count message, then the gallery.
    onNextDialog<QMessageBox>("count-message.png",
                              [](QMessageBox* box) { messageButton(box, QStringLiteral("确定"))->click(); });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    const auto* list = window.findChild<QTableView*>(QStringLiteral("lv1"));
    if (!QTest::qWaitFor([&] { return list->model()->rowCount() > 0 && !window.isBusy(); }, 120000))
        fail("extraction found nothing");
    const int rows = list->model()->rowCount();
    if (!waitForPictures(panes.at(1), rows))
        fail("the gallery does not show every picture");
    shoot("gallery.png");

    // 看原尺寸
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn9")), Qt::LeftButton);
    if (!waitForPictures(panes.at(1), rows))
        fail("the full-size page does not show every picture");
    shoot("full-size.png");

    // A row of the image list in the edit tab.
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(2);
    auto* view = window.findChild<QTableView*>(QStringLiteral("lv1"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
    if (!waitForPictures(panes.at(2), 1))
        fail("the single-image pane does not show the picture");
    shoot("single-image.png");

    // A row's tooltip names its picture's type and size in pixels.
    const QPoint rowPoint = view->visualRect(view->model()->index(1, 1)).center();
    QHelpEvent tipEvent(QEvent::ToolTip, rowPoint, view->viewport()->mapToGlobal(rowPoint));
    QCoreApplication::sendEvent(view->viewport(), &tipEvent);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000))
        fail("a row shows no tooltip");
    QTest::qWait(300);
    shoot("tooltip.png");
    QToolTip::hideText();

    // 删除单图 asks first; 取消 keeps the row.
    onNextDialog<QMessageBox>("question-box.png",
                              [](QMessageBox* box) { messageButton(box, QStringLiteral("取消"))->click(); });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn3")), Qt::LeftButton);
    if (view->model()->rowCount() != rows)
        fail("取消 deleted a row");

    // ③ 下载保存 opens the folder chooser; cancelling it saves nothing.
    onNextDialog<QFileDialog>("folder-chooser.png", [](QFileDialog* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn5")), Qt::LeftButton);

    // The address box's context menu.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        shoot("edit-menu.png");
        menu->close();
    });
    poll->start(100);
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("edt1"));
    const QPoint inside = address->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, address->mapToGlobal(inside));
    QCoreApplication::sendEvent(address, &menuEvent);
    if (!QTest::qWaitFor([poll] { return !poll->isActive(); }, 10000))
        fail("the address box shows no context menu");

    // A long extraction: the gauge moves while the pictures come in, the command buttons are greyed; Esc stops it
    // and the hint line says so.
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(0);
    // Goes to a page and waits until its document is read: the pane's document is the page's (the pane names the
    // page as soon as it goes there) and parsed. The pictures of a page of thousands may still be loading into the
    // pane, while extraction downloads them on its own.
    const auto load = [&](const char* path) {
        address->setText(server.url(QLatin1String(path)));
        QTest::keyClick(address, Qt::Key_Return);
        const auto read = [&] {
            try {
                return panes.at(0)
                    ->evaluate(QStringLiteral("location.pathname + ' ' + document.readyState"))
                    .toString();
            } catch (const AppError&) {
                return QString(); // a busy page answers later
            }
        };
        return QTest::qWaitFor(
            [&] {
                const QString state = read();
                return state.startsWith(QLatin1String(path) + QLatin1Char(' ')) &&
                       !state.endsWith(QLatin1String(" loading"));
            },
            180000);
    };
    if (!load("/slow.html"))
        fail("the slow page did not load");
    const auto* gauge = window.findChild<Gauge*>(QStringLiteral("g1"));
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [&] { return gauge->text() != QStringLiteral("0%") && gauge->text() != QStringLiteral("100%"); }, 30000))
        fail("the gauge does not move during the extraction");
    QTest::qWait(300);
    // Busy: the command buttons are greyed and the hint line says what runs and that Esc stops it.
    if (window.findChild<QAbstractButton*>(QStringLiteral("btn2"))->isEnabled() ||
        !window.findChild<QLabel*>(QStringLiteral("pnl10"))->text().contains(QStringLiteral("Esc")))
        fail("the window does not look busy during the extraction");
    shoot("extracting.png");
    // The edit tab meanwhile: its buttons greyed too.
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(2);
    shoot("extracting-edit-tab.png");
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(1);
    QTest::keyClick(&window, Qt::Key_Escape);
    if (window.isBusy())
        fail("Esc did not stop the extraction");
    QTest::qWait(200);
    shoot("cancelled.png");

    // A page without pictures: the hint line says so, no box.
    if (!load("/empty.html"))
        fail("the page without pictures did not load");
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    if (window.isBusy() ||
        !window.findChild<QLabel*>(QStringLiteral("pnl10"))->text().contains(QStringLiteral("没有图片")))
        fail("the hint line does not say that the page has no pictures");
    shoot("no-pictures.png");

    // A thousand pictures: the count has four digits and the sentence around it still reads whole.
    if (!load("/many.html"))
        fail("the page of a thousand pictures did not load");
    auto* minimum = window.findChild<QLineEdit*>(QStringLiteral("edtdaxiao"));
    minimum->setText(QStringLiteral("0"));
    onNextDialog<QMessageBox>("count-message-1000.png",
                              [](QMessageBox* box) { messageButton(box, QStringLiteral("确定"))->click(); });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return list->model()->rowCount() == 1000 && !window.isBusy(); }, 120000))
        fail("the thousand pictures were not all listed");
    shoot("count-1000.png");

    // Ten thousand rows: the count, the list's numbers and the selected number.
    if (!load("/ten-thousand.html"))
        fail("the page of ten thousand pictures did not load");
    onNextDialog<QMessageBox>("count-message-10000.png",
                              [](QMessageBox* box) { messageButton(box, QStringLiteral("确定"))->click(); });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn2")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return list->model()->rowCount() == 10000 && !window.isBusy(); }, 600000))
        fail("the ten thousand pictures were not all listed");
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(2);
    view->scrollToBottom();
    QTest::qWait(200);
    const QModelIndex lastRow = view->model()->index(9999, 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(lastRow).center());
    if (window.findChild<QLabel*>(QStringLiteral("lbl9"))->text() != QStringLiteral("9999"))
        fail("a click on the last row does not show its number");
    shoot("list-10000.png");
    window.findChild<QTabWidget*>(QStringLiteral("pgc1"))->setCurrentIndex(0);

    // ③ 下载保存 into a folder with a long path: the chooser's columns, then the status bar's notice that the folder
    // could not be shown.
    QTemporaryDir saveRoot;
    QString longFolder = saveRoot.path();
    for (int level = 0; level < 3; ++level)
        longFolder += QStringLiteral("/保存的图片_很长的文件夹名字_%1_").arg(level) + QString(40, QLatin1Char('x'));
    QDir().mkpath(longFolder);
    QDir().mkpath(saveRoot.filePath(QStringLiteral("另一个文件夹")));
    auto* chooserPoll = new QTimer(&window);
    QObject::connect(chooserPoll, &QTimer::timeout, [chooserPoll, &saveRoot, longFolder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        chooserPoll->stop();
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(saveRoot.path());
        QTest::qWait(1500); // the folder's rows come from the file model's own thread
        shoot("folder-columns.png");
        dialog->setDirectory(longFolder);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    });
    chooserPoll->start(100);
    onNextDialog<QMessageBox>("save-message.png",
                              [](QMessageBox* box) { messageButton(box, QStringLiteral("确定"))->click(); });
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("btn5")), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [&] {
                const auto* notice = window.findChild<QLabel*>(QStringLiteral("stat1FolderNotice"));
                return notice && notice->isVisible();
            },
            90000))
        fail("no notice that the folder could not be shown");
    shoot("folder-notice.png");

    // 文件 → 提取选项…: the options, then what OK says of a pattern that is no pattern; 取消 keeps the options.
    onNextDialog<QDialog>("extraction-options.png", [](QDialog* dialog) {
        auto* match = dialog->findChild<QLineEdit*>(QStringLiteral("match"));
        match->setText(QStringLiteral("(unclosed"));
        dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QTest::qWait(300);
        const auto* error = dialog->findChild<QLabel*>(QStringLiteral("error"));
        if (!error || !error->isVisible() || !dialog->isVisible())
            fail("a bad pattern was taken");
        shoot("extraction-options-error.png");
        dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    window.findChild<QAction*>(QStringLiteral("N16"))->trigger();

    window.close();
    return g_ok ? 0 : 1;
}
