// Batch mode and pictures that swap themselves when they fail to load, through the real engine: a forum thread whose
// missing avatars fall back to the site's default one, an attached photo whose mirror is missing too, an
// advertisement that hides itself and a smiley whose handler puts the same missing address back.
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

// Each test gets a fresh server and fresh folders. Pictures put up through servePicture are also
// kept in m_served, so expectSavedBytes can check files on disk against what went over the wire.
class BatchErrorFallbacksTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. These two pictures are the only ones
    // served; the other picture addresses in the tests have nothing behind them, and the tests
    // expect HTTP 404 for them.
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
        servePicture("/avatars/lin.jpg", 'l');
        servePicture("/static/default-avatar.png", 'd');
    }

    // The function returns a value, so it can only use EXPECT: a run that did not end in time is
    // reported, and the calling test still goes on to its own checks.
    BatchProcessResult run(const QString& path)
    {
        // The pictures here are only about 4 KB, so the minimum size is set to 0 to keep a size
        // limit from deciding which rows appear.
        const QStringList arguments{
            QStringLiteral("--batch"),  m_server.url(path),  QStringLiteral("--out"), m_out.path(),
            QStringLiteral("--min-kb"), QStringLiteral("0"), QStringLiteral("--json")};
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    QString url(const char* path) const { return m_server.url(QString::fromLatin1(path)); }

    void servePicture(const char* path, char fill)
    {
        // The size grows with the number of pictures already served, 4000 for the first and 4100
        // for the second, and the fill differs too. A file saved from the wrong address therefore
        // cannot match. The size must be taken before the insert below.
        const QByteArray bytes = jpegBytes(4000 + 100 * int(m_served.size()), fill);
        m_server.serve(QString::fromLatin1(path), bytes, QStringLiteral("image/jpeg"));
        m_served.insert(url(path), bytes);
    }

    // Every saved file holds the bytes served at its row's address.
    void expectSavedBytes(const QJsonObject& summary)
    {
        const QString folder = summary.value(QStringLiteral("folder")).toString();
        for (const QJsonValue& value : summary.value(QStringLiteral("pictures")).toArray()) {
            const QJsonObject picture = value.toObject();
            const QString file = picture.value(QStringLiteral("file")).toString();
            // A row without a file has nothing on disk to compare, as with failed pictures.
            if (file.isEmpty())
                continue;
            const QString address = picture.value(QStringLiteral("address")).toString();
            // An address that was never served looks up as an empty array, so a file with content
            // saved under such a row fails the comparison.
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + file), m_served.value(address)) << address.toStdString();
        }
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
    // Keyed by the full address, port included, because that is how the manifest names a picture.
    QHash<QString, QByteArray> m_served;
};

// The handler clears itself before it sets the new address; otherwise a missing default avatar
// would fire it again without end. The single quotes inside let it sit in a double-quoted
// attribute.
const char* const kAvatarFallback = "onerror=\"this.onerror=null;this.src='/static/default-avatar.png'\"";

