// A page whose pictures are partly in its frames: one of its own origin that holds a frame of another, and one of
// another origin (another port of 127.0.0.1).
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Takes the head apart from the body so that a frame can carry its own referrer policy. The text
// is encoded as UTF-8 to match the charset it declares.
QByteArray document(const QString& head, const QString& body)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") + head +
            QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// One row serves both sides of the test: its bytes are put on the server, and the manifest entry
// at the same index is then compared with it. The order of the list is therefore the expected
// order.
struct Served
{
    // Not owned; the server must outlive the row.
    TestHttpServer* server;
    QString path;
    QByteArray bytes;
    QString frame;   // the manifest's "frame"; empty for the page's own pictures
    QString referer; // what the download sent; empty for none
};

// The page holds two frames, and the first of them holds a third. Order is depth first: the page,
// the same-origin frame, the frame nested in it, then the cross-origin frame, so the nested
// frame's picture comes before those of the page's second frame.
TEST(BatchFramesTest, FramePicturesFollowThePagesOwnInFrameOrderAndNameTheirFrame)
{
    TestHttpServer site;
    TestHttpServer other;
    const QString page = site.url(QStringLiteral("/page.html"));
    const QString sameFrame = site.url(QStringLiteral("/same/frame.html"));
    const QString nestedFrame = other.url(QStringLiteral("/cross/nested.html"));
    const QString crossFrame = other.url(QStringLiteral("/cross/frame.html"));
    site.serve(QStringLiteral("/page.html"),
               document({}, QStringLiteral("<img src=\"top.jpg\"><iframe src=\"/same/frame.html\"></iframe>"
                                           "<iframe src=\"%1\"></iframe>")
                                .arg(crossFrame)),
               QStringLiteral("text/html"));
    // A same-origin frame with a cross-origin one inside it: the run has to reach a frame that is
    // not a direct child of the page.
    site.serve(QStringLiteral("/same/frame.html"),
               document({}, QStringLiteral("<img src=\"s1.jpg\"><iframe src=\"%1\"></iframe>").arg(nestedFrame)),
               QStringLiteral("text/html"));
    // The only document with a policy of its own; its picture has to be fetched without a Referer
    // even though it lies on the frame's own server.
    other.serve(QStringLiteral("/cross/nested.html"),
                document(QStringLiteral("<meta name=\"referrer\" content=\"no-referrer\">"),
                         QStringLiteral("<img src=\"n1.jpg\">")),
                QStringLiteral("text/html"));
    // One picture from the frame's own server and one from the page's, so a single frame shows
    // both forms of Referer: the whole address for c1.jpg, the origin alone for from-other.jpg.
    other.serve(QStringLiteral("/cross/frame.html"),
                document({}, QStringLiteral("<img src=\"c1.jpg\"><img src=\"%1\">")
                                 .arg(site.url(QStringLiteral("/from-other.jpg")))),
                QStringLiteral("text/html"));
    // An origin sent as a Referer ends in a slash, hence the address of the root path.
    const QString otherOrigin = other.url(QStringLiteral("/"));
    // In frame order, with the Referer each frame's own request would carry: its document's whole address to its
    // own origin, the origin alone to another, none under no-referrer.
    const QList<Served> pictures{
        {&site, QStringLiteral("/top.jpg"), jpegBytes(60 * 1024, 't'), {}, page},
        {&site, QStringLiteral("/same/s1.jpg"), jpegBytes(61 * 1024, 's'), sameFrame, sameFrame},
        {&other, QStringLiteral("/cross/n1.jpg"), jpegBytes(62 * 1024, 'n'), nestedFrame, {}},
        {&other, QStringLiteral("/cross/c1.jpg"), jpegBytes(63 * 1024, 'c'), crossFrame, crossFrame},
        {&site, QStringLiteral("/from-other.jpg"), jpegBytes(64 * 1024, 'o'), crossFrame, otherOrigin},
    };
    for (const Served& picture : pictures)
        picture.server->serve(picture.path, picture.bytes, QStringLiteral("image/jpeg"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    // Without --frames, the page's own picture alone, as ever.
    {
        // This run gets an output folder of its own, so the one of the second run holds a single
        // QxImg folder.
        QTemporaryDir out;
        const BatchProcessResult result =
            RunWebpix({QStringLiteral("--batch"), page, QStringLiteral("--json"), QStringLiteral("--out"), out.path()},
                      work.path());
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << text(result.err);
        const QJsonArray manifest =
            QJsonDocument::fromJson(result.out).object().value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(manifest.size(), 1);
        EXPECT_EQ(manifest.at(0).toObject().value(QStringLiteral("address")).toString(), site.url("/top.jpg"));
        // For the page's own pictures the key is absent, not empty.
        EXPECT_FALSE(manifest.at(0).toObject().contains(QStringLiteral("frame")));
    }
    // The first run has already fetched top.jpg from this server; the count marks where the second
    // run's requests begin.
    const int topRequestsBefore = site.requestCount(QStringLiteral("/top.jpg"));

    QTemporaryDir out;
    const BatchProcessResult result = RunWebpix({QStringLiteral("--batch"), page, QStringLiteral("--frames"),
                                                 QStringLiteral("--json"), QStringLiteral("--out"), out.path()},
                                                work.path());
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // The nested frame counts like the other two. The 4 pictures are one from each of the first
    // two frames and two from the last; top.jpg belongs to the page and is not among them.
    EXPECT_THAT(text(result.err), ::testing::HasSubstr("3 of 3 frames answered with 4 pictures"));

    const QJsonArray manifest =
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("pictures")).toArray();
    // The loop below reads both lists by the same index, so a different length ends the test here.
    ASSERT_EQ(manifest.size(), pictures.size()) << text(result.out);
    const QStringList folders = QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QString folder = out.filePath(folders.first());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const Served& picture = pictures.at(i);
        SCOPED_TRACE(picture.path.toStdString());
        const QJsonObject entry = manifest.at(i).toObject();
        EXPECT_EQ(entry.value(QStringLiteral("address")).toString(), picture.server->url(picture.path));
        EXPECT_EQ(entry.value(QStringLiteral("frame")).toString(), picture.frame);
        EXPECT_EQ(entry.contains(QStringLiteral("frame")), !picture.frame.isEmpty());
        // Files are numbered from 1 in manifest order, so the entry at index 0 is 1.jpg.
        EXPECT_EQ(readFile(folder + QStringLiteral("/%1.jpg").arg(i + 1)), picture.bytes);
        // The engine loads no pictures: every request is the run's, one per picture.
        const auto requests = picture.server->requestHeaders(picture.path);
        // Only top.jpg has requests from the first run to cut off. For the frame pictures the
        // whole list is taken, so the size check also shows that the run without --frames never
        // asked for them.
        const auto own = i == 0 ? requests.mid(topRequestsBefore) : requests;
        ASSERT_EQ(own.size(), 1);
        EXPECT_EQ(own.first().value(QStringLiteral("Referer")), picture.referer);
        // A missing header reads as an empty string above, so this line is what tells no Referer
        // from an empty one.
        EXPECT_EQ(own.first().contains(QStringLiteral("Referer")), !picture.referer.isEmpty());
    }
}

