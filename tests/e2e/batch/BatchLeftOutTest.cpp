// What a batch run left out, told by the run itself: each rule's count under its own label, a hint with the option
// that brings the pictures in, and the same status for a picture in the manifest, the summary and the exit code.
// The pages are built as galleries are on real sites: site furniture around thumbnails that link to full-size
// pictures or to photo pages.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ::testing::HasSubstr;

QStringList strings(const QJsonValue& array)
{
    QStringList values;
    for (const QJsonValue& value : array.toArray())
        values.append(value.toString());
    return values;
}

const Qt::GlobalColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};

// A real JPEG of the size in pixels, brought to `bytes` by zeros after its end, as a camera's file carries trailing
// data.
QByteArray photo(int width, int height, int bytes, Qt::GlobalColor colour)
{
    return FilledPicture(width, height, "JPG", colour).leftJustified(bytes, '\0');
}

class BatchLeftOutTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_work.isValid()); }

    // Each run saves into a folder of its own.
    BatchProcessResult run(QStringList arguments)
    {
        auto out = std::make_unique<QTemporaryDir>();
        arguments << QStringLiteral("--out") << out->path();
        m_outs.push_back(std::move(out));
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    static QJsonObject summaryOf(const BatchProcessResult& result)
    {
        QJsonParseError error;
        const QJsonObject summary = QJsonDocument::fromJson(result.out, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text(result.out) << text(result.err);
        return summary;
    }

    QString url(const QString& path) const { return m_server.url(path); }

    void serve(const QString& path, const QByteArray& bytes, const QString& type = QStringLiteral("image/jpeg"))
    {
        m_server.serve(path, bytes, type);
        m_served.insert(url(path), bytes);
    }

    // The header and the footer of the club's pages: its logo, the menu and the links to the next album.
    static QString furnished(const QString& content)
    {
        return QStringLiteral("<header><img src=\"/static/logo.png\" alt=\"Club\"><nav><a href=\"/\">Home</a> "
                              "<a href=\"/about.html\">About</a></nav></header>") +
               content + QStringLiteral("<footer><a href=\"?page=2\">Next album</a></footer>");
    }

    void serveFurniture()
    {
        serve(QStringLiteral("/static/logo.png"), FilledPicture(120, 40, "PNG"), QStringLiteral("image/png"));
        m_server.serve(QStringLiteral("/"), page(QStringLiteral("<p>home</p>")), QStringLiteral("text/html"));
        m_server.serve(QStringLiteral("/about.html"), page(QStringLiteral("<p>about</p>")),
                       QStringLiteral("text/html"));
    }

    // A members' album: six thumbnails linked to their full-size photos of 15 to 48 KB, each 800 × 600.
    QString serveAlbum()
    {
        serveFurniture();
        QString thumbnails;
        const int kilobytes[] = {15, 22, 30, 36, 42, 48};
        for (int i = 0; i < 6; ++i) {
            const QString thumb = QStringLiteral("/photos/thumb/%1.jpg").arg(i + 1);
            const QString full = QStringLiteral("/photos/full/%1.jpg").arg(i + 1);
            serve(thumb, photo(160, 120, 2 * 1024, kColours[i]));
            serve(full, photo(800, 600, kilobytes[i] * 1024, kColours[i]));
            thumbnails +=
                QStringLiteral("<a href=\"%1\"><img src=\"%2\" width=\"160\" height=\"120\"></a>").arg(full, thumb);
        }
        m_server.serve(QStringLiteral("/album.html"),
                       page(furnished(QStringLiteral("<h1>Summer trip</h1><div class=\"album\">") + thumbnails +
                                      QStringLiteral("</div>"))),
                       QStringLiteral("text/html"));
        return url(QStringLiteral("/album.html"));
    }

    // A gallery whose thumbnails link to photo pages: each shows the photo among the logo, an avatar and the links to
    // the photos before and after it.
    QString servePhotoPages()
    {
        serveFurniture();
        serve(QStringLiteral("/static/avatar.png"), FilledPicture(48, 48, "PNG"), QStringLiteral("image/png"));
        QString thumbnails;
        for (int i = 1; i <= 4; ++i) {
            const QString pagePath = QStringLiteral("/photo/%1").arg(i);
            const QString thumb = QStringLiteral("/photos/thumb/%1.jpg").arg(i);
            const QString full = QStringLiteral("/photos/large/%1.jpg").arg(i);
            serve(thumb, photo(160, 120, 2 * 1024, kColours[i]));
            serve(full, photo(1600, 1200, 180 * 1024, kColours[i]));
            m_server.serve(
                pagePath,
                page(furnished(QStringLiteral("<img src=\"/static/avatar.png\"> <a href=\"/photo/%1\">Back</a>"
                                              "<img src=\"%2\" width=\"800\"><a href=\"/photo/%3\">Next</a>")
                                   .arg(i - 1)
                                   .arg(full)
                                   .arg(i + 1))),
                QStringLiteral("text/html"));
            thumbnails += QStringLiteral("<a href=\"%1\"><img src=\"%2\"></a>").arg(pagePath, thumb);
        }
        m_server.serve(QStringLiteral("/gallery.html"), page(furnished(thumbnails)), QStringLiteral("text/html"));
        return url(QStringLiteral("/gallery.html"));
    }

    // Each saved file holds the bytes served at its address.
    void expectSavedAsServed(const QJsonObject& summary)
    {
        const QString folder = summary.value(QStringLiteral("folder")).toString();
        for (const QJsonValue& value : summary.value(QStringLiteral("pictures")).toArray()) {
            const QJsonObject picture = value.toObject();
            const QString file = picture.value(QStringLiteral("file")).toString();
            if (file.isEmpty())
                continue;
            const QString address = picture.value(QStringLiteral("address")).toString();
            EXPECT_EQ(readFile(QDir(folder).filePath(file)), m_served.value(address)) << address.toStdString();
        }
    }

    TestHttpServer m_server;
    QHash<QString, QByteArray> m_served;
    QTemporaryDir m_work;
    std::vector<std::unique_ptr<QTemporaryDir>> m_outs;
};

// The default minimum of 50 KB leaves out every full-size photo of the album; the run says so, and says where they
// are and which options bring them in.
TEST_F(BatchLeftOutTest, AnAlbumOfSmallPhotosSaysWhatLeftThemOutAndWhatBringsThemIn)
{
    const QString album = serveAlbum();

    const BatchProcessResult plain = run({QStringLiteral("--batch"), album});
    ASSERT_EQ(plain.exitCode, 0) << text(plain.err);
    for (const char* line :
         {"pictures found:   7\n", "kept:             0\n", "saved:            0\n", "left out:         7\n",
          "  size:           7\n", "hint:             7 pictures of 50 KB or less left out: --min-kb 0 keeps them\n",
          "hint:             nothing was kept, but the page links to 6 pictures: --links adds them (--links only: just "
          "those)\n"})
        EXPECT_THAT(text(plain.out), HasSubstr(line));

    // The pixel rule does not lift the minimum: the hint says so.
    const QJsonObject linked =
        summaryOf(run({QStringLiteral("--batch"), album, QStringLiteral("--links"), QStringLiteral("only"),
                       QStringLiteral("--min-width"), QStringLiteral("600"), QStringLiteral("--json")}));
    EXPECT_EQ(linked.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(linked.value(QStringLiteral("saved")).toInt(-1), 0);
    EXPECT_EQ(linked.value(QStringLiteral("dropped")).toObject().value(QStringLiteral("size")).toInt(), 6);
    const QJsonArray rows = linked.value(QStringLiteral("pictures")).toArray();
    EXPECT_EQ(manifestColumn(rows, "dropped"), QStringList(6, QStringLiteral("size")));
    EXPECT_EQ(manifestColumn(rows, "width"), QStringList(6, QStringLiteral("800")));
    EXPECT_EQ(strings(linked.value(QStringLiteral("hints"))),
              (QStringList{"6 pictures of 50 KB or less left out by the default minimum, which applies beside "
                           "--min-width: --min-kb 0 keeps them",
                           "3 links led to no picture (web pages or other files) and were left out: --follow-pages "
                           "takes the main picture of each photo page of the site"}));

    // As the hint says.
    const QJsonObject kept =
        summaryOf(run({QStringLiteral("--batch"), album, QStringLiteral("--links"), QStringLiteral("only"),
                       QStringLiteral("--min-width"), QStringLiteral("600"), QStringLiteral("--min-kb"),
                       QStringLiteral("0"), QStringLiteral("--json")}));
    EXPECT_EQ(kept.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(kept.value(QStringLiteral("saved")).toInt(-1), 6);
    EXPECT_EQ(manifestColumn(kept.value(QStringLiteral("pictures")).toArray(), "status"),
              QStringList(6, QStringLiteral("saved")));
    expectSavedAsServed(kept);
}

// Thumbnails that link to photo pages: a plain run names --links, and --links says that the links led to pages.
TEST_F(BatchLeftOutTest, AGalleryOfPhotoPagesSaysWhereItsPicturesAre)
{
    const QString gallery = servePhotoPages();

    const QJsonObject plain = summaryOf(run({QStringLiteral("--batch"), gallery, QStringLiteral("--json")}));
    EXPECT_EQ(plain.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(plain.value(QStringLiteral("saved")).toInt(-1), 0);
    EXPECT_THAT(strings(plain.value(QStringLiteral("hints"))),
                ::testing::Contains(QStringLiteral("nothing was kept, but 4 of the page's pictures link to other "
                                                   "addresses (photo pages, or pictures without an extension): --links "
                                                   "adds those that are pictures; --follow-pages takes the main "
                                                   "picture of each photo page of the site")));

    const QJsonObject linked = summaryOf(run({QStringLiteral("--batch"), gallery, QStringLiteral("--links"),
                                              QStringLiteral("only"), QStringLiteral("--json")}));
    EXPECT_EQ(linked.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(linked.value(QStringLiteral("found")).toInt(-1), 0);
    EXPECT_EQ(strings(linked.value(QStringLiteral("hints"))),
              QStringList{QStringLiteral("7 links led to no picture (web pages or other files) and were left out: "
                                         "--follow-pages takes the main picture of each photo page of the site")});
}

// An <img> without src, as lazy-loading pages write them, is skipped with its reason in the manifest, counted as
// skipped in the summary, and fails nothing.
TEST_F(BatchLeftOutTest, APictureWithoutAnAddressIsSkippedInTheManifestTheSummaryAndTheExitCode)
{
    serve(QStringLiteral("/a.jpg"), photo(400, 300, 8 * 1024, Qt::red));
    serve(QStringLiteral("/lazy/b.jpg"), photo(400, 300, 9 * 1024, Qt::green));
    m_server.serve(QStringLiteral("/placeholders.html"),
                   page(QStringLiteral("<img src=\"/a.jpg\"><img class=\"lazy\" data-src=\"/lazy/b.jpg\">"
                                       "<img alt=\"coming soon\">")),
                   QStringLiteral("text/html"));
    const QString address = url(QStringLiteral("/placeholders.html"));
    const QStringList common{QStringLiteral("--batch"), address, QStringLiteral("--min-kb"), QStringLiteral("0")};

    const BatchProcessResult plainText = run(common);
    EXPECT_EQ(plainText.exitCode, 0) << text(plainText.err);
    for (const char* line : {"saved:            1\n", "failed:           0\n", "skipped:          2\n",
                             "skipped picture:  (no address) (the picture has no address)\n",
                             "hint:             2 pictures without an address (an <img> without src) skipped: --lazy "
                             "reads the address a lazy-loading script would give them\n"})
        EXPECT_THAT(text(plainText.out), HasSubstr(line));

    const QJsonObject plain = summaryOf(run(common + QStringList{QStringLiteral("--json")}));
    EXPECT_EQ(plain.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(plain.value(QStringLiteral("failed")).toInt(-1), 0);
    EXPECT_EQ(plain.value(QStringLiteral("skipped")).toInt(-1), 2);
    const QJsonArray rows = plain.value(QStringLiteral("pictures")).toArray();
    EXPECT_EQ(manifestColumn(rows, "status"), (QStringList{"saved", "skipped", "skipped"}));
    EXPECT_EQ(manifestColumn(rows, "reason"), (QStringList{"", "the picture has no address", "the picture has no address"}));

    const QJsonObject lazy = summaryOf(run(common + QStringList{QStringLiteral("--lazy"), QStringLiteral("--json")}));
    EXPECT_EQ(lazy.value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(lazy.value(QStringLiteral("saved")).toInt(-1), 2);
    EXPECT_EQ(lazy.value(QStringLiteral("skipped")).toInt(-1), 1);
    EXPECT_EQ(manifestColumn(lazy.value(QStringLiteral("pictures")).toArray(), "status"),
              (QStringList{"saved", "saved", "skipped"}));
    EXPECT_EQ(strings(lazy.value(QStringLiteral("hints"))),
              QStringList{QStringLiteral("1 picture without an address (an <img> without src) skipped")});
    expectSavedAsServed(lazy);
}

} // namespace
