// Batch mode's --srcset through the real engine: which candidate of a responsive picture is measured, as the
// element's src, the largest, or the one the engine shows at the run's window (<source> media and type, sizes);
// lazy <picture> sources, and the candidates of a CSS image-set as one picture.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The src of the lazy picture until it loads. It stays out of m_served, so where a rule picks it
// only its address is checked, not its bytes.
const QByteArray kPixelGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");

// Serves one page of five responsive pictures with different bytes behind each candidate, so the
// saved file tells which one was taken.
class BatchResponsivePicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        char fill = 'a';
        for (const char* path : {"/w400.jpg", "/w800.jpg", "/w1600.jpg", "/p.jpg", "/p.webp", "/p.jxl", "/m-small.jpg",
                                 "/m-large.jpg", "/m.jpg", "/l.jpg", "/l.webp", "/bg1.jpg", "/bg2.jpg"}) {
            // Size and fill differ per path, so a file saved from the wrong candidate cannot
            // match: 3000 bytes with 'a' for /w400.jpg, 3100 with 'b' for /w800.jpg, up to 4200
            // with 'm' for /bg2.jpg.
            const QByteArray bytes = jpegBytes(3000 + 100 * (fill - 'a'), fill);
            ++fill;
            m_server.serve(QString::fromLatin1(path), bytes, QStringLiteral("image/jpeg"));
            m_served.insert(url(path), bytes);
        }
        m_server.serve(QStringLiteral("/pixel.gif"), kPixelGif, QStringLiteral("image/gif"));
        // The fourth picture keeps its real addresses in data-srcset and data-src, so a run
        // without --lazy finds only pixel.gif there.
        m_server.serve(
            QStringLiteral("/shop.html"),
            page(QStringLiteral(
                "<img src=\"w400.jpg\" srcset=\"w400.jpg 400w, w800.jpg 800w, w1600.jpg 1600w\" "
                "sizes=\"(max-width: 600px) 100vw, 50vw\">"
                "<picture><source type=\"image/jxl\" srcset=\"p.jxl\"><source type=\"image/webp\" srcset=\"p.webp\">"
                "<img src=\"p.jpg\"></picture>"
                "<picture><source media=\"(max-width: 600px)\" srcset=\"m-small.jpg\">"
                "<source media=\"(min-width: 601px)\" srcset=\"m-large.jpg\"><img src=\"m.jpg\"></picture>"
                "<picture><source type=\"image/webp\" data-srcset=\"l.webp\">"
                "<img src=\"pixel.gif\" data-src=\"l.jpg\"></picture>"
                "<div style=\"width: 100px; height: 100px; "
                "background-image: -webkit-image-set(url(bg1.jpg) 1x, url(bg2.jpg) 2x)\"></div>")),
            QStringLiteral("text/html"));
    }

    QString url(const char* path) const { return m_server.url(QString::fromLatin1(path)); }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    // Keyed by full address, the form in which the JSON summary names a picture.
    QHash<QString, QByteArray> m_served;
};

TEST_F(BatchResponsivePicturesTest, EachSrcsetRuleMeasuresItsCandidateAndSavesItsBytes)
{
    // Each row adds its options to the common arguments and lists the pictures expected in page
    // order. The first picture parts the three rules: w400.jpg is its src, w1600.jpg the widest,
    // w800.jpg the one for the window.
    const struct
    {
        QStringList options;
        QStringList addresses;
    } cases[] = {
        {{QStringLiteral("--backgrounds")},
         {url("/w400.jpg"), url("/p.jpg"), url("/m.jpg"), url("/pixel.gif"), url("/bg1.jpg")}},
        {{QStringLiteral("--backgrounds"), QStringLiteral("--srcset"), QStringLiteral("largest")},
         {url("/w1600.jpg"), url("/p.webp"), url("/m-small.jpg"), url("/pixel.gif"), url("/bg2.jpg")}},
        // At 1366 pixels a slot of 50vw is 683 pixels wide: the 800w candidate is the first dense enough.
        {{QStringLiteral("--backgrounds"), QStringLiteral("--srcset"), QStringLiteral("shown")},
         {url("/w800.jpg"), url("/p.webp"), url("/m-large.jpg"), url("/pixel.gif"), url("/bg1.jpg")}},
        {{QStringLiteral("--lazy"), QStringLiteral("--srcset"), QStringLiteral("shown")},
         {url("/w800.jpg"), url("/p.webp"), url("/m-large.jpg"), url("/l.webp")}},
        // The <source data-srcset> comes before the image's own data-src.
        {{QStringLiteral("--lazy")}, {url("/w400.jpg"), url("/p.jpg"), url("/m.jpg"), url("/l.webp")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.options.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir out;
        // These pictures have a few KB at most, so without --min-kb 0 the default minimum would
        // leave them all out.
        const BatchProcessResult result =
            RunWebpix(QStringList{QStringLiteral("--batch"), url("/shop.html"), QStringLiteral("--out"), out.path(),
                                  QStringLiteral("--min-kb"), QStringLiteral("0"), QStringLiteral("--json")} +
                          row.options,
                      m_work.path());
        ASSERT_TRUE(result.finished);
        // Output that is no JSON gives an empty object, hence no addresses, and the comparison
        // after the loop fails with the program's stderr.
        const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
        QStringList addresses;
        for (const QJsonValue& value : summary.value(QStringLiteral("pictures")).toArray()) {
            const QJsonObject picture = value.toObject();
            const QString address = picture.value(QStringLiteral("address")).toString();
            addresses.append(address);
            if (m_served.contains(address)) {
                // The summary gives the file name relative to its folder. Comparing bytes shows
                // that the candidate reported is also the one saved.
                EXPECT_EQ(readFile(summary.value(QStringLiteral("folder")).toString() + QLatin1Char('/') +
                                   picture.value(QStringLiteral("file")).toString()),
                          m_served.value(address))
                    << address.toStdString();
            }
        }
        // List equality covers number and order too, so a picture missing, doubled or out of page
        // order fails the row.
        EXPECT_EQ(addresses, row.addresses) << text(result.err);
    }
}

} // namespace
