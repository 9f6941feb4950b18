// Batch mode's --lazy and --links through the real engine: the addresses lazy-loading pages hide, and the pictures
// a page links to.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 1×1 GIF, as lazy-loading pages show before the real picture.
const QByteArray kPixelGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// Drives the webpix program against a local server and checks its JSON manifest. The serve methods
// set up a page and note in m_served, by full address, the bytes of each picture they offer; run()
// starts the program; expectSavedAsServed() then compares the files on disk with m_served. A test
// has to serve its page before it calls run().
class BatchLazyAndLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no run starts with a
        // working folder that could not be made.
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
    }

    // Each run saves into a folder of its own.
    BatchProcessResult run(QStringList arguments)
    {
        // The folder is deleted together with its QTemporaryDir. It is therefore handed to m_outs,
        // so that it outlives this method and the tests can still read the saved files.
        auto out = std::make_unique<QTemporaryDir>();
        // The pictures here have 3000 to 3800 bytes, so the size minimum is set to 0 to keep them.
        // The path is read before the move below, which leaves `out` null.
        arguments << QStringLiteral("--out") << out->path() << QStringLiteral("--min-kb") << QStringLiteral("0")
                  << QStringLiteral("--json");
        m_outs.push_back(std::move(out));
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        // An ASSERT would not compile in a method that returns a value. The result is returned
        // even after a timeout, and the caller's own checks then fail as well.
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    QString url(const char* path) const { return m_server.url(QString::fromLatin1(path)); }

    // A picture at `path`, with bytes of its own.
    void servePicture(const char* path, char fill)
    {
        // The length grows with the number of pictures already noted: the first has 3000 bytes,
        // the second 3100, the ninth 3800. With a different fill as well, a file saved under the
        // wrong address cannot match by chance.
        const QByteArray bytes = jpegBytes(3000 + 100 * int(m_served.size()), fill);
        m_server.serve(QString::fromLatin1(path), bytes, QStringLiteral("image/jpeg"));
        // The key is the full address, as the manifest gives it, not the path passed in.
        m_served.insert(url(path), bytes);
    }

    // Every kind of placeholder with its real address beside it, and two plain pictures.
    QString serveLazyPage()
    {
        // Eight pictures are expected from this page. The third has no src at all, the fifth
        // offers its real address only in a srcset, and the sixth has it in a <noscript> after the
        // <span> that holds the placeholder. The seventh names the same address in src and
        // data-src, so nothing is replaced there.
        m_server.serve(
            QStringLiteral("/lazy.html"),
            page(QStringLiteral(
                "<img src=\"pixel.gif\" data-src=\"lazy/a.jpg\">"
                "<img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\" "
                "data-original=\"lazy/b.jpg\">"
                "<img data-lazy-src=\"lazy/c.jpg\">"
                "<img src=\"pixel.gif\" data-url=\"lazy/d.jpg\">"
                "<img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" "
                "data-srcset=\"lazy/e-small.jpg 400w, lazy/e-large.jpg 1200w\">"
                "<span class=\"frame\"><img src=\"pixel.gif\"></span><noscript><img src=\"lazy/f.jpg\"></noscript>"
                "<img src=\"lazy/g.jpg\" data-src=\"lazy/g.jpg\">"
                "<img src=\"lazy/h.jpg\">")),
            QStringLiteral("text/html"));
        // Served directly and not through servePicture(), so it is missing from m_served and
        // expectSavedAsServed() passes over it. The test counts its requests instead.
        m_server.serve(QStringLiteral("/pixel.gif"), kPixelGif, QStringLiteral("image/gif"));
        const char* const pictures[] = {"/lazy/a.jpg", "/lazy/b.jpg",       "/lazy/c.jpg",
                                        "/lazy/d.jpg", "/lazy/e-small.jpg", "/lazy/e-large.jpg",
                                        "/lazy/f.jpg", "/lazy/g.jpg",       "/lazy/h.jpg"};
        char fill = 'a';
        for (const char* path : pictures)
            servePicture(path, fill++);
        return url("/lazy.html");
    }

    // Thumbnails linked to their full sizes, one of them linked twice and one by an image map; links to pages, a
    // large page sent slowly, a picture of the page, a script and a mail address.
    QString serveGallery()
    {
        // full/2 has no extension, so its address does not show that it is a picture.
        // full/1.jpg#zoom differs from the first link by its fragment alone and must not add a
        // second row. The <area> comes last, which puts full/3.jpg at the end of the expected
        // lists.
        m_server.serve(
            QStringLiteral("/gallery.html"),
            page(QStringLiteral("<a href=\"full/1.jpg\"><img src=\"thumb/1.jpg\"></a>"
                                "<a href=\"full/2\"><img src=\"thumb/2.jpg\"></a>"
                                "<a href=\"about.html\"><img src=\"thumb/3.jpg\"></a>"
                                "<a href=\"big.html\">all the pictures on one page</a>"
                                "<a href=\"thumb/1.jpg\">the first thumbnail</a>"
                                "<a href=\"full/1.jpg#zoom\">the first again</a>"
                                "<a href=\"javascript:void(0)\">script</a><a href=\"mailto:a@b.example\">mail</a>"
                                "<a href=\"#top\">top</a>"
                                "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" "
                                "href=\"full/3.jpg\"></map>")),
            QStringLiteral("text/html"));
        m_server.serve(QStringLiteral("/about.html"), page(QStringLiteral("<p>about</p>")),
                       QStringLiteral("text/html"));
        // 4 MiB in chunks of 64 KiB makes 64 chunks, and at 20 ms each they take about 1.3 s. That
        // leaves time to break off the transfer long before its end.
        m_server.serveSlowly(QStringLiteral("/big.html"), m_bigPage, 64 * 1024, 20, QStringLiteral("text/html"));
        char fill = 'k';
        for (const char* path :
             {"/thumb/1.jpg", "/thumb/2.jpg", "/thumb/3.jpg", "/full/1.jpg", "/full/2", "/full/3.jpg"})
            servePicture(path, fill++);
        return url("/gallery.html");
    }

    // Each saved file holds the bytes served at its address.
    void expectSavedAsServed(const QJsonObject& summary)
    {
        const QString folder = summary.value(QStringLiteral("folder")).toString();
        // An empty list passes without a check, so the tests compare the manifest's addresses with
        // the expected ones before they call this.
        for (const QJsonValue& value : summary.value(QStringLiteral("pictures")).toArray()) {
            const QJsonObject picture = value.toObject();
            const QString address = picture.value(QStringLiteral("address")).toString();
            // Skips what servePicture() did not offer: the pixel, data: addresses and rows without
            // an address.
            if (!m_served.contains(address))
                continue;
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + picture.value(QStringLiteral("file")).toString()),
                      m_served.value(address))
                << address.toStdString();
        }
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
    // Keeps the output folders of all runs on disk until the fixture is destroyed.
    std::vector<std::unique_ptr<QTemporaryDir>> m_outs;
    QHash<QString, QByteArray> m_served;
    // 4 MiB of markup, some 1.3 s in slow chunks.
    const QByteArray m_bigPage = page(QString(4 * 1024 * 1024, QLatin1Char('x')));
};

