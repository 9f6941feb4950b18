// Batch mode's --follow-pages through the real engine: a gallery whose thumbnails link to photo pages, each with the
// full picture among the site's logo, an advertisement, the photographer's avatar and links to the next and the
// previous photo.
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

// Each test gets its own server and folders. SetUp serves the gallery and what it links to,
// servePicture keeps the bytes of each picture under its full address, and run starts the program
// and waits for it. The tests then compare the JSON summary, the saved files and the server's
// request counts with what was served. A delay must be set on the server before run, which returns
// only once the program is over. The last two tests leave out --follow-pages or --links to pin
// down what each one adds.
class BatchPhotoPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // its folders.
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
        servePicture("/logo.png", 'l');
        servePicture("/ads/banner.gif", 'a');
        servePicture("/avatars/kim.jpg", 'k');
        QString gallery = QStringLiteral("<header><img src=\"/logo.png\" width=\"120\" height=\"40\"></header>");
        for (int number = 1; number <= 3; ++number) {
            const QString photo = QStringLiteral("/photos/%1.jpg").arg(number);
            // The fill bytes keep a photo apart from its thumbnail: photo 1 is filled with '1' and
            // its thumbnail with 'u', photo 3 with '3' and 'w'.
            servePicture(photo.toLatin1().constData(), char('0' + number));
            servePicture(QStringLiteral("/thumbs/%1.jpg").arg(number).toLatin1().constData(), char('t' + number));
            // The third page shows a placeholder until its script would put the photo in place.
            const QString shown = number == 3 ? QStringLiteral("src=\"/thumbs/3.jpg\" data-src=\"%1\"").arg(photo)
                                              : QStringLiteral("src=\"%1\"").arg(photo);
            // The pages link in a ring: page 1 has 3 as previous and 2 as next, page 3 has 2 and
            // 1. The first arg call puts in the markup of the photo, which must hold no place
            // marker of its own, or the later calls would fill that too.
            m_server.serve(
                QStringLiteral("/photo/%1").arg(number),
                page(QStringLiteral("<header><img src=\"/logo.png\" width=\"120\" height=\"40\"></header>"
                                    "<aside><img src=\"/ads/banner.gif\" width=\"300\" height=\"250\"></aside>"
                                    "<main><img %1 width=\"800\" height=\"600\" alt=\"photo %2\">"
                                    "<p><img src=\"/avatars/kim.jpg\" width=\"48\" height=\"48\"> Kim</p>"
                                    "<a href=\"/photo/%3\">previous</a> <a href=\"/photo/%4\">next</a></main>")
                         .arg(shown)
                         .arg(number)
                         .arg(number == 1 ? 3 : number - 1)
                         .arg(number == 3 ? 1 : number + 1)),
                QStringLiteral("text/html"));
            gallery += QStringLiteral("<a href=\"/photo/%1\"><img src=\"/thumbs/%1.jpg\" width=\"150\" "
                                      "height=\"100\"></a>")
                           .arg(number);
        }
        // A thumbnail linked straight to its picture, and a page of text.
        servePicture("/thumbs/4.jpg", 'x');
        servePicture("/full/4.jpg", '4');
        // This link leads to a picture, not a page, so its entry is expected with "link" and no
        // page address.
        gallery += QStringLiteral("<a href=\"/full/4.jpg\"><img src=\"/thumbs/4.jpg\" width=\"150\" height=\"100\"></a>"
                                  "<a href=\"/about\">about us</a>");
        m_server.serve(QStringLiteral("/about"), page(QStringLiteral("<p>A gallery of photos.</p>")),
                       QStringLiteral("text/html"));
        // The gallery is served last because its text is complete only here.
        m_server.serve(QStringLiteral("/gallery"), page(gallery), QStringLiteral("text/html"));
    }

    BatchProcessResult run(QStringList arguments)
    {
        // The pictures are asked for at 3000 to 4000 bytes, so the minimum of 0 keeps their size
        // from deciding which are taken.
        arguments << QStringLiteral("--out") << m_out.path() << QStringLiteral("--min-kb") << QStringLiteral("0")
                  << QStringLiteral("--json");
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        // ASSERT cannot be used in a function that returns a value, so a run that timed out is
        // reported here and its result still goes back to the test.
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    QString url(const char* path) const { return m_server.url(QString::fromLatin1(path)); }

    void servePicture(const char* path, char fill)
    {
        // The length grows by 100 for each picture served before: 3000 for the logo, 3100 for the
        // banner, 3300 for the first photo. Together with the fill this makes every body
        // different, so a file saved for the wrong address shows up.
        const QByteArray bytes = jpegBytes(3000 + 100 * int(m_served.size()), fill);
        m_server.serve(QString::fromLatin1(path), bytes, QStringLiteral("image/jpeg"));
        m_served.insert(url(path), bytes);
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
    QHash<QString, QByteArray> m_served;
};

TEST_F(BatchPhotoPagesTest, EachPhotoPageGivesItsMainPictureAndNothingOfItsFurniture)
{
    const BatchProcessResult result = run({QStringLiteral("--batch"), url("/gallery"), QStringLiteral("--links"),
                                           QStringLiteral("--follow-pages"), QStringLiteral("--lazy")});
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    // The gallery's own pictures come first in page order, then what its links gave in link order.
    // Photo 3 is expected although its page has it only in data-src, which is why the run is given
    // --lazy.
    EXPECT_EQ(manifestColumn(pictures, "address"),
              (QStringList{url("/logo.png"), url("/thumbs/1.jpg"), url("/thumbs/2.jpg"), url("/thumbs/3.jpg"),
                           url("/thumbs/4.jpg"), url("/photos/1.jpg"), url("/photos/2.jpg"), url("/photos/3.jpg"),
                           url("/full/4.jpg")}))
        << text(result.err);
    EXPECT_EQ(manifestColumn(pictures, "via"), (QStringList{"", "", "", "", "", "page", "page", "page", "link"}));
    EXPECT_EQ(manifestColumn(pictures, "page"),
              (QStringList{"", "", "", "", "", url("/photo/1"), url("/photo/2"), url("/photo/3"), ""}));
    // The numbers are positions in this same list, counted from one: the logo is 1, so
    // photos/1.jpg points to 2, thumbs/1.jpg, and full/4.jpg to 5, thumbs/4.jpg.
    EXPECT_EQ(manifestColumn(pictures, "thumbnail"), (QStringList{"", "", "", "", "", "2", "3", "4", "5"}));
    EXPECT_EQ(manifestColumn(pictures, "status"), QStringList(9, QStringLiteral("saved")));

    // Saved bytes are the bytes served at each address.
    const QString folder = summary.value(QStringLiteral("folder")).toString();
    for (const QJsonValue& value : pictures) {
        const QJsonObject picture = value.toObject();
        const QString address = picture.value(QStringLiteral("address")).toString();
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + picture.value(QStringLiteral("file")).toString()),
                  m_served.value(address))
            << address.toStdString();
    }
    // The photo pages load without their pictures, and their next and previous links lead nowhere.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/ads/banner.gif")), 0);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/avatars/kim.jpg")), 0);
    // The logo stands in the gallery and in all three photo pages, so a count of 1 leaves room for
    // the gallery's download alone.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/logo.png")), 1);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/photos/1.jpg")), 1);
    // The fourth page is /about, which has only text; /full/4.jpg does not count as a page.
    EXPECT_TRUE(result.err.contains("3 of 4 photo pages showed a main picture")) << text(result.err);
}

