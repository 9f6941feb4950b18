#include "platform/engine/WebEnginePane.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QTest>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr int LoadTimeoutMs = 60'000;

QByteArray page(const QByteArray& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body style=\"margin:0\">" +
           body + "</body></html>";
}

// The most memory the process has held so far, in KiB (the engine's own processes not included).
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class HostilePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(800, 600);
        m_pane = std::make_unique<WebEnginePane>(&m_window);
        m_pane->widget()->setGeometry(0, 0, 800, 600);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    void load(const char* path)
    {
        m_pane->navigate(m_server.url(QString::fromLatin1(path)));
        ASSERT_TRUE(m_pane->waitForLoad(LoadTimeoutMs));
    }

    TestHttpServer m_server;
    QWidget m_window;
    std::unique_ptr<WebEnginePane> m_pane;
};

// A page's box would run its own event loop inside the program's wait and hold the command until somebody
// answers; the window answers it at once instead: dismissed, cancelled, and the command goes on.
TEST_F(HostilePageTest, ADialogWhileTheProgramWaitsForThePageIsAnsweredAtOnce)
{
    m_server.serve(QStringLiteral("/shop.html"), page("<p>shop</p>"), QStringLiteral("text/html"));
    load("/shop.html");

    const QVariant answer =
        m_pane->evaluate(QStringLiteral("alert('hi'); [confirm('Sure?'), prompt('Name?', 'me')]"), LoadTimeoutMs);

    EXPECT_EQ(answer.toList(), (QVariantList{false, QVariant()}));
}

// A window the page opens by itself is refused; a window the user asks for by clicking a link opens in the pane.
TEST_F(HostilePageTest, OnlyAWindowTheUserAskedForOpensAndItOpensInThePane)
{
    m_server.serve(QStringLiteral("/shop.html"),
                   page("<a href=\"other.html\" target=\"_blank\" style=\"display:block;width:400px;height:300px\">"
                        "more</a><script>window.open(\"popup.html\");</script>"),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/popup.html"), page("<p>pop-up</p>"), QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/other.html"), page("<p>other</p>"), QStringLiteral("text/html"));
    load("/shop.html");
    ASSERT_EQ(m_pane->currentUrl(), QUrl(m_server.url(QStringLiteral("/shop.html"))));

    // The click must reach the page as the user's own input, so it goes to the widget that renders the page; a click
    // that comes before the page has painted is lost, so it is repeated until the pane moves on.
    // The engine may replace that widget when a page comes, so it is asked for anew each time.
    const QUrl other(m_server.url(QStringLiteral("/other.html")));
    const bool opened = QTest::qWaitFor(
        [&] {
            if (QWidget* surface = m_pane->view()->focusProxy())
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
            return QTest::qWaitFor([&] { return m_pane->currentUrl() == other; }, 1000);
        },
        LoadTimeoutMs);

    EXPECT_TRUE(opened) << m_pane->currentUrl().toString().toStdString();
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/popup.html")), 0);
}

// One address of 4 MB shared by 100 pictures crosses from the page once; every picture still has its whole address.
TEST_F(HostilePageTest, ARepeatedHugeDataAddressIsReadWithoutMultiplyingIt)
{
    m_server.serve(QStringLiteral("/data.html"), page(R"(<div id="box"></div><script>
var address = "data:image/png;base64,iVBORw0KGgo" + "A".repeat(4 * 1024 * 1024);
var box = document.getElementById("box");
for (var i = 0; i < 100; ++i) {
    var picture = document.createElement("img");
    picture.src = address;
    picture.name = "p" + i;
    box.appendChild(picture);
}
</script>)"),
                   QStringLiteral("text/html"));
    load("/data.html");
    const qint64 peakBefore = peakMemoryKiB();

    const QList<PictureElement> pictures = m_pane->documentPictures();

    ASSERT_EQ(pictures.size(), 100);
    const QString address = QStringLiteral("data:image/png;base64,iVBORw0KGgo") + QString(4 * 1024 * 1024, u'A');
    for (int i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures.at(i).name, QStringLiteral("p%1").arg(i));
        EXPECT_TRUE(pictures.at(i).src == address) << "picture " << i;
    }
    // A copy of the address per picture would take 800 MB; the reading may grow the process by far less.
    EXPECT_LT(peakMemoryKiB() - peakBefore, 200 * 1024);
}

} // namespace
