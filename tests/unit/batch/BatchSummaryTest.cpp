/*
 * Checks what a BatchSummary gives its callers: one line of JSON, a block of text, and the exit
 * code that follows from its counts. Some tests fill the counts by hand, so that formatting is
 * tested alone; others let countStatuses work them out from manifest rows, which ties the numbers
 * to each picture's own status. Both ways fill the same fields, which the outputs and the exit
 * code are then made from.
 */
#include "batch/BatchSummary.h"

#include "extract/PictureManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Scroll time, error and five of the seven drop rules are left at their defaults, so the tests
// also see how unset fields are written.
BatchSummary sample()
{
    BatchSummary summary;
    summary.url = QStringLiteral("http://127.0.0.1:8080/图.html");
    summary.found = 12;
    summary.kept = 5;
    summary.saved = 3;
    summary.failed = 2;
    summary.skipped = 1;
    summary.dropped.size = 3;
    summary.dropped.duplicate = 1;
    summary.hints = {QStringLiteral("3 pictures of 50 KB or less left out: --min-kb 0 keeps them")};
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
    // Every rule by its name, so that a script need not know which were given.
    EXPECT_EQ(
        object.value("dropped").toObject(),
        (QJsonObject{
            {"address", 0}, {"archived", 0}, {"size", 3}, {"type", 0}, {"width", 0}, {"height", 0}, {"duplicate", 1}}));
    EXPECT_EQ(object.value("hints").toArray(),
              QJsonArray{QStringLiteral("3 pictures of 50 KB or less left out: --min-kb 0 keeps them")});
    EXPECT_EQ(object.value("folder").toString(), QStringLiteral("/tmp/out/QxImg1524"));
    EXPECT_EQ(object.value("exitCode").toInt(), 1);
    // An empty error leaves the key out altogether, so a script can test for its presence.
    EXPECT_FALSE(object.contains("error"));
    const QJsonObject seconds = object.value("seconds").toObject();
    // The times are written unrounded: 1.23456 must come back as the same number, and scroll,
    // which sample leaves unset, as 0.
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

TEST(BatchSummaryTest, TextNamesEveryCountEachRuleLeavingOutAndTheHints)
{
    BatchSummary summary = sample();
    // The flag picks the label: false gives a failed picture line, true a skipped picture line.
    // The list does not alter the counts, so failed stays 2. The left out total is the sum of the
    // rules, 3 + 1 = 4, and rules that dropped nothing get no line.
    summary.unsaved = {UnsavedPicture{QStringLiteral("http://img.example/gone.jpg"), false, QStringLiteral("HTTP 404")},
                       UnsavedPicture{QString(), true, QStringLiteral("the picture has no address")}};
    EXPECT_EQ(summary.toText().toStdString(),
              "pictures found:   12\n"
              "kept:             5\n"
              "saved:            3\n"
              "failed:           2\n"
              "skipped:          1\n"
              "left out:         4\n"
              "  size:           3\n"
              "  duplicate:      1\n"
              "folder:           /tmp/out/QxImg1524\n"
              "failed picture:   http://img.example/gone.jpg (HTTP 404)\n"
              "skipped picture:  (no address) (the picture has no address)\n"
              "hint:             3 pictures of 50 KB or less left out: --min-kb 0 keeps them\n");
}

// The row's state follows from the arguments: a file means saved, an unsavedReason means failed
// or, with unsavedSkipped, skipped, and a kept row with neither was not reached.
ManifestPicture manifestRow(const char* address, qint64 bytes, bool kept, const char* file = "",
                            const char* unsavedReason = "", bool unsavedSkipped = false)
{
    ManifestPicture picture;
    picture.address = QString::fromLatin1(address);
    picture.bytes = bytes;
    picture.kept = kept;
    picture.file = QString::fromLatin1(file);
    picture.unsavedReason = QString::fromLatin1(unsavedReason);
    picture.unsavedSkipped = unsavedSkipped;
    // Negative bytes mark a picture that was not received: with an address it counts as failed,
    // without one as skipped.
    if (bytes < 0)
        picture.failure = *address ? QStringLiteral("HTTP 404") : QStringLiteral("the picture has no address");
    // A rule can only drop a picture that was received, so 900 bytes and not kept gives size,
    // while -1 bytes leaves dropped unset.
    if (!kept && bytes >= 0)
        picture.dropped = QStringLiteral("size");
    return picture;
}

// The summary counts each picture as the manifest's status says, and the exit code follows: an element without an
// address is skipped in both and fails nothing; every other picture that was not saved makes the exit code 1.
TEST(BatchSummaryTest, CountsAgreeWithTheManifestAndTheExitCode)
{
    const ManifestPicture saved = manifestRow("http://x/a.jpg", 90000, true, "1.jpg");
    const ManifestPicture dropped = manifestRow("http://x/icon.png", 900, false);
    const ManifestPicture noAddress = manifestRow("", -1, false);
    const ManifestPicture notFound = manifestRow("http://x/gone.jpg", -1, false);
    const ManifestPicture saveFailed = manifestRow("http://x/b.jpg", 90000, true, "", "no space left on device");
    const ManifestPicture notPicture = manifestRow("http://x/c.jpg", 90000, true, "", "not a picture: HTML page", true);
    const ManifestPicture notReached = manifestRow("http://x/d.jpg", 90000, true);
    // The exit code is 0 only when failed is 0 and skipped equals withoutAddress. WithoutAddress
    // has 2 and 2, so it gives 0; NoPicture has 2 skipped but 1 without an address, so it gives 1.
    const struct
    {
        const char* name;
        QList<ManifestPicture> manifest;
        int failed;
        int skipped;
        int withoutAddress;
        int notReached;
        // The length of unsaved. Pictures not reached are counted as skipped but not listed, so
        // RunEndedBeforeSaving expects 2 skipped and 0 here.
        qsizetype listed;
        int exitCode;
    } cases[] = {
        {"SavedAndDropped", {saved, dropped}, 0, 0, 0, 0, 0, 0},
        {"WithoutAddress", {saved, noAddress, noAddress}, 0, 2, 2, 0, 2, 0},
        {"NotDownloaded", {notFound, noAddress}, 1, 1, 1, 0, 2, 1},
        {"SaveFailed", {saved, saveFailed}, 1, 0, 0, 0, 1, 1},
        {"NoPicture", {notPicture, noAddress}, 0, 2, 1, 0, 2, 1},
        {"RunEndedBeforeSaving", {saved, notReached, notReached}, 0, 2, 0, 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BatchSummary summary;
        summary.countStatuses(c.manifest);
        // The statuses are counted again from the rows themselves, so a change to status() that
        // countStatuses does not share shows up as a difference.
        int failedStatuses = 0;
        int skippedStatuses = 0;
        for (const ManifestPicture& picture : c.manifest) {
            failedStatuses += picture.status() == QLatin1String("failed") ? 1 : 0;
            skippedStatuses += picture.status() == QLatin1String("skipped") ? 1 : 0;
        }
        EXPECT_EQ(summary.failed, failedStatuses);
        EXPECT_EQ(summary.skipped, skippedStatuses);
        EXPECT_EQ(summary.failed, c.failed);
        EXPECT_EQ(summary.skipped, c.skipped);
        EXPECT_EQ(summary.withoutAddress, c.withoutAddress);
        EXPECT_EQ(summary.notReached, c.notReached);
        EXPECT_EQ(summary.unsaved.size(), c.listed);
        EXPECT_EQ(summary.countsExitCode(), c.exitCode);
    }
    EXPECT_EQ(noAddress.status(), "skipped");
    EXPECT_EQ(noAddress.reason(), "the picture has no address");
}

TEST(BatchSummaryTest, TheKeptPicturesARunEndedBeforeAreOneLine)
{
    BatchSummary summary;
    // Both rows are kept but have neither a file nor a reason, so they become one line with a
    // count of 2 instead of a line each.
    summary.countStatuses({manifestRow("http://x/d.jpg", 90000, true), manifestRow("http://x/e.jpg", 90000, true)});
    summary.cancelled = true;
    EXPECT_TRUE(summary.toText().endsWith(
        QStringLiteral("not reached:      2 kept pictures were not saved: the run ended before them\n"
                       "cancelled:        yes\n")))
        << summary.toText().toStdString();
}

TEST(BatchSummaryTest, OnlyAFullSaveEndsWithZero)
{
    const struct
    {
        int failed;
        int skipped;
        int withoutAddress; // of the skipped
        // {0, 2, 2} still ends with 0 because both skipped elements had no address; {0, 2, 1} does
        // not, as one of them had an address.
        int exitCode;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {3, 2, 0, 1}, {0, 2, 2, 0}, {0, 2, 1, 1}};
    for (const auto& c : cases) {
        BatchSummary summary;
        summary.failed = c.failed;
        summary.skipped = c.skipped;
        summary.withoutAddress = c.withoutAddress;
        EXPECT_EQ(summary.countsExitCode(), c.exitCode) << c.failed << " failed, " << c.skipped << " skipped";
    }
}

} // namespace
