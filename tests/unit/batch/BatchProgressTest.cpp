/*
 * Drives BatchProgress with a sink that appends to a byte array, so the exact bytes written for a
 * log (false) and for a terminal (true) can be compared.
 */
#include "batch/BatchProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchProgressTest, ALogGetsOneLinePerStep)
{
    QByteArray written;
    BatchProgress progress(false, [&written](const QByteArray& text) { written += text; });

    progress.phase(QStringLiteral("probing 2 pictures"));
    progress.step(1, 2, QStringLiteral("probed"));
    progress.step(2, 2, QStringLiteral("probed"));

    EXPECT_EQ(written, QByteArray("webpix: probing 2 pictures\n[1/2] probed\n[2/2] probed\n"));
}

TEST(BatchProgressTest, ATerminalGetsOneBarRedrawnInPlace)
{
    QByteArray written;
    BatchProgress progress(true, [&written](const QByteArray& text) { written += text; });

    progress.step(1, 3, QStringLiteral("saved"));
    progress.phase(QStringLiteral("interrupted")); // a phase line never lands on the bar's line
    progress.step(3, 3, QStringLiteral("saved"));

    // The bar is 30 cells wide, so step 1 of 3 fills 10. Its line stays open until a phase or the
    // last step ends it with a newline.
    const QByteArray bar1 = "\r[" + QByteArray(10, '#') + QByteArray(20, '.') + "] 1/3 saved   ";
    const QByteArray bar3 = "\r[" + QByteArray(30, '#') + "] 3/3 saved   \n";
    EXPECT_EQ(written, bar1 + "\nwebpix: interrupted\n" + bar3);
}

} // namespace