TEST_F(BatchErrorFallbacksTest, EachElementShowsWhatItsErrorHandlerPutsInPlace)
{
    // Six pictures in document order; the single arg() call fills all three %1 places with the
    // avatar handler. Of the addresses named here, only lin.jpg and the default avatar exist.
    m_server.serve(
        QStringLiteral("/thread/42"),
        page(QStringLiteral("<article><img class=\"avatar\" src=\"/avatars/lin.jpg\" %1> Lin: the harbour at dawn"
                            "<p><img src=\"/uploads/2024/harbour-original.jpg\" "
                            "onerror=\"this.onerror=null;this.src='/mirror/harbour.jpg'\"></p></article>"
                            "<article><img class=\"avatar\" src=\"/avatars/gone.jpg\" %1> Ray: lovely"
                            "<img src=\"/smileys/smile.gif\" onerror=\"this.src='/smileys/smile.gif'\"></article>"
                            "<aside><img src=\"/ads/spring-sale.jpg\" onerror=\"this.style.display='none'\"></aside>"
                            "<article><img class=\"avatar\" src=\"/avatars/deleted.jpg\" %1> Sam: me too</article>")
                 .arg(QLatin1String(kAvatarFallback))),
        QStringLiteral("text/html"));

    const BatchProcessResult result = run(QStringLiteral("/thread/42"));
    // Three pictures still have nothing to show after their fallbacks, so the run ends with 1
    // although three others were saved.
    EXPECT_EQ(result.exitCode, 1) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    // Each row keeps its element's place. It takes the fallback's address only where the fallback
    // was saved: gone.jpg turns into the default avatar, while harbour-original.jpg keeps its own
    // address because the mirror was missing too. The default avatar has two rows, one for each
    // element that shows it.
    EXPECT_EQ(manifestColumn(pictures, "address"),
              (QStringList{url("/avatars/lin.jpg"), url("/uploads/2024/harbour-original.jpg"),
                           url("/static/default-avatar.png"), url("/smileys/smile.gif"), url("/ads/spring-sale.jpg"),
                           url("/static/default-avatar.png")}))
        << text(result.err);
    // Filled only in the rows whose address was replaced, with the address the element had first.
    EXPECT_EQ(manifestColumn(pictures, "fallbackOf"),
              (QStringList{"", "", url("/avatars/gone.jpg"), "", "", url("/avatars/deleted.jpg")}));
    EXPECT_EQ(manifestColumn(pictures, "status"), (QStringList{"saved", "failed", "saved", "failed", "failed", "saved"}));
    // A picture whose fallback failed too fails with its own reason.
    EXPECT_EQ(manifestColumn(pictures, "reason"), (QStringList{"", "HTTP 404", "", "HTTP 404", "HTTP 404", ""}));
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 3);
    expectSavedBytes(summary);

    // The default avatar two elements fell back to downloads once; a handler that puts the same address back, or one
    // whose fallback fails and that removed itself, runs no second time.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/static/default-avatar.png")), 1);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/smileys/smile.gif")), 1);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/uploads/2024/harbour-original.jpg")), 1);
    // The row names only the original, so this request is the proof that the mirror was tried at
    // all.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/mirror/harbour.jpg")), 1);
    // Counts elements, not downloads: two rows were replaced by one downloaded avatar.
    EXPECT_TRUE(result.err.contains("2 failed pictures were replaced by their error fallbacks")) << text(result.err);
}

TEST_F(BatchErrorFallbacksTest, APictureWhoseFallbackIsSavedIsNoFailure)
{
    m_server.serve(
        QStringLiteral("/profile/ray"),
        page(QStringLiteral("<h1>Ray</h1><img src=\"/avatars/ray.jpg\" %1>").arg(QLatin1String(kAvatarFallback))),
        QStringLiteral("text/html"));

    const BatchProcessResult result = run(QStringLiteral("/profile/ray"));
    // The first address did answer with an error, but its replacement was saved, so neither the
    // exit code nor the failed count shows it.
    EXPECT_EQ(result.exitCode, 0) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 0);
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 1);
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    EXPECT_EQ(manifestColumn(pictures, "address"), QStringList{url("/static/default-avatar.png")});
    EXPECT_EQ(manifestColumn(pictures, "fallbackOf"), QStringList{url("/avatars/ray.jpg")});
    expectSavedBytes(summary);
}

TEST_F(BatchErrorFallbacksTest, AHandlerThatKeepsShowingNewMissingAddressesStopsAfterAFewRounds)
{
    // The handler never clears itself and adds an x each time, so every round asks for an address
    // not seen before and a check for repeated addresses alone would not end it.
    m_server.serve(QStringLiteral("/retrying"),
                   page(QStringLiteral("<img src=\"/cdn/photo.jpg\" onerror=\"this.src=this.src+'x'\">")),
                   QStringLiteral("text/html"));

    const BatchProcessResult result = run(QStringLiteral("/retrying"));
    EXPECT_EQ(result.exitCode, 1) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    // The row goes back to the address the page began with, not the last one tried.
    EXPECT_EQ(manifestColumn(pictures, "address"), QStringList{url("/cdn/photo.jpg")});
    EXPECT_EQ(manifestColumn(pictures, "reason"), QStringList{"HTTP 404"});
    // Together these two lines fix the limit at three rounds: photo.jpg fails, then the names with
    // x, xx and xxx are tried, and xxxx is never asked for.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/cdn/photo.jpgxxx")), 1);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/cdn/photo.jpgxxxx")), 0);
}

} // namespace
