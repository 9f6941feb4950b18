// Page addresses as browsers take them: "|", braces, "^", quotes, angle brackets, a blank in the query and a lone
// "%" are loaded (percent-encoded), by --batch and by --from, and each page's pictures are saved.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"
#include "support/TypedAddresses.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Before each test the server gets one picture and one page for every entry of kTypedAddresses,
// the page holding just that picture. m_pictures keeps the bytes in the same order, so an index
// into the table also finds the expected picture.
class BatchAddressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        int index = 0;
        for (const TypedAddress& address : kTypedAddresses) {
            const QString picture = QStringLiteral("/pictures/%1.jpg").arg(index);
            // Both arguments change with the index, so that a picture saved from the wrong page
            // would not pass the comparison.
            m_pictures.append(jpegBytes(60 * 1024 + index, char('a' + index)));
            m_server.serve(picture, m_pictures.last(), QStringLiteral("image/jpeg"));
            // The page is served under `route`, while the tests ask for `typed`: it is found only
            // if the program turns the one into the other.
            m_server.serve(QString::fromUtf8(address.route), page(QStringLiteral("<img src=\"%1\">").arg(picture)),
                           QStringLiteral("text/html"));
            ++index;
        }
    }

    // Joins the address as typed to the server's port without encoding anything; that is left to
    // the program under test.
    QString typed(const TypedAddress& address) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()) + QString::fromUtf8(address.typed);
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QList<QByteArray> m_pictures;
};

TEST_F(BatchAddressTest, EachAddressIsLoadedAndItsPictureSaved)
{
    int index = 0;
    for (const TypedAddress& address : kTypedAddresses) {
        SCOPED_TRACE(address.typed);
        // A new folder for each address, so that a 1.jpg of the round before cannot make this one
        // pass.
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());

        const BatchProcessResult result = RunWebpix(
            {QStringLiteral("--batch"), typed(address), QStringLiteral("--json"), QStringLiteral("--out"), out.path()},
            m_work.path());

        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << text(result.err);
        // The engine's request and the run's HEAD request for the page's referrer policy.
        EXPECT_EQ(m_server.requestCount(QString::fromUtf8(address.route)), 2);
        // The program chooses the folder's name, so the test takes it from the JSON summary.
        const QString folder = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("folder")).toString();
        EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), m_pictures.at(index));
        ++index;
    }
}

// One run handles the whole list here, so besides the pictures the test checks that there is one
// summary per page and that no two pages share a folder.
TEST_F(BatchAddressTest, AFromFileOfSuchAddressesSavesEveryPageIntoAFolderOfItsOwn)
{
    QString list;
    for (const TypedAddress& address : kTypedAddresses)
        list += typed(address) + u'\n';
    QFile file(m_work.filePath(QStringLiteral("pages.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list.toUtf8());
    // Closing writes the buffered text to disk before the other process reads the file.
    file.close();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    const BatchProcessResult result = RunWebpix({QStringLiteral("--batch"), QStringLiteral("--from"), file.fileName(),
                                                 QStringLiteral("--json"), QStringLiteral("--out"), out.path()},
                                                m_work.path());

    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // Each line is a JSON object of its own. Trimming removes the final line break, which would
    // otherwise add an empty entry.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    // This has to stop the test on a mismatch, because the loop uses the line number as an index
    // into the addresses and the pictures.
    ASSERT_EQ(lines.size(), std::size(kTypedAddresses)) << text(result.out);
    QSet<QString> folders;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        SCOPED_TRACE(kTypedAddresses[index].typed);
        const QJsonObject summary = QJsonDocument::fromJson(lines.at(index)).object();
        EXPECT_EQ(summary.value(QStringLiteral("exitCode")).toInt(), 0);
        const QString folder = summary.value(QStringLiteral("folder")).toString();
        folders.insert(folder);
        // Comparing by index also checks that the summaries come in the order of the list.
        EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), m_pictures.at(index));
    }
    // A set drops duplicates, so the sizes agree only if every page has a folder of its own.
    EXPECT_EQ(folders.size(), lines.size());
}

} // namespace
