#include "batch/BatchSummary.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

BatchSummary sample()
{
    BatchSummary summary;
    summary.url = QStringLiteral("http://127.0.0.1:8080/图.html");
    summary.found = 12;
    summary.kept = 5;
    summary.saved = 3;
    summary.failed = 2;
    summary.skipped = 1;
    summary.folder = QStringLiteral("/tmp/out/QxImg1524");
    summary.exitCode = 1;
    summary.loadSeconds = 1.23456;
    summary.extractSeconds = 0.5;
    summary.saveSeconds = 0.0004;
    return summary;
}

TEST(BatchSummaryTest, JsonHoldsEveryCountAndPhaseTime)
{
    const QJsonDocument document = QJsonDocument::fromJson(sample().toJson());
    ASSERT_TRUE(document.isObject());
    const QJsonObject object = document.object();

    EXPECT_EQ(object.value("url").toString(), QStringLiteral("http://127.0.0.1:8080/图.html"));
    EXPECT_EQ(object.value("found").toInt(), 12);
    EXPECT_EQ(object.value("kept").toInt(), 5);
    EXPECT_EQ(object.value("saved").toInt(), 3);
    EXPECT_EQ(object.value("failed").toInt(), 2);
    EXPECT_EQ(object.value("skipped").toInt(), 1);
    EXPECT_EQ(object.value("folder").toString(), QStringLiteral("/tmp/out/QxImg1524"));
    EXPECT_EQ(object.value("exitCode").toInt(), 1);
    EXPECT_FALSE(object.contains("error"));
    const QJsonObject seconds = object.value("seconds").toObject();
    EXPECT_DOUBLE_EQ(seconds.value("load").toDouble(), 1.23456);
    EXPECT_DOUBLE_EQ(seconds.value("scroll").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(seconds.value("extract").toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(seconds.value("save").toDouble(), 0.0004); // a fast phase still shows that it ran
    // One line, so that a script can read it with a line reader.
    EXPECT_FALSE(sample().toJson().contains('\n'));
}

TEST(BatchSummaryTest, JsonNamesTheErrorOfARunThatEndedEarly)
{
    BatchSummary summary;
    summary.exitCode = 2;
    summary.error = QStringLiteral("无法打开网页 http://x/: refused");
    const QJsonObject object = QJsonDocument::fromJson(summary.toJson()).object();
    EXPECT_EQ(object.value("exitCode").toInt(), 2);
    EXPECT_EQ(object.value("error").toString(), summary.error);
}

TEST(BatchSummaryTest, TextNamesEveryCountAndTheFolder)
{
    const QString text = sample().toText();
    for (const char* line :
         {"pictures found:   12\n", "larger than min:  5\n", "saved:            3\n", "failed:           2\n",
          "skipped:          1\n", "folder:           /tmp/out/QxImg1524\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " in\n" << text.toStdString();
}

TEST(BatchSummaryTest, OnlyAFullSaveEndsWithZero)
{
    const struct
    {
        int failed;
        int skipped;
        int exitCode;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {3, 2, 1}};
    for (const auto& c : cases) {
        BatchSummary summary;
        summary.failed = c.failed;
        summary.skipped = c.skipped;
        EXPECT_EQ(summary.countsExitCode(), c.exitCode) << c.failed << " failed, " << c.skipped << " skipped";
    }
}

} // namespace
