// The gauge g1 tells how far the running command has come: done of total, from 0 % as it starts to 100 % by the
// time its message shows, standing where Esc stopped it; and it repaints at a pace the window can afford.
#include "window/WindowFixture.h"

#include "lists/ImageListModel.h"
#include "window/Gauge.h"
#include "window/RepaintPace.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

QString picture(int number)
{
    return QStringLiteral("https://img.example.com/p%1.jpg").arg(number);
}

// Counts the gauge's repaints and keeps the text of the last one.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(Gauge* gauge) : m_gauge(gauge) { gauge->installEventFilter(this); }
    int count = 0;
    QString lastPainted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            lastPainted = m_gauge->text();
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

TEST_F(GaugeWindowTest, TheGaugeWaitsAnIntervalAfterAnyCompositionButIsNeverHeldOffForGood)
{
    // A gauge of its own: the window would set the interval from its own compositions.
    Gauge own;
    own.resize(123, 18);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    PaintCounter ownPaints(&own);
    const auto gauge = [&own] { return &own; };
    const auto paints = [&ownPaints]() -> const PaintCounter& { return ownPaints; };
    gauge()->setRepaintInterval(200);
    gauge()->setMaximum(100);
    QTest::qWait(300);

    // Something else composed the window just now: the bar's change waits for the rest of the interval.
    gauge()->windowComposed();
    gauge()->setValue(50);
    const int before = paints().count;
    QTest::qWait(100);
    EXPECT_EQ(paints().count, before) << "repainted within the interval of a composition";
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints().lastPainted == QStringLiteral("50%"); }, 1000));

    // A window that composes all the time (a page's animation) still lets the bar move.
    QElapsedTimer elapsed;
    elapsed.start();
    int value = 50;
    while (elapsed.elapsed() < 900) {
        gauge()->windowComposed();
        gauge()->setValue(++value);
        QTest::qWait(20);
    }
    EXPECT_GE(paints().count, before + 3) << "the bar was held off by the window's other compositions";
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
