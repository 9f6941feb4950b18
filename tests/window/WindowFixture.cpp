/*
 * Test fixtures that drive the real window through its controls, with fakes standing in for panes,
 * downloads, shell and message boxes. The base setup fills in the platform and settings, and the
 * window is built from them in a separate step, so a test can change them in between. Helpers then
 * look controls up by object name, send them input and run the event loop until the window stops
 * being busy. The extraction layer scripts the first pane and the downloader together before
 * pressing the button, and the edit layer starts from such a finished extraction.
 */
#include "window/WindowFixture.h"

#include "support/ListTexts.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

void WindowTest::SetUp()
{
    ASSERT_TRUE(workDir.isValid());
    previousDir = QDir::currentPath();
    // The current directory belongs to the whole process and previewFile() resolves against it, so
    // TearDown must put the old one back.
    QDir::setCurrent(workDir.path());

    platform.createBrowserPane = [this](QWidget* parent, PaneKind) {
        auto* pane = new FakeBrowserPane(parent);
        // wb1(), wb2() and wb3() are positions 0, 1 and 2 here, so they depend on the order in
        // which the panes are created.
        panes.append(pane);
        return pane;
    };
    platform.downloader = &downloader;
    platform.shell = &shell;
    platform.messages = &messages;
    platform.scratchFolder = workDir.filePath(QStringLiteral("scratch"));
    QDir().mkpath(platform.scratchFolder);
    platform.applicationTitle = QStringLiteral("Webpix");
    platform.locale = QLocale(QLocale::Chinese, QLocale::China);
    platform.today = [] { return QDate(2024, 1, 5); };
    settings = AppSettings{QStringLiteral("WebPix 网页图片采集"),
                           QStringLiteral("V5.0"),
                           QStringLiteral("https://shop.example.com/"),
                           QStringLiteral("/opt/webpix/pages/home.html"),
                           QStringLiteral("/opt/webpix/pages/download.html"),
                           QStringLiteral("/opt/webpix/pages/help.html")};
}

void WindowTest::openWindow()
{
    window = std::make_unique<Tfrmimgurl>(settings, platform);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void WindowTest::TearDown()
{
    // Destroyed first, so the window's destructor still runs inside the temporary directory.
    window.reset();
    QDir::setCurrent(previousDir);
}

QString WindowTest::textOf(const char* name) const
{
    // Searched as QObject because a QAction is not a widget. A null result fails every cast below
    // and ends as a recorded failure with an empty string.
    QObject* object = window->findChild<QObject*>(QLatin1String(name));
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(object))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    ADD_FAILURE() << "no text control named " << name;
    return {};
}

void WindowTest::click(const char* buttonName)
{
    auto* button = find<QAbstractButton>(buttonName);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << buttonName << " is not visible";
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowTest::trigger(const char* actionName)
{
    auto* action = find<QAction>(actionName);
    ASSERT_NE(action, nullptr);
    action->trigger();
}

void WindowTest::finishCommand()
{
    // Waits in 5 ms slices for at most 10 seconds. If the window is not yet busy on entry, it
    // returns at once.
    QDeadlineTimer deadline(10000);
    while (window->isBusy() && !deadline.hasExpired())
        QTest::qWait(5);
    EXPECT_FALSE(window->isBusy()) << "the command did not end";
}

QString WindowTest::currentTab() const
{
    return window->findChild<QTabWidget*>(QStringLiteral("pgc1"))->currentWidget()->objectName();
}

#include <QFile>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

void ExtractionWindowTest::loadPage(const QList<PagePicture>& pictures)
{
    wb1().pictures.clear();
    for (const PagePicture& picture : pictures) {
        wb1().pictures.append(PictureElement{picture.name, picture.src});
        // Zero counts as a successful download of an empty picture; only negative sizes fail.
        if (picture.bytes >= 0)
            downloader.serveSize(picture.src, picture.bytes);
        else
            downloader.fail(picture.src);
    }
}

void ExtractionWindowTest::extract(const QList<PagePicture>& pictures)
{
    loadPage(pictures);
    click("btn2");
    finishCommand();
}

QStringList ExtractionWindowTest::column(const char* list, int column) const
{
    return ColumnTexts(find<QTableView>(list), column);
}

QByteArray ExtractionWindowTest::previewBytes() const
{
    QFile file(previewFile());
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void EditTabWindowTest::SetUp()
{
    ExtractionWindowTest::SetUp();
    QList<PagePicture> pictures;
    for (int number = 1; number <= 5; ++number)
        pictures.append({address(number), 60000});
    extract(pictures);
    // Drops messages from the setup extraction, so tests see only their own.
    messages.clear();
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
}

void EditTabWindowTest::clickCell(const char* list, int row, int column)
{
    auto* view = find<QTableView>(list);
    // visualRect() is in viewport coordinates, so the click goes to the viewport, not the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, column)).center());
}

void EditTabWindowTest::clickCheckBox(int row)
{
    auto* list = find<QTableView>("lv1");
    const QModelIndex cell = list->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualRect(cell);
    // The style places the check box only when told the item has one.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = cell.data().toString();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}
