// The gauge g1 tells how far the running command has come: done of total, from 0 % as it starts to 100 % by the
// time its message shows, standing where Esc stopped it; and it repaints at a pace the window can afford.
#include "window/WindowFixture.h"

#include "support/Eventually.h"
#include "support/PendingEvents.h"

#include "lists/ImageListModel.h"
#include "window/Gauge.h"
#include "window/RepaintPace.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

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

class GaugeWindowTest : public ExtractionWindowTest
{
protected:
    void SetUp() override
    {
        ExtractionWindowTest::SetUp();
        ASSERT_TRUE(target.isValid());
        shell.folderToChoose = target.path();
        paintCounter = std::make_unique<PaintCounter>(gauge());
        // Each message with what the gauge showed on the screen as it opened.
        messages.whileShown = [this](const MessageRequest& request) {
            gaugeAtMessages.append(request.text.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(" @ ") +
                                   paints().lastPainted);
        };
    }

    Gauge* gauge() const { return find<Gauge>("g1"); }
    const PaintCounter& paints() const { return *paintCounter; }

    QTemporaryDir target;
    std::unique_ptr<PaintCounter> paintCounter;
    QStringList gaugeAtMessages;
};

} // namespace

TEST_F(GaugeWindowTest, TheGaugeRepaintsAtAHumanRateHoweverFastPicturesComeIn)
{
    QList<PagePicture> pictures;
    for (int number = 1; number <= 400; ++number)
        pictures.append({picture(number), 100});
    loadPage(pictures);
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
    // The interval follows what the window's compositions cost, never less than the shortest (a loaded machine
    // composes more slowly); the first value and the last one paint at once.
    EXPECT_LE(paints().count, 2 + milliseconds / RepaintPace::ShortestIntervalMs)
        << paints().count << " repaints in " << milliseconds << " ms";
    EXPECT_EQ(paints().lastPainted, QStringLiteral("100%"));
}

// A gauge of its own, so that no composition of the window sets its interval meanwhile.
TEST_F(GaugeWindowTest, TheGaugeWaitsAnIntervalAfterAnyCompositionButIsNeverHeldOffForGood)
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

TEST_F(GaugeWindowTest, EachCommandCountsFromZeroAndShowsAHundredByTheTimeItsMessageOpens)
{
    extract({{picture(1), 70000}, {picture(2), 70000}});
    EXPECT_EQ(gaugeAtMessages, QStringList{QStringLiteral("成功解析大于 50 KB, 的图片为 2 张！ @ 100%")});
    ASSERT_EQ(gauge()->text(), QStringLiteral("100%"));

    // The next extraction starts from nothing done, not from the last one's end.
    downloader.hold(true);
    loadPage({{picture(3), 70000}, {picture(4), 70000}, {picture(5), 70000}, {picture(6), 70000}});
    click("btn2");
    EXPECT_EQ(gauge()->text(), QStringLiteral("0%"));
    EXPECT_EQ(paints().lastPainted, QStringLiteral("0%"));
    QStringList values;
    while (downloader.pendingCount() > 0) {
        ASSERT_TRUE(downloader.finishNext(downloader.pendingCount() - 1)); // out of order, as downloads come in
        values.append(gauge()->text());
    }
    finishCommand();
    EXPECT_EQ(values, (QStringList{"25%", "50%", "75%", "100%"}));
    EXPECT_EQ(gaugeAtMessages.last(), QStringLiteral("成功解析大于 50 KB, 的图片为 4 张！ @ 100%"));

    // Saving counts its own pictures, three of which are downloaded.
    auto* images = qobject_cast<ImageListModel*>(find<QTableView>("lv1")->model());
    images->appendRows({{QStringLiteral("第 05 张"), picture(7), QStringLiteral("68K"), false},
                        {QStringLiteral("第 06 张"), picture(8), QStringLiteral("68K"), false},
                        {QStringLiteral("第 07 张"), picture(9), QStringLiteral("68K"), false}});
    for (int number = 7; number <= 9; ++number)
        downloader.serveSize(picture(number), 70000);
    click("btn5");
    EXPECT_EQ(paints().lastPainted, QStringLiteral("0%"));
    ASSERT_TRUE(downloader.finishNext());
    EXPECT_EQ(gauge()->text(), QStringLiteral("14%")) << "one of seven: the four kept ones are copied later";
    downloader.hold(false);
    downloader.finishAll();
    finishCommand();
    EXPECT_EQ(gaugeAtMessages.last(), QStringLiteral("图片下载完成！ @ 100%"));
}

TEST_F(GaugeWindowTest, EscLeavesTheGaugeWhereTheCommandStopped)
{
    downloader.hold(true);
    loadPage({{picture(1), 70000}, {picture(2), 70000}, {picture(3), 70000}, {picture(4), 70000}});
    click("btn2");
    ASSERT_TRUE(downloader.finishNext(2));
    // The window composed just now: the bar's change waits for its pace.
    gauge()->windowComposed();
    ASSERT_TRUE(downloader.finishNext());
    ASSERT_EQ(gauge()->text(), QStringLiteral("50%"));

    QTest::keyClick(find<QTableView>("lv1"), Qt::Key_Escape);
    ASSERT_FALSE(window->isBusy());
    EXPECT_EQ(paints().lastPainted, QStringLiteral("50%")) << "shown as the command stops";
    EXPECT_EQ(downloader.pendingCount(), 0);
    EXPECT_EQ(gauge()->text(), QStringLiteral("50%"));
}
