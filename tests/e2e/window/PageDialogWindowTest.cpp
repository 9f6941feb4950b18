// A page that calls alert() again after every dismissal: its third box offers to block it, blocking it lets the page
// go on without boxes, and the window's address box and 返回首页 keep working while a box is open and end it.
#include "platform/engine/PageDialogBox.h"
#include "platform/engine/WebEnginePane.h"
#include "support/Eventually.h"
#include "support/RealWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kWaitMs = 60000;

// The page's boxes open inside the engine's call and hold it until answered, so the test answers them from a timer
// that runs meanwhile: `act` is called once for each box, with the number of boxes before it.
class BoxAnswerer final
{
public:
    explicit BoxAnswerer(std::function<void(PageDialogBox*, int)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(50);
    }

    int boxesSeen() const { return int(m_offeredBlocking.size()); }
    // For each box, whether it offered "阻止此页面创建更多对话框".
    const QList<bool>& offeredBlocking() const { return m_offeredBlocking; }

private:
    void look()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<PageDialogBox*>(widget);
            if (!box || !box->isVisible() || box == m_lastBox)
                continue;
            m_lastBox = box;
            const auto* block = box->findChild<QCheckBox*>(QStringLiteral("pageDialogBlock"));
            m_offeredBlocking.append(block && block->isVisible() && block->text() == PageDialogBox::blockingText());
            m_act(box, int(m_offeredBlocking.size()) - 1);
            return;
        }
    }

    std::function<void(PageDialogBox*, int)> m_act;
    QTimer m_timer;
    QPointer<PageDialogBox> m_lastBox;
    QList<bool> m_offeredBlocking;
};

void pressOk(PageDialogBox* box)
{
    box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

bool aBoxIsOpen()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(),
                       [](QWidget* widget) { return qobject_cast<PageDialogBox*>(widget) && widget->isVisible(); });
}

class PageDialogWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        server.serve(QStringLiteral("/home.html"), "<html><body>home</body></html>", QStringLiteral("text/html"));
        server.serve(QStringLiteral("/other.html"), "<html><body>other</body></html>", QStringLiteral("text/html"));
        server.serve(QStringLiteral("/done.png"), QByteArray::fromHex("89504E470D0A1A0A"), QStringLiteral("image/png"));
        // Once loaded, it asks 50 times, each time as soon as the last box was answered, then fetches done.png.
        server.serve(QStringLiteral("/alerts.html"),
                     "<html><body>alerts<script>onload = () => setTimeout(() => {"
                     " for (let i = 1; i <= 50; ++i) alert('again ' + i);"
                     " new Image().src = 'done.png'; }, 0);</script></body></html>",
                     QStringLiteral("text/html"));
        const QString home = server.url(QStringLiteral("/home.html"));
        openWindow(home, home, home);
    }

    void type(const QString& address)
    {
        auto* edit = find<QLineEdit>("edt1");
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(PageDialogWindowTest, TheThirdBoxOffersBlockingAndABlockedPageGoesOnWithoutBoxes)
{
    BoxAnswerer answerer([](PageDialogBox* box, int before) {
        if (before == 2)
            box->findChild<QCheckBox*>(QStringLiteral("pageDialogBlock"))->setChecked(true);
        pressOk(box);
    });
    type(server.url(QStringLiteral("/alerts.html")));

    ASSERT_EVENTUALLY_WITHIN(kWaitMs, server.requestCount(QStringLiteral("/done.png")) == 1);
    EXPECT_EQ(answerer.offeredBlocking(), (QList<bool>{false, false, true}));
    EXPECT_FALSE(aBoxIsOpen());
}

// Leaving the page by either control ends its box, and the window goes where it was told.
TEST_F(PageDialogWindowTest, TheAddressBoxAndTheHomeButtonWorkWhileABoxIsOpenAndEndIt)
{
    const struct
    {
        const char* control;
        QString arrival;
    } cases[] = {
        {"edt1", server.url(QStringLiteral("/other.html"))},
        {"btn14", server.url(QStringLiteral("/home.html"))},
    };
    for (const auto& leaving : cases) {
        SCOPED_TRACE(leaving.control);
        type(server.url(QStringLiteral("/alerts.html")));
        ASSERT_EVENTUALLY_WITHIN(kWaitMs, wb1()->currentUrl() == QUrl(server.url(QStringLiteral("/alerts.html"))));
        BoxAnswerer answerer([&](PageDialogBox* box, int before) {
            if (before != 2) {
                pressOk(box);
                return;
            }
            // The third box stays open while the person uses the window.
            if (QLatin1String(leaving.control) == QLatin1String("edt1"))
                type(leaving.arrival);
            else
                QTest::mouseClick(find<QAbstractButton>("btn14"), Qt::LeftButton);
        });

        ASSERT_EVENTUALLY_WITHIN(kWaitMs, wb1()->currentUrl() == QUrl(leaving.arrival) && wb1()->waitForLoad(kWaitMs));
        EXPECT_FALSE(aBoxIsOpen());
        // The page asked on while the pane left it, but nobody more.
        EXPECT_EQ(answerer.offeredBlocking(), (QList<bool>{false, false, true}));
    }
}

// The page's scripts wait for the person, so extracting cannot read the page: it says so at once, and the box stays.
TEST_F(PageDialogWindowTest, ExtractingWhileTheBoxIsOpenIsRefusedAndTheBoxStays)
{
    QStringList said;
    bool boxStayed = false;
    BoxAnswerer answerer([&](PageDialogBox* box, int before) {
        if (before == 0) {
            QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
            said = messages.texts();
            boxStayed = box->isVisible();
        }
        pressOk(box);
    });
    type(server.url(QStringLiteral("/alerts.html")));

    ASSERT_EVENTUALLY_WITHIN(kWaitMs, server.requestCount(QStringLiteral("/done.png")) == 1);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.first(), QStringLiteral("网页正在显示对话框，请先回答它，再试一次。"));
    EXPECT_TRUE(boxStayed);
    EXPECT_TRUE(column("lv1", 1).isEmpty());
}

} // namespace