// Three runs over the same page: plain, with --lazy, and with --lazy and the largest srcset
// candidate. The last two differ in the fifth picture alone, e-small.jpg (400w) against
// e-large.jpg (1200w).
TEST_F(BatchLazyAndLinksTest, LazyTakesTheAddressThePageWouldPutInPlaceOfEachPlaceholder)
{
    const QString lazyPage = serveLazyPage();
    const QString pixel = url("/pixel.gif");
    const struct
    {
        QStringList options;
        // One entry for each row of the manifest, in page order; `via` runs parallel to it. An
        // empty address stands for the <img> without src.
        QStringList addresses;
        QStringList via;
    } cases[] = {
        {{},
         {pixel, QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"),
          QString(), pixel, QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw="), pixel, url("/lazy/g.jpg"),
          url("/lazy/h.jpg")},
         {"", "", "", "", "", "", "", ""}},
        {{QStringLiteral("--lazy")},
         {url("/lazy/a.jpg"), url("/lazy/b.jpg"), url("/lazy/c.jpg"), url("/lazy/d.jpg"), url("/lazy/e-small.jpg"),
          url("/lazy/f.jpg"), url("/lazy/g.jpg"), url("/lazy/h.jpg")},
         {"lazy", "lazy", "lazy", "lazy", "lazy", "lazy", "", ""}},
        {{QStringLiteral("--lazy"), QStringLiteral("--srcset"), QStringLiteral("largest")},
         {url("/lazy/a.jpg"), url("/lazy/b.jpg"), url("/lazy/c.jpg"), url("/lazy/d.jpg"), url("/lazy/e-large.jpg"),
          url("/lazy/f.jpg"), url("/lazy/g.jpg"), url("/lazy/h.jpg")},
         {"lazy", "lazy", "lazy", "lazy", "lazy", "lazy", "", ""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.options.join(QLatin1Char(' ')).toStdString());
        // The server keeps counting across the three runs, so the count from before is subtracted
        // below.
        const int pixelRequests = m_server.requestCount(QStringLiteral("/pixel.gif"));
        const BatchProcessResult result = run(QStringList{QStringLiteral("--batch"), lazyPage} + row.options);
        const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
        const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
        EXPECT_EQ(manifestColumn(pictures, "address"), row.addresses) << text(result.err);
        EXPECT_EQ(manifestColumn(pictures, "via"), row.via);
        expectSavedAsServed(summary);
        // A placeholder that gave way is not downloaded; without --lazy the placeholders are the pictures.
        EXPECT_EQ(m_server.requestCount(QStringLiteral("/pixel.gif")) - pixelRequests, row.options.isEmpty() ? 1 : 0);
    }
    // One request from each of the two runs with --lazy, and none from the plain run, which does
    // not look at data-src.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/lazy/a.jpg")), 2);
}

// Three runs over the gallery: its own pictures, these with the linked ones added, and the linked
// ones alone.
TEST_F(BatchLazyAndLinksTest, LinksAddThePicturesThePageLinksToAndLeaveOutPagesAfterTheirFirstBytes)
{
    const QString gallery = serveGallery();
    const QStringList thumbnails{url("/thumb/1.jpg"), url("/thumb/2.jpg"), url("/thumb/3.jpg")};
    const QStringList full{url("/full/1.jpg"), url("/full/2"), url("/full/3.jpg")};
    const struct
    {
        QStringList options;
        QStringList addresses;
        QStringList via;
        // The position of the page's picture that carries the link: full/1.jpg is linked from the
        // picture at 1 and full/2 from the one at 2. It is empty for full/3.jpg, whose link is an
        // <area>, and throughout with "only", where the thumbnails have no rows to point to.
        QStringList thumbnail;
    } cases[] = {
        {{}, thumbnails, {"", "", ""}, {"", "", ""}},
        {{QStringLiteral("--links")},
         thumbnails + full,
         {"", "", "", "link", "link", "link"},
         {"", "", "", "1", "2", ""}},
        // A link to a picture of the page counts too, once the page's own pictures are not listed.
        {{QStringLiteral("--links"), QStringLiteral("only")},
         {full.at(0), full.at(1), thumbnails.at(0), full.at(2)},
         {"link", "link", "link", "link"},
         {"", "", "", ""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.options.join(QLatin1Char(' ')).toStdString());
        const int pageRequests = m_server.requestCount(QStringLiteral("/about.html"));
        const BatchProcessResult result = run(QStringList{QStringLiteral("--batch"), gallery} + row.options);
        EXPECT_EQ(result.exitCode, 0) << text(result.err);
        const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
        const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
        EXPECT_EQ(manifestColumn(pictures, "address"), row.addresses) << text(result.err);
        EXPECT_EQ(manifestColumn(pictures, "via"), row.via);
        EXPECT_EQ(manifestColumn(pictures, "thumbnail"), row.thumbnail);
        // The pages left out leave no gap in the positions.
        QStringList positions;
        // With --links there are six rows, so the expected positions are 1 to 6, although
        // about.html and big.html were tried in between.
        for (int position = 1; position <= row.addresses.size(); ++position)
            positions.append(QString::number(position));
        EXPECT_EQ(manifestColumn(pictures, "position"), positions);
        expectSavedAsServed(summary);
        // The pages linked to are no failures and leave no file.
        EXPECT_EQ(summary.value(QStringLiteral("found")).toInt(), row.addresses.size());
        EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 0);
        // Hidden files are counted too, so a partial download left behind under a dotted name
        // would also break the equality.
        EXPECT_EQ(QDir(summary.value(QStringLiteral("folder")).toString()).entryList(QDir::Files | QDir::Hidden).size(),
                  row.addresses.size());
        EXPECT_EQ(m_server.requestCount(QStringLiteral("/about.html")) - pageRequests, row.options.isEmpty() ? 0 : 1);
    }
    // The large page was asked for twice and given up after its first bytes each time.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/big.html")), 2);
    // The limit is a little over 1 MiB, about 16 of the 64 chunks. A transfer that ran to its end
    // would send four times as much.
    EXPECT_LT(m_server.bytesSent(QStringLiteral("/big.html")), m_bigPage.size() / 4);
}

} // namespace
