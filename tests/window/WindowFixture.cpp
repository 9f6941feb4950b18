#include "window/WindowFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

void WindowTest::SetUp()
{
    ASSERT_TRUE(workDir.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());

    platform.createBrowserPane = [this](QWidget* parent) {
        auto* pane = new FakeBrowserPane(parent);
        panes.append(pane);
        return pane;
    };
    platform.downloader = &downloader;
    platform.shell = &shell;
    platform.messages = &messages;
    platform.scratchFilePath = workDir.filePath(QStringLiteral("scratch.bin"));
    platform.applicationTitle = QStringLiteral("Webpix");
    platform.locale = QLocale(QLocale::Chinese, QLocale::China);
    platform.today = [] { return QDate(2024, 1, 5); };
    settings = AppSettings{QStringLiteral("WebPix 网页图片采集"), QStringLiteral("V5.0"),
                           QStringLiteral("https://shop.example.com/"), QStringLiteral("/opt/webpix/pages/home.html"),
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
    window.reset();
    QDir::setCurrent(previousDir);
}

QString WindowTest::textOf(const char* name) const
{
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

QString WindowTest::currentTab() const
{
    return window->findChild<QTabWidget*>(QStringLiteral("pgc1"))->currentWidget()->objectName();
}
