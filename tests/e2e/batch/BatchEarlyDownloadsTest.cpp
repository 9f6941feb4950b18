// A batch run starts downloading the pictures a page shows while the page still loads, and takes them over once the
// page is read for good: the list, the bytes and the requests are those of a run that waited for the page.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The page shows a.jpg and gone.jpg at once, then waits for a script that takes seconds to come and swaps gone.jpg
// for b.jpg; c.jpg follows the script. The run sees a.jpg and gone.jpg long before the page has loaded.
TEST(BatchEarlyDownloadsTest, PicturesStartWhileThePageLoadsAndWhatItNoLongerShowsGoes)
{
    TestHttpServer server;
    QTemporaryDir work;
    QTemporaryDir out;
    ASSERT_TRUE(work.isValid() && out.isValid());
    server.serve(QStringLiteral("/page.html"),
                 page(QStringLiteral("<img src=\"p/a.jpg\"><img src=\"p/gone.jpg\">"
                                     "<script src=\"slow.js\"></script><img src=\"p/c.jpg\">")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/slow.js"), "document.images[1].src = 'p/b.jpg';", QStringLiteral("text/javascript"));
    server.delay(QStringLiteral("/slow.js"), 6000);
    const QByteArray a = jpegBytes(70 * 1024, 'a');
    const QByteArray b = jpegBytes(80 * 1024, 'b');
    const QByteArray c = jpegBytes(90 * 1024, 'c');
    server.serve(QStringLiteral("/p/a.jpg"), a, QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/p/gone.jpg"), jpegBytes(60 * 1024, 'g'), QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/p/b.jpg"), b, QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/p/c.jpg"), c, QStringLiteral("image/jpeg"));

    const BatchProcessResult result = RunWebpix({QStringLiteral("--batch"), server.url(QStringLiteral("/page.html")),
                                                 QStringLiteral("--out"), out.path(), QStringLiteral("--json")},
                                                work.path());
    ASSERT_TRUE(result.finished) << text(result.err);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);

    const QJsonObject summary = QJsonDocument::fromJson(result.out.trimmed()).object();
    QStringList addresses;
    for (const QJsonValue& picture : summary.value(QStringLiteral("pictures")).toArray())
        addresses.append(picture.toObject().value(QStringLiteral("address")).toString());
    EXPECT_EQ(addresses, (QStringList{server.url(QStringLiteral("/p/a.jpg")), server.url(QStringLiteral("/p/b.jpg")),
                                      server.url(QStringLiteral("/p/c.jpg"))}));
    const QString folder = summary.value(QStringLiteral("folder")).toString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), a);
    EXPECT_EQ(readFile(folder + QStringLiteral("/2.jpg")), b);
    EXPECT_EQ(readFile(folder + QStringLiteral("/3.jpg")), c);
    // Each picture once, the one the page stopped showing at most once.
    EXPECT_EQ(server.requestCount(QStringLiteral("/p/a.jpg")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/p/b.jpg")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/p/c.jpg")), 1);
    EXPECT_LE(server.requestCount(QStringLiteral("/p/gone.jpg")), 1);
    // a.jpg was asked for while the page waited for its script.
    const QList<qint64> scriptAsked = server.requestTimes(QStringLiteral("/slow.js"));
    const QList<qint64> pictureAsked = server.requestTimes(QStringLiteral("/p/a.jpg"));
    ASSERT_EQ(scriptAsked.size(), 1);
    ASSERT_EQ(pictureAsked.size(), 1);
    EXPECT_LT(pictureAsked.first(), scriptAsked.first() + 6000) << "a.jpg was not downloaded during the load";
}

// While a script of the page keeps its thread busy, nobody can ask the page anything; the pictures its parser had
// added before the script ran are on their way all the same, with the Referer the page's policy allows (the page
// names its policy: one that only a header could tell would wait for the header's answer, which the busy thread
// holds up). The script's last act asks for done.txt.
TEST(BatchEarlyDownloadsTest, PicturesAddedBeforeABusyScriptStartWhileItRuns)
{
    TestHttpServer server;
    QTemporaryDir work;
    QTemporaryDir out;
    ASSERT_TRUE(work.isValid() && out.isValid());
    server.serve(QStringLiteral("/page.html"),
                 page(QStringLiteral("<meta name=\"referrer\" content=\"origin\">"
                                     "<img src=\"p/a.jpg\"><img src=\"p/b.jpg\">"
                                     "<script>var end = Date.now() + 3000; while (Date.now() < end) {}"
                                     " fetch('done.txt');</script><img src=\"p/c.jpg\">")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/done.txt"), "done", QStringLiteral("text/plain"));
    const QByteArray a = jpegBytes(70 * 1024, 'a');
    const QByteArray b = jpegBytes(80 * 1024, 'b');
    const QByteArray c = jpegBytes(90 * 1024, 'c');
    server.serve(QStringLiteral("/p/a.jpg"), a, QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/p/b.jpg"), b, QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/p/c.jpg"), c, QStringLiteral("image/jpeg"));
    server.requireHeader(QStringLiteral("/p/a.jpg"), QStringLiteral("Referer"), server.url(QStringLiteral("/")));

    const BatchProcessResult result = RunWebpix({QStringLiteral("--batch"), server.url(QStringLiteral("/page.html")),
                                                 QStringLiteral("--out"), out.path(), QStringLiteral("--json")},
                                                work.path());
    ASSERT_TRUE(result.finished) << text(result.err);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);

    const QString folder =
        QJsonDocument::fromJson(result.out.trimmed()).object().value(QStringLiteral("folder")).toString();
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), a);
    EXPECT_EQ(readFile(folder + QStringLiteral("/2.jpg")), b);
    EXPECT_EQ(readFile(folder + QStringLiteral("/3.jpg")), c);
    for (const QString& picture : {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg"), QStringLiteral("/p/c.jpg")})
        EXPECT_EQ(server.requestCount(picture), 1) << picture.toStdString();
    const QList<qint64> scriptDone = server.requestTimes(QStringLiteral("/done.txt"));
    ASSERT_EQ(scriptDone.size(), 1);
    for (const QString& picture : {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")}) {
        const QList<qint64> asked = server.requestTimes(picture);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_LT(asked.first(), scriptDone.first()) << picture.toStdString() << " waited for the script";
    }
}

} // namespace
