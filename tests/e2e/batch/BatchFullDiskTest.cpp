/*
 * Runs webpix against three 100 KB pictures with a disk too small for them, first as the output
 * folder and then as the temporary folder. Each test mounts a tmpfs over a temporary directory,
 * skips itself if the mount fails, and otherwise leaves the unmounting to a scope guard. The
 * pictures come from a local server, and the checks read the exit code, the printed reasons and,
 * in the first test, the manifest and the files left on the disk.
 */
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Pictures that do not fit on the disk fail with the system's reason, in the text summary and in the manifest, and
// the run ends with 1. The disk is a tmpfs of 160 KiB, room for one of the three 100 KB pictures.
TEST(BatchFullDiskTest, PicturesThatDoNotFitFailWithTheReason)
{
    // Declared before the guard below and so destroyed after it: the tmpfs is unmounted first, and
    // then the directory it covered is removed.
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // A mount program that cannot be started also gives a value other than 0, so that case is
    // skipped too. The size of 160 KiB is 163840 bytes: one picture of 100000 leaves 63840, too
    // little for a second.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=160k"), QStringLiteral("tmpfs"), disk.path()}) != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root and a system that allows mounts; neither is here";
    }
    // Set up only once the mount has worked, and run on each way out of the test, failed
    // assertions included. The -l option detaches the mount even if something still has it open.
    const auto unmount = qScopeGuard([&disk] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), disk.path()});
    });
    TestHttpServer server;
    QString body;
    for (int i = 1; i <= 3; ++i) {
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
        // The fill is the digit of the picture's number, so the bytes tell which picture a file
        // holds.
        server.serve(QStringLiteral("/p%1.jpg").arg(i), jpegBytes(100 * 1000, char('0' + i)),
                     QStringLiteral("image/jpeg"));
    }
    server.serve(QStringLiteral("/shop.html"), page(body), QStringLiteral("text/html"));
    QTemporaryDir work;

    const BatchProcessResult text = RunWebpix(
        {QStringLiteral("--batch"), server.url(QStringLiteral("/shop.html")), QStringLiteral("--out"), disk.path()},
        work.path());

    ASSERT_TRUE(text.finished);
    // One saved picture does not make up for two failed ones: the run still ends with 1.
    EXPECT_EQ(text.exitCode, 1) << text.err.toStdString();
    EXPECT_THAT(text.out.toStdString(), HasSubstr("saved:            1\n"));
    EXPECT_THAT(text.out.toStdString(), HasSubstr("failed:           2\n"));
    // One line for each failed picture, in agreement with the count of 2 above.
    EXPECT_EQ(text.out.count(" (no space left on device)\n"), 2) << text.out.toStdString();
    EXPECT_THAT(text.out.toStdString(),
                HasSubstr("failed picture:   " + server.url(QStringLiteral("/p2.jpg")).toStdString() +
                          " (no space left on device)\n"));

    // Again into the full folder: nothing fits now, and the picture saved before stays.
    const BatchProcessResult json =
        RunWebpix({QStringLiteral("--batch"), server.url(QStringLiteral("/shop.html")), QStringLiteral("--out"),
                   disk.path(), QStringLiteral("--overwrite"), QStringLiteral("--json")},
                  work.path());

    ASSERT_TRUE(json.finished);
    EXPECT_EQ(json.exitCode, 1) << json.err.toStdString();
    const QJsonArray pictures = QJsonDocument::fromJson(json.out).object().value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 3) << json.out.toStdString();
    for (const QJsonValue& picture : pictures) {
        EXPECT_EQ(picture[QStringLiteral("status")].toString(), QStringLiteral("failed"));
        EXPECT_EQ(picture[QStringLiteral("reason")].toString(), QStringLiteral("no space left on device"));
        // A failed row has no file key at all, even for p1.jpg, whose file from the first run is
        // still in the folder.
        EXPECT_TRUE(picture[QStringLiteral("file")].isUndefined());
    }
    const QStringList folders = QDir(disk.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
    // Still one folder after two runs: the second went into the folder of the first.
    ASSERT_EQ(folders.size(), 1);
    const QString folder = disk.filePath(folders.first());
    // Hidden files are listed too, so a half-written file left behind under a dotted name would
    // show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.jpg")});
    // Overwriting was asked for but could not be done, and the old file must still be whole, not
    // cut short or emptied.
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), jpegBytes(100 * 1000, '1'));
}

// A full temporary folder ($TMPDIR, where each picture is kept while it is measured) is named in the reason, so it
// is not taken for the disk of the picture folder; the picture folder stays untouched.
TEST(BatchFullDiskTest, AFullTemporaryFolderIsNamedInTheReason)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=160k"), QStringLiteral("tmpfs"), disk.path()}) != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root and a system that allows mounts; neither is here";
    }
    const auto unmount = qScopeGuard([&disk] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), disk.path()});
    });
    TestHttpServer server;
    QString body;
    for (int i = 1; i <= 3; ++i) {
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
        server.serve(QStringLiteral("/p%1.jpg").arg(i), jpegBytes(100 * 1000, char('0' + i)),
                     QStringLiteral("image/jpeg"));
    }
    server.serve(QStringLiteral("/shop.html"), page(body), QStringLiteral("text/html"));
    QTemporaryDir work;
    // Lies outside the small disk, so space in the output folder is not what runs out.
    QTemporaryDir out;

    // The small disk is passed as the last argument and has to come back as the temporary folder
    // in the reason below.
    const BatchProcessResult result = RunWebpixAndSignal(
        {QStringLiteral("--batch"), server.url(QStringLiteral("/shop.html")), QStringLiteral("--out"), out.path()},
        work.path(), 0, {}, disk.path());

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // Ends in the middle of a name and leaves the bracket open, because the rest of the folder's
    // name is not known here.
    const QString reason =
        QStringLiteral(" (no space left on device in the temporary folder %1/webpix-").arg(disk.path());
    // A lower bound only; the next check adds that the run must not report every picture as
    // failed.
    EXPECT_GE(result.out.count(reason.toUtf8()), 2) << result.out.toStdString();
    EXPECT_THAT(result.out.toStdString(), Not(HasSubstr("every picture failed"))) << "one fits";
}

} // namespace
