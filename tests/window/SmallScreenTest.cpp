// The window on a laptop's 1366 × 768 screen (this test program runs on such a screen, tests/CMakeLists.txt).
#include "window/WindowFixture.h"

#include <QScreen>

TEST_F(WindowTest, OnA1366By768ScreenTheWholeWindowIsOnScreen)
{
    openWindow();
    const QRect available = window->screen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(1366, 768));

    EXPECT_EQ(window->frameGeometry(), available);
    EXPECT_EQ(window->minimumSize(), QSize(1360, 768));
    // Every control of the bottom edge is on the screen, the status bar and the hint line too.
    for (const char* control : {"stat1", "pnl10", "lv2"}) {
        auto* widget = find<QWidget>(control);
        const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        EXPECT_TRUE(available.contains(onScreen)) << control;
    }
}
