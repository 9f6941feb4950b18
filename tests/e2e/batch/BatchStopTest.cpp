#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Ctrl+C and SIGTERM stop a run in whatever phase it is: each case below would otherwise go on for a minute or more
// (a server that never answers, a page that grows for good, a renderer busy for a minute, pictures to save), far
// beyond the bound the run is given here. The stop of the measuring phase is tested in BatchRunTest.
class BatchStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
    }

    BatchProcessResult stopWhen(const QString& url, const QStringList& options, int signalNumber, const char* marker)
    {
        const BatchProcessResult result = RunWebpixAndSignal(
            QStringList{QStringLiteral("--batch"), url, QStringLiteral("--out"), m_out.path()} + options, m_work.path(),
            signalNumber, [marker](const QByteArray& err) { return err.contains(marker); }, {}, kBoundMs);
        EXPECT_TRUE(result.finished) << "the run went on after the stop; stderr:\n" << text(result.err);
        EXPECT_EQ(result.exitCode, 128 + signalNumber) << text(result.err);
        EXPECT_THAT(text(result.out), HasSubstr("cancelled:        yes"));
        std::cout << "[ stopped  ] " << marker << ": " << result.afterSignalMilliseconds << " ms after the signal\n";
        return result;
    }

    static constexpr int kBoundMs = 30000;
    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
};

TEST_F(BatchStopTest, WhileThePageLoads)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    stopWhen(QStringLiteral("http://127.0.0.1:%1/shop.html").arg(silent.serverPort()),
             {QStringLiteral("--load-timeout"), QStringLiteral("120")}, SIGINT, "webpix: loading");
}

// A --from FIFO whose writer never comes keeps the run waiting for its page addresses, until the stop.
TEST_F(BatchStopTest, WhileThePageAddressesAreAwaited)
{
    const QString fifo = m_work.filePath(QStringLiteral("pages"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const BatchProcessResult result = RunWebpixAndSignal(
        {QStringLiteral("--batch"), QStringLiteral("--from"), fifo, QStringLiteral("--out"), m_out.path()},
        m_work.path(), SIGINT, [](const QByteArray& err) { return err.contains("reading the page addresses from"); },
        {}, kBoundMs);

    EXPECT_TRUE(result.finished) << "the run went on after the stop; stderr:\n" << text(result.err);
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << text(result.err);
    EXPECT_THAT(text(result.err), HasSubstr("until it ends\n"));
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

TEST_F(BatchStopTest, WhileTheEndlessPageScrolls)
{
    m_server.serve(QStringLiteral("/endless.html"), page(QStringLiteral(R"(
<div id="feed" style="height:2000px"></div>
<script>
window.addEventListener("scroll", function () {
    var more = document.createElement("div");
    more.style.height = "2000px";
    document.getElementById("feed").appendChild(more);
});
</script>)")),
                   QStringLiteral("text/html"));
    stopWhen(m_server.url(QStringLiteral("/endless.html")), {QStringLiteral("--scroll")}, SIGTERM,
             "scrolling to the bottom");
}

// The renderer is busy for a minute once the page has loaded, so the run waits for the page's picture list; the
// stop then ends the run with nothing saved. The pictures the page showed while it loaded may have begun
// downloading by then, as every page's do.
TEST_F(BatchStopTest, WhileThePictureListIsAwaited)
{
    QString body;
    for (int i = 0; i < 3; ++i) {
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
        m_server.serve(QStringLiteral("/p%1.jpg").arg(i), jpegBytes(60 * 1024), QStringLiteral("image/jpeg"));
    }
    body += QStringLiteral("<script>window.addEventListener(\"load\", function () { setTimeout(function () {"
                           "var end = Date.now() + 60000; while (Date.now() < end) {} }, 0); });</script>");
    m_server.serve(QStringLiteral("/busy.html"), page(body), QStringLiteral("text/html"));

    stopWhen(m_server.url(QStringLiteral("/busy.html")), {}, SIGINT, "reading the pictures of the page");

    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// A failed picture's error handler keeps the renderer busy for a minute; the stop ends the run while the program
// waits for the handler.
TEST_F(BatchStopTest, WhileTheErrorHandlersRun)
{
    m_server.serve(QStringLiteral("/p0.jpg"), jpegBytes(60 * 1024), QStringLiteral("image/jpeg"));
    m_server.serve(QStringLiteral("/handler.html"),
                   page(QStringLiteral("<img src=\"p0.jpg\"><img src=\"gone.jpg\" "
                                       "onerror=\"var end = Date.now() + 60000; while (Date.now() < end) {}\">")),
                   QStringLiteral("text/html"));

    stopWhen(m_server.url(QStringLiteral("/handler.html")), {}, SIGINT, "running the error handlers");

    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// Big pictures take a while to be written; the stop leaves the pictures written so far, each whole, and no
// half-written file.
TEST_F(BatchStopTest, WhileThePicturesAreSaved)
{
    constexpr int kPictures = 40;
    QString body;
    for (int i = 0; i < kPictures; ++i) {
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
        m_server.serve(QStringLiteral("/p%1.jpg").arg(i), jpegBytes(4 * 1024 * 1024, char('a' + i % 26)),
                       QStringLiteral("image/jpeg"));
    }
    m_server.serve(QStringLiteral("/big.html"), page(body), QStringLiteral("text/html"));

    stopWhen(m_server.url(QStringLiteral("/big.html")), {}, SIGTERM, "saving 40 pictures");

    const QStringList folders = QDir(m_out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QDir folder(m_out.filePath(folders.first()));
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_LT(files.size(), kPictures);
    for (const QString& name : files) {
        const int number = name.section(QLatin1Char('.'), 0, 0).toInt();
        ASSERT_GT(number, 0) << name.toStdString();
        EXPECT_EQ(readFile(folder.filePath(name)), jpegBytes(4 * 1024 * 1024, char('a' + (number - 1) % 26)))
            << name.toStdString();
    }
}

} // namespace
