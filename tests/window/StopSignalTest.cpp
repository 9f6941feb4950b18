// SIGTERM (a logout, `kill`), SIGINT and SIGHUP end the window as its close box does.
#include "app/StopSignals.h"
#include "lists/ImageListModel.h"
#include "platform/desktop/QtMessageBoxes.h"
#include "support/ModalDriver.h"
#include "window/CloseOnStopSignal.h"
#include "window/WindowFixture.h"

#include <QFile>
#include <QTabWidget>
#include <QTableView>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

QString picture(int number)
{
    return QStringLiteral("https://img.example.com/p%1.jpg").arg(number);
}

std::string SignalName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP";
}

void WaitForClose(const QWidget& window)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000)) << "the window stays open";
}

// After an extraction, with its gallery written to the preview file.
class StopSignalTest : public EditTabWindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EditTabWindowTest::SetUp();
        CloseOnStopSignal(stopSignals, *window);
    }

    StopSignals stopSignals;
};

// With the real message boxes, which wait for the user in an event loop of their own.
class StopSignalQuestionTest : public WindowTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        platform.messages = &boxes;
        openWindow();
        boxes.setOwner(window.get());
        CloseOnStopSignal(stopSignals, *window);
    }

    QtMessageBoxes boxes;
    StopSignals stopSignals;
};

} // namespace

TEST_P(StopSignalTest, ARunningCommandIsCancelledAndTheWindowClosesWithItsPreviewFile)
{
    ASSERT_TRUE(QFile::exists(previewFile()));
    downloader.hold(true);
    loadPage({{picture(1), 70000}, {picture(2), 70000}});
    click("btn2");
    ASSERT_TRUE(window->isBusy());

    ::kill(::getpid(), GetParam());
    WaitForClose(*window);

    EXPECT_EQ(stopSignals.received(), GetParam());
    EXPECT_EQ(downloader.cancelledCount(), 2); // both pictures were still coming
    EXPECT_EQ(downloader.pendingCount(), 0);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(column("lv1", 1).size(), 5) << "the list of the earlier extraction stays as it was";
    EXPECT_FALSE(QFile::exists(previewFile()));
}

TEST_P(StopSignalTest, WithoutACommandTheWindowClosesAtOnce)
{
    ::kill(::getpid(), GetParam());
    WaitForClose(*window);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(previewFile()));
}

// A question open when the signal comes is answered as Esc answers it: nothing is deleted.
TEST_P(StopSignalQuestionTest, AnOpenQuestionIsAnsweredNoAndTheWindowCloses)
{
    auto* list = find<QTableView>("lv1");
    auto* images = qobject_cast<ImageListModel*>(list->model());
    ASSERT_NE(images, nullptr);
    images->appendRows({{QStringLiteral("第 01 张"), picture(1), QStringLiteral("68K"), false}});
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    list->selectRow(0);

    const int signalNumber = GetParam();
    ModalDriver::onNextModal([signalNumber](QWidget*) { ::kill(::getpid(), signalNumber); });
    click("btn3"); // "确定要删除吗？" waits for an answer until the signal comes
    WaitForClose(*window);

    EXPECT_EQ(stopSignals.received(), GetParam());
    EXPECT_EQ(images->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(EverySignal, StopSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), SignalName);
INSTANTIATE_TEST_SUITE_P(EverySignal, StopSignalQuestionTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), SignalName);