// A photo starts downloading as soon as its page has shown it, while later pages still load: here the third page
// takes seconds to answer.
TEST_F(BatchPhotoPagesTest, APhotoDownloadsWhileLaterPagesLoad)
{
    m_server.delay(QStringLiteral("/photo/3"), 3000);
    const BatchProcessResult result = run({QStringLiteral("--batch"), url("/gallery"), QStringLiteral("--links"),
                                           QStringLiteral("only"), QStringLiteral("--follow-pages")});
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // The page is asked for its first bytes, then by the engine.
    const QList<qint64> thirdPage = m_server.requestTimes(QStringLiteral("/photo/3"));
    // This must stop the test on a mismatch, since at(1) below needs the second entry.
    ASSERT_EQ(thirdPage.size(), 2);
    for (const char* photo : {"/photos/1.jpg", "/photos/2.jpg"}) {
        const QList<qint64> asked = m_server.requestTimes(QString::fromLatin1(photo));
        ASSERT_EQ(asked.size(), 1) << photo;
        // The second request plus the delay is the earliest moment the third page can be answered.
        // If it was asked for at 10000, both photos must have been asked for before 13000.
        EXPECT_LT(asked.first(), thirdPage.at(1) + 3000) << photo << " waited for the last page";
    }
}

TEST_F(BatchPhotoPagesTest, WithoutFollowPagesThePhotoPagesHoldNoPicture)
{
    const BatchProcessResult result =
        run({QStringLiteral("--batch"), url("/gallery"), QStringLiteral("--links"), QStringLiteral("only")});
    const QJsonArray pictures =
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("pictures")).toArray();
    // Output that is not JSON would give an empty list, so a run that failed to report does not
    // pass here.
    EXPECT_EQ(manifestColumn(pictures, "address"), (QStringList{url("/full/4.jpg")})) << text(result.err);
}

TEST_F(BatchPhotoPagesTest, FollowPagesNeedsLinks)
{
    const BatchProcessResult result =
        run({QStringLiteral("--batch"), url("/gallery"), QStringLiteral("--follow-pages")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("--follow-pages follows the page's links: give --links or --links only too"))
        << text(result.err);
    // The arguments are refused before anything is loaded, so the server never hears of the run.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/gallery")), 0);
}

} // namespace