// A frame whose document never comes: the page never finishes loading, and the run, once --load-timeout has passed,
// leaves the frame out after a short wait instead of waiting for it.
TEST(BatchFramesTest, AFrameThatDoesNotAnswerIsLeftOutWithANote)
{
    TestHttpServer site;
    // The frame that hangs comes first, so the picture of the second shows that the run gets past
    // it.
    site.serve(QStringLiteral("/page.html"),
               document({}, QStringLiteral("<img src=\"top.jpg\"><iframe src=\"/stalled.html\"></iframe>"
                                           "<iframe src=\"/same.html\"></iframe>")),
               QStringLiteral("text/html"));
    site.stall(QStringLiteral("/stalled.html"));
    site.serve(QStringLiteral("/same.html"), document({}, QStringLiteral("<img src=\"s.jpg\">")),
               QStringLiteral("text/html"));
    const QByteArray top = jpegBytes(60 * 1024, 't');
    const QByteArray same = jpegBytes(61 * 1024, 's');
    site.serve(QStringLiteral("/top.jpg"), top, QStringLiteral("image/jpeg"));
    site.serve(QStringLiteral("/s.jpg"), same, QStringLiteral("image/jpeg"));
    QTemporaryDir work;
    QTemporaryDir out;
    ASSERT_TRUE(work.isValid() && out.isValid());

    const BatchProcessResult result =
        RunWebpix({QStringLiteral("--batch"), site.url(QStringLiteral("/page.html")), QStringLiteral("--frames"),
                   QStringLiteral("--load-timeout"), QStringLiteral("2"), QStringLiteral("--out"), out.path()},
                  work.path());

    ASSERT_TRUE(result.finished);
    // A frame left out is a note, not a failure: the run still ends with 0.
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QStringList folders = QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QString folder = out.filePath(folders.first());
    // The missing frame leaves no gap in the numbers; the picture of the second frame follows the
    // page's own as 2.jpg.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"1.jpg", "2.jpg"})) << text(result.err);
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), top);
    EXPECT_EQ(readFile(folder + QStringLiteral("/2.jpg")), same);
    // Named by its src: its document never came.
    EXPECT_THAT(text(result.err),
                ::testing::HasSubstr(QStringLiteral("frame 0 (%1) did not answer within 2 seconds; its pictures are "
                                                    "left out")
                                         .arg(site.url(QStringLiteral("/stalled.html")))
                                         .toStdString()));
    // The frame without an answer still counts in the total of 2, and top.jpg is again not counted
    // as a frame picture.
    EXPECT_THAT(text(result.err), ::testing::HasSubstr("1 of 2 frames answered with 1 pictures"));
}

