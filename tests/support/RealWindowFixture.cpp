/*
 * Runs the main window on real panes with a fixed locale, date and dialog answer, so results do
 * not depend on the machine. SetUp() enters a temporary folder, openWindow() builds the window
 * there, and TearDown() undoes both in reverse order.
 */
#include "support/RealWindowFixture.h"

#include "platform/engine/WebEnginePane.h"
#include "support/ListTexts.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTableView>
#include <QTest>

void RealWindowFixture::SetUp()
{
    ASSERT_TRUE(workDir.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
}

void RealWindowFixture::TearDown()
{
    // The window goes first, while its working folder is still the current one.
    window.reset();
    QDir::setCurrent(previousDir);
}

void RealWindowFixture::openWindow(const QString& homePage, const QString& downloadPage, const QString& helpPage)
{
    platform = engine.platform(shell, messages);
    platform.locale = QLocale(QLocale::Chinese, QLocale::China);
    platform.today = [] { return QDate(2024, 1, 5); };
    // Reads platformRules at each call, so a test may change them after opening.
    platform.askExtractionRules = [this](const PictureRules&, QWidget*) { return std::optional(platformRules); };
    settings = AppSettings{QStringLiteral("WebPix 网页图片采集"), QStringLiteral("V5.0"), homePage, homePage,
                           downloadPage, helpPage};

    window = std::make_unique<Tfrmimgurl>(settings, platform);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(engine.panes().size(), 3);
    ASSERT_TRUE(wb1()->waitForLoad(30000));
}

QStringList RealWindowFixture::column(const char* list, int column) const
{
    return ColumnTexts(find<QTableView>(list), column);
}
