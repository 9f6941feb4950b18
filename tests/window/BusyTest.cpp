#include "window/WindowFixture.h"

#include "support/Eventually.h"
#include "support/PendingEvents.h"
#include "window/Gauge.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace {

const QString kUsualHint =
    QStringLiteral("提示信息：输入网址 → 跳转 → 键盘PgDn 按钮 直到页面底部 → 击解析地址 → 预览 → 保存！");
const QString kExtractingHint = QStringLiteral("正在解析图片… 按 Esc 键停止");
const QString kSavingHint = QStringLiteral("正在保存图片… 按 Esc 键停止");

QString picture(int number)
{
    return QStringLiteral("https://img.example.com/p%1.jpg").arg(number);
}

// Counts the gauge's repaints and keeps the text of the last one and when it was painted.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(Gauge* gauge) : m_gauge(gauge)
    {
        gauge->installEventFilter(this);
        clock.start();
    }
    int count = 0;
    QString lastPainted;
    QElapsedTimer clock;
    qint64 lastPaintMs = -1; // on `clock`

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            lastPainted = m_gauge->text();
            lastPaintMs = clock.elapsed();
        }
        return false;
    }

private:
    Gauge* m_gauge;
};

// While a long command runs, the controls that start commands are greyed and clicks on them are dropped; the
// hint line says what runs and that Esc stops it.
class BusyWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
    }

    // Starts an extraction of three pictures whose downloads wait for the test.
    void startHeldExtraction()
    {
        downloader.hold(true);
        loadPage({{picture(1), 70000}, {picture(2), 70000}, {picture(3), 70000}});
        click("btn2");
        ASSERT_TRUE(window->isBusy());
    }

    void finishHeld()
    {
        downloader.hold(false);
        downloader.finishAll();
        finishCommand();
    }

    // Each command starter: whether it can be used now.
    QStringList enabledStarters() const
    {
        QStringList enabled;
        for (const char* name : {"btn1", "btn2", "btn5", "btn9", "btn10", "btn11"}) {
            if (find<QAbstractButton>(name)->isEnabled())
                enabled.append(QLatin1String(name));
        }
        for (const char* name : {"N10", "N11"}) {
            if (find<QAction>(name)->isEnabled())
                enabled.append(QLatin1String(name));
        }
        return enabled;
    }

    QTemporaryDir target;
};

const QStringList kAllStarters = QStringLiteral("btn1 btn2 btn5 btn9 btn10 btn11 N10 N11").split(QLatin1Char(' '));

} // namespace

TEST_F(BusyWindowTest, SixClicksOnExtractGiveOneExtraction)
{
    startHeldExtraction();
    for (int more = 0; more < 5; ++more)
        QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
    trigger("N10");
    finishHeld();
    ASSERT_TRUE(RunPendingEvents()); // anything replayed would have run now

    EXPECT_EQ(downloader.requestedAddresses(), (QStringList{picture(1), picture(2), picture(3)}));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("成功解析大于 50 KB, 的图片为 3 张！")});
    EXPECT_FALSE(window->isBusy());
}

TEST_F(BusyWindowTest, ClicksOnTheOtherCommandsDuringAnExtractionAreDroppedNotReplayed)
{
    startHeldExtraction();
    for (const char* name : {"btn5", "btn9", "btn10", "btn11", "btn1"})
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    trigger("N11");
    find<QLineEdit>("edt1")->setFocus();
    QTest::keyClick(find<QLineEdit>("edt1"), Qt::Key_Return);
    finishHeld();
    ASSERT_TRUE(RunPendingEvents());

    EXPECT_EQ(shell.chooserCalls, 0) << "no folder chooser after the extraction";
    EXPECT_EQ(wb1().navigations, QStringList{settings.homePage}) << "no navigation";
    // Only the extraction's own gallery was shown.
    EXPECT_EQ(wb2().navigations, QStringList{previewFile()});
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(BusyWindowTest, CommandStartersAreGreyedWhileACommandRunsAndComeBackAtItsEnd)
{
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);

    startHeldExtraction();
    EXPECT_EQ(enabledStarters(), QStringList());
    EXPECT_EQ(textOf("pnl10"), kExtractingHint);
    // The rest of the window stays usable: tabs, the address box, the lists.
    auto* tabs = find<QTabWidget>("pgc1");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(currentTab(), QStringLiteral("ts3"));
    EXPECT_TRUE(find<QLineEdit>("edt1")->isEnabled());
    EXPECT_TRUE(find<QTableView>("lv1")->isEnabled());
    EXPECT_TRUE(find<QAction>("N12")->isEnabled());
    finishHeld();
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);

    messages.clear();
    downloader.hold(true);
    click("btn5");
    ASSERT_TRUE(window->isBusy());
    EXPECT_EQ(enabledStarters(), QStringList());
    EXPECT_EQ(textOf("pnl10"), kSavingHint);
    QTest::mouseClick(find<QAbstractButton>("btn5"), Qt::LeftButton);
    finishHeld();
    ASSERT_TRUE(RunPendingEvents());
    EXPECT_EQ(shell.chooserCalls, 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("图片下载完成！")});
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), kUsualHint);
}