// A frame far below the fold that loads only once scrolled into view (loading="lazy"): --frames loads it without
// --scroll, and the manifest names it by its address.
TEST(BatchFramesTest, ALazilyLoadingFrameIsLoadedAndNamedByItsAddress)
{
    TestHttpServer site;
    // The tall block keeps the frame far outside the first view, so the engine would not load it
    // on its own without scrolling.
    site.serve(QStringLiteral("/page.html"),
               document({}, QStringLiteral("<img src=\"top.jpg\"><div style=\"height: 6000px\"></div>"
                                           "<iframe loading=\"lazy\" src=\"/lazy.html\"></iframe>")),
               QStringLiteral("text/html"));
    site.serve(QStringLiteral("/lazy.html"), document({}, QStringLiteral("<img src=\"l.jpg\">")),
               QStringLiteral("text/html"));
    const QByteArray top = jpegBytes(60 * 1024, 't');
    const QByteArray lazy = jpegBytes(61 * 1024, 'l');
    site.serve(QStringLiteral("/top.jpg"), top, QStringLiteral("image/jpeg"));
    site.serve(QStringLiteral("/l.jpg"), lazy, QStringLiteral("image/jpeg"));
    QTemporaryDir work;
    QTemporaryDir out;
    ASSERT_TRUE(work.isValid() && out.isValid());

    const BatchProcessResult result =
        RunWebpix({QStringLiteral("--batch"), site.url(QStringLiteral("/page.html")), QStringLiteral("--frames"),
                   QStringLiteral("--json"), QStringLiteral("--out"), out.path()},
                  work.path());

    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 2) << text(result.err);
    // The page's own picture takes index 0, so the frame's is the second entry.
    EXPECT_EQ(pictures.at(1).toObject().value(QStringLiteral("address")).toString(),
              site.url(QStringLiteral("/l.jpg")));
    // The markup gives only a path; the manifest holds the full address it resolves to.
    EXPECT_EQ(pictures.at(1).toObject().value(QStringLiteral("frame")).toString(),
              site.url(QStringLiteral("/lazy.html")));
    // With --json the summary names the folder, so there is no need to search the output folder
    // for it.
    const QString folder = summary.value(QStringLiteral("folder")).toString();
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), top);
    EXPECT_EQ(readFile(folder + QStringLiteral("/2.jpg")), lazy);
}

} // namespace