TEST_F(BusyWindowTest, EscStillStopsTheCommandAndTheStartersComeBack)
{
    startHeldExtraction();
    ASSERT_TRUE(downloader.finishNext());
    find<QLineEdit>("edt1")->setFocus();
    QTest::keyClick(find<QLineEdit>("edt1"), Qt::Key_Escape);

    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(enabledStarters(), kAllStarters);
    EXPECT_EQ(textOf("pnl10"), QStringLiteral("已取消：图片解析已停止，图片列表没有改变。"));
    // The next extraction starts from a click as usual and says so again.
    downloader.hold(false);
    click("btn2");
    EXPECT_EQ(textOf("pnl10"), kExtractingHint);
    finishCommand();
    EXPECT_EQ(textOf("pnl10"), kUsualHint);
}

TEST_F(BusyWindowTest, ADragOfTheDeleteListPanelDuringACommandMovesItWhenTheCommandEnds)
{
    auto* panel = find<QFrame>("pnl12");
    ASSERT_EQ(panel->pos(), QPoint(432, 148));
    startHeldExtraction();
    find<QTabWidget>("pgc1")->setCurrentWidget(find<QWidget>("ts3"));
    // Mouse events as the display hands them over: each one is deleted as soon as it has been delivered.
    const auto deliver = [panel](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const auto event = std::make_unique<QMouseEvent>(type, QPointF(at), QPointF(panel->mapToGlobal(at)), button,
                                                         buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, event.get());
    };
    const QPoint grab(100, 20);
    deliver(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    deliver(QEvent::MouseMove, grab + QPoint(50, 10), Qt::NoButton, Qt::LeftButton);
    deliver(QEvent::MouseButtonRelease, grab + QPoint(50, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(panel->pos(), QPoint(432, 148)) << "the drag waits for the command";

    finishHeld();
    EXPECT_EQ(panel->pos(), QPoint(482, 158));
    EXPECT_FALSE(window->isBusy());
}

TEST_F(BusyWindowTest, TheButtonThatStartedTheCommandHasTheFocusAgainAtItsEnd)
{
    auto* extract = find<QAbstractButton>("btn2");
    extract->setFocus();
    startHeldExtraction();
    EXPECT_FALSE(extract->hasFocus());
    finishHeld();
    EXPECT_TRUE(extract->hasFocus());
}

TEST_F(BusyWindowTest, TheGaugeRepaintsAtAHumanRateHoweverFastPicturesComeIn)
{
    QList<PagePicture> pictures;
    for (int number = 1; number <= 400; ++number)
        pictures.append({picture(number), 100});
    loadPage(pictures);
    auto* gauge = find<Gauge>("g1");
    PaintCounter paints(gauge);
    downloader.hold(true);
    click("btn2");

    QElapsedTimer elapsed;
    elapsed.start();
    // Every picture in its own turn of the event loop, each moving the gauge by a quarter of a percent or more.
    while (downloader.pendingCount() > 0) {
        ASSERT_TRUE(downloader.finishNext());
        QTest::qWait(0);
    }
    const qint64 milliseconds = elapsed.elapsed();
    finishCommand();
    ASSERT_EQ(gauge->repaintInterval(), 50) << "the offscreen window composes in no time";
    EXPECT_LE(paints.count, 2 + milliseconds / gauge->repaintInterval())
        << paints.count << " repaints in " << milliseconds << " ms";

    // The last value reaches the screen once the pace allows it.
    EXPECT_EVENTUALLY_EQ(paints.lastPainted, QStringLiteral("100%"));
}

// A gauge of its own, so that no composition of the window sets its interval meanwhile.
TEST_F(BusyWindowTest, TheGaugeWaitsAnIntervalAfterAnyCompositionButIsNeverHeldOffForGood)
{
    constexpr int Interval = 200;
    Gauge gauge;
    gauge.setMaximum(100);
    gauge.setRepaintInterval(Interval);
    gauge.resize(200, 20);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    PaintCounter paints(&gauge);
    ASSERT_TRUE(RunPendingEvents());

    // Something else composed the window just now: the bar's change waits for the rest of the interval.
    const qint64 composedMs = paints.clock.elapsed();
    gauge.windowComposed();
    gauge.setValue(50);
    const int before = paints.count;
    ASSERT_TRUE(RunPendingEvents());
    EXPECT_EQ(paints.count, before) << "repainted at once after a composition";
    ASSERT_EVENTUALLY(paints.lastPainted == QStringLiteral("50%"));
    // A waiting machine makes the wait longer, never shorter; Qt's timers may fire up to 5 % early.
    EXPECT_GE(paints.lastPaintMs - composedMs, Interval * 95 / 100) << "repainted within the interval";

    // A window that composes all the time (a page's animation) still lets the bar move.
    QTimer animation;
    int value = 50;
    QObject::connect(&animation, &QTimer::timeout, &gauge, [&gauge, &value] {
        gauge.windowComposed();
        gauge.setValue(++value);
    });
    animation.start(20);
    const int moving = paints.count;
    EXPECT_EVENTUALLY(paints.count >= moving + 3) << "; the bar was held off by the window's other compositions";
}
