/*
 * Runs a curl-based downloader against a scripted local HTTP server and checks what ends up on
 * disk, what each answer reports and what the server saw. A test scripts the server first, then
 * makes a downloader with its limits, starts downloads through a group and spins the Qt event loop
 * until the answers have come; the recorded answers are then compared with the target folder and
 * the server's log of requests. Parameterized suites run tables of failures, retries, size caps
 * and cookie rules through the same path. The last part checks the sweep that removes temporary
 * files left by ended processes, which needs neither server nor downloader.
 */
#include "common/PartialDownloadFile.h"
#include "platform/DownloadGroup.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "support/ClosedPort.h"
#include "support/Files.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestHttpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using Id = int; // the order in which a test started its downloads, from 1

// Every byte value, zeros included, so that any text-mode or encoding slip shows; `seed` tells pictures apart.
QByteArray pictureBytes(int size, int seed = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Writes every byte left uninitialized above. Since 7 is odd, i * 7 runs through all 256
    // values before it repeats, and i / 251 shifts the pattern by one every 251 bytes, so a block
    // that is lost or written twice does not line up again. For seed 0, byte 251 is (1757 + 1) &
    // 0xff = 222. Two seeds less than 256 apart differ in each byte, because 13 is odd too.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + seed * 13) & 0xff);
    return bytes;
}

// Replaces what the file held; without Truncate a longer earlier text would leave its tail. The
// bytes are on disk when this returns, as the QFile closes on leaving. ASSERT_TRUE needs a void
// function and leaves only this helper: the test is marked as failed but its next line still runs.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Sets just these three fields and leaves path, expiry and the other scope fields at the struct's
// defaults; scoped() is for the tests where those matter.
DownloadCookie cookie(const QString& host, const QString& name, const char* value)
{
    DownloadCookie made;
    made.domain = host;
    made.name = name;
    made.value = QString::fromUtf8(value);
    return made;
}

// With the domain alone this makes the cookie c=1 for exactly that host and the whole path. An
// expiry of 0 does not mean expired: the cases that leave it at 0 expect the cookie to be sent.
// Value and name come last in the parameters so that most callers can leave them out. The SameSite
// field is not set here; sameSiteCookie() adds it.
DownloadCookie scoped(const char* domain, bool includeSubdomains = false, const char* path = "/", bool secure = false,
                      qint64 expires = 0, const char* value = "1", const char* name = "c")
{
    return {.domain = QString::fromUtf8(domain),
            .includeSubdomains = includeSubdomains,
            .path = QString::fromUtf8(path),
            .secure = secure,
            .expires = expires,
            .name = QString::fromUtf8(name),
            .value = QString::fromUtf8(value)};
}

// The cookies of one request, in a fixed order.
QStringList cookiesSent(const QMap<QString, QString>& headers)
{
    // A request without a Cookie header gives an empty list, not a list holding one empty string,
    // thanks to SkipEmptyParts. "sid=42; lang=zh" becomes lang=zh, sid=42 after sorting, so a
    // comparison does not depend on the order curl writes them in.
    QStringList cookies = headers.value(QStringLiteral("Cookie")).split(QStringLiteral("; "), Qt::SkipEmptyParts);
    cookies.sort();
    return cookies;
}

// Short pauses before a retry, so that the cases of passing failures do not wait seconds each.
DownloadLimits quickRetries()
{
    // Only the two pauses change. The number of retries, the connection limits and the timeouts
    // stay at the defaults, and a test that needs others changes the returned copy.
    DownloadLimits limits;
    limits.retryBaseMs = 20;
    limits.retryMaxMs = 100;
    return limits;
}

// Kept in the order the answers arrive, which may differ from the order of the ids.
struct Answer
{
    Id id;
    DownloadResult result;
};

// Holds what a test needs from script to check. startAll() calls startOne(), whose handler appends
// to m_answers while waitForAnswers() spins the event loop; answerFor() then looks an answer up by
// its id. Answers are counted from the last makeDownloader() on, so the count passed to
// waitForAnswers() is a total and not a number of new ones.
class CurlMultiDownloaderTest : public ::testing::Test
{
protected:
    // Replaces the downloader made before, whose answers go.
    CurlMultiDownloader& makeDownloader(const DownloadLimits& limits = quickRetries())
    {
        // The group refers to the old downloader, so it goes before the assignment below destroys
        // that one. The id counter is not reset: an id taken from an earlier downloader can then
        // never match an answer of the new one.
        m_group.reset();
        m_downloader = std::make_unique<CurlMultiDownloader>(limits);
        m_group = std::make_unique<DownloadGroup>(*m_downloader);
        m_answers.clear();
        return *m_downloader;
    }

    // Starts one download in the group (the test's own by default) and records its answer.
    Id startOne(const QString& address, const QString& path, DownloadGroup* group = nullptr)
    {
        // The first id is 1, which leaves 0 free to mean that nothing was started yet.
        const Id id = ++m_lastId;
        // The handler is connected only after start() has returned, so this relies on the answer
        // coming later, from the event loop; one emitted inside start() would not be recorded and
        // the wait would run into its timeout. The answer is stored before onAnswer runs, so a
        // callback already finds it in m_answers and may itself start or cancel downloads.
        const Download* download = (group != nullptr ? group : m_group.get())->start(address, path);
        QObject::connect(download, &Download::finished, [this, id](const DownloadResult& result) {
            m_answers.push_back({id, result});
            if (onAnswer)
                onAnswer(id);
        });
        return id;
    }

    // Starts the downloads; none is answered from within start().
    std::vector<Id> startAll(const QList<QPair<QString, QString>>& addressesAndTargets, DownloadGroup* group = nullptr)
    {
        // The ids come back in the order of the list, so ids[i] belongs to addressesAndTargets[i];
        // the tests count on that when they compare files.
        std::vector<Id> ids;
        const size_t answersBefore = m_answers.size();
        for (const auto& [address, path] : addressesAndTargets)
            ids.push_back(startOne(address, path, group));
        EXPECT_EQ(m_answers.size(), answersBefore) << "answered from within start()";
        return ids;
    }

    // Spins the event loop until `count` answers in all have come; false when none came for 30 s.
    bool waitForAnswers(size_t count)
    {
        // The 30 s start again with each answer, so a long row of downloads may take longer in all
        // as long as something keeps arriving. The count includes answers already there: a second
        // round of 30 downloads has to wait for 60.
        while (m_answers.size() < count) {
            const size_t before = m_answers.size();
            if (!QTest::qWaitFor([&] { return m_answers.size() > before; }, 30'000))
                return false;
        }
        return true;
    }

    // Expects exactly one answer for the id, so a download answered twice fails here as well as
    // one that was never answered. With no answer a default result is returned, which lets the
    // test go on and report its other checks.
    DownloadResult answerFor(Id id) const
    {
        const auto found =
            std::find_if(m_answers.begin(), m_answers.end(), [id](const Answer& answer) { return answer.id == id; });
        EXPECT_NE(found, m_answers.end()) << "no answer for " << id;
        EXPECT_EQ(std::count_if(m_answers.begin(), m_answers.end(), [id](const Answer& a) { return a.id == id; }), 1);
        return found == m_answers.end() ? DownloadResult() : found->result;
    }

    // One download on the downloader made last, waited for.
    DownloadResult download(const QString& address, const QString& path)
    {
        // Waits for one answer more than there are now and then looks up its own. Any other
        // download still running in the test could supply that one answer, so this is meant for
        // moments when nothing else is going to answer.
        const Id id = startAll({{address, path}}).front();
        EXPECT_TRUE(waitForAnswers(m_answers.size() + 1));
        return answerFor(id);
    }

    // The same server and port under a host name of the test's choice, for cookie scopes and
    // redirects between hosts. The path is filled in last, so that a percent sign followed by a
    // digit in it is not taken for a place marker.
    QString urlAt(const QString& host, const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path);
    }
    // The default name is why so many tests expect a folder that holds exactly 1.jpg.
    QString target(const QString& name = QStringLiteral("1.jpg")) const { return m_dir.filePath(name); }

    // Hidden files too: a leftover temporary file starts with a dot.
    QStringList filesInFolder() const
    {
        // Folders are listed too, so a check against this also notices a folder that a download
        // made or left. Subfolders are not entered.
        QStringList names =
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    QStringList temporaryFiles() const { return filesInFolder().filter(QStringLiteral(".part")); }

    // Declared before the downloader so that it outlives the downloader's kept-alive connections.
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    const QByteArray m_picture = pictureBytes(200 * 1024);
    // Null, like the group, until makeDownloader() runs; startOne() uses the group without a
    // check, so a test calls makeDownloader() before its first download.
    std::unique_ptr<CurlMultiDownloader> m_downloader;
    std::unique_ptr<DownloadGroup> m_group; // goes before the downloader
    std::vector<Answer> m_answers;
    std::function<void(Id)> onAnswer; // runs after each answer is recorded
    Id m_lastId = 0;
};

TEST_F(CurlMultiDownloaderTest, AnswersReachTheirDownloadsWhateverOrderTheServerAnswersIn)
{
    constexpr int Count = 6;
    QList<QPair<QString, QString>> downloads;
    QList<QByteArray> pictures;
    for (int i = 1; i <= Count; ++i) {
        // Each picture has its own length and its own seed, so an answer handed to the wrong
        // download shows in the size as well as in the bytes: the first has 103,400 bytes, the
        // second 104,400.
        pictures << pictureBytes(100 * 1024 + i * 1000, i);
        m_server.serve(QStringLiteral("/%1.jpg").arg(i), pictures.last(), QStringLiteral("image/jpeg"));
        downloads.append({m_server.url(QStringLiteral("/%1.jpg").arg(i)), target(QStringLiteral("%1.jpg").arg(i))});
    }
    // One target exists beforehand, so the success path also has to replace a file and not merely
    // create one.
    writeFile(target(QStringLiteral("3.jpg")), "an earlier picture");
    // Holding the answers back needs all six requests at the server together. That works because
    // six is also the number of connections a host gets by default, as the next test checks; a
    // larger Count would leave some requests waiting behind the held ones.
    m_server.answerInReverseOrder(Count);
    makeDownloader();

    const std::vector<Id> ids = startAll(downloads);
    ASSERT_TRUE(waitForAnswers(Count));

    // The six requests travel on connections of their own and may reach the server in any order.
    // The expected order is therefore the reverse of the arrivals actually seen, not simply 6 down
    // to 1.
    QStringList lastComeFirstAnswered = m_server.requestOrder();
    std::reverse(lastComeFirstAnswered.begin(), lastComeFirstAnswered.end());
    EXPECT_EQ(m_server.answerOrder(), lastComeFirstAnswered);
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(downloads[i].second.toStdString());
        const DownloadResult result = answerFor(ids[i]);
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(readFile(downloads[i].second), pictures[i]);
        // The head is the beginning of the saved bytes, as long as headSizeFor() gives for this
        // picture. It is compared with the original, so a head taken from another transfer would
        // show even when the file is right.
        EXPECT_EQ(result.head, pictures[i].left(DownloadResult::headSizeFor(pictures[i])));
        EXPECT_EQ(result.size, pictures[i].size());
    }
    EXPECT_EQ(filesInFolder(),
              (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg"),
                           QStringLiteral("4.jpg"), QStringLiteral("5.jpg"), QStringLiteral("6.jpg")}));

    // The picture must be as readable as any file the user makes, not owner-only like a temporary file.
    const QString reference = target(QStringLiteral("reference"));
    // Written after the folder listing was compared, since that listing allows nothing but the six
    // pictures. A plain QFile gets its permissions from the process's umask, so the comparison
    // holds whatever umask the tests run under.
    writeFile(reference, "x");
    EXPECT_EQ(QFileInfo(target()).permissions(), QFileInfo(reference).permissions());
}

TEST_F(CurlMultiDownloaderTest, ThirtyDownloadsFromOneHostUseAtMostSixConnectionsAndKeepThem)
{
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    m_server.delay(QStringLiteral("/pic.jpg"), 50); // the downloads overlap
    makeDownloader();

    // The second round downloads into the same thirty names, so it replaces files, and it starts
    // while connections of the first may still be open. Answers add up over the rounds: the first
    // waits for 30, the second for 60.
    for (int round = 0; round < 2; ++round) {
        QList<QPair<QString, QString>> downloads;
        for (int i = 1; i <= 30; ++i)
            downloads.append({m_server.url(QStringLiteral("/pic.jpg")), target(QStringLiteral("%1.jpg").arg(i))});
        const std::vector<Id> ids = startAll(downloads);
        ASSERT_TRUE(waitForAnswers(30 * (round + 1)));
        for (const Id id : ids)
            EXPECT_TRUE(answerFor(id));
        if (round == 0) {
            EXPECT_LE(m_server.connectionCount(), 6); // 30 downloads, kept-alive connections
        }
    }

    EXPECT_EQ(m_server.requestCount(QStringLiteral("/pic.jpg")), 60);
    // How many connections the host's limit lets curl open, and whether the server has closed an idle one after its
    // one second of keep-alive, is a matter of timing; the limit is not.
    EXPECT_LE(m_server.mostConnectionsAtOnce(), 6);
    // Six connections for each of the two rounds is the worst case, when the server has closed all
    // of the first round's before the second begins.
    EXPECT_LE(m_server.connectionCount(), 12);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, ALimitOfOneConnectionDownloadsOneAfterAnother)
{
    QList<QPair<QString, QString>> downloads;
    QStringList paths;
    for (int i = 1; i <= 10; ++i) {
        paths << QStringLiteral("/%1.jpg").arg(i);
        m_server.serve(paths.last(), pictureBytes(10'000, i));
        m_server.delay(paths.last(), 20);
        downloads.append({m_server.url(paths.last()), target(QStringLiteral("%1.jpg").arg(i))});
    }
    // Plain default limits apart from the connections: nothing here is meant to fail, so the
    // length of a retry pause does not matter.
    DownloadLimits limits;
    limits.connectionsPerHost = 1;
    limits.connections = 1;
    makeDownloader(limits);

    const std::vector<Id> ids = startAll(downloads);
    ASSERT_TRUE(waitForAnswers(10));

    // One connection at a time. How many in all depends on whether the server closed an idle one after its second
    // of keep-alive between two downloads, which is a matter of timing.
    EXPECT_EQ(m_server.mostConnectionsAtOnce(), 1);
    // With a single connection the requests must arrive in the order the downloads were started. A
    // queue that served the newest first would still download everything and would fail only here
    // and in the finish order below.
    EXPECT_EQ(m_server.requestOrder(), paths);
    std::vector<Id> finishOrder;
    for (const Answer& answer : m_answers) {
        EXPECT_TRUE(answer.result) << answer.result.error.toStdString();
        finishOrder.push_back(answer.id);
    }
    EXPECT_EQ(finishOrder, ids);
}

// One way for a download to fail. The address can depend on the server's port, so it is made by
// prepare() when the test runs and not when the table is built.
struct FailureCase
{
    const char* name;
    std::function<QString(TestHttpServer&)> prepare; // scripts the server and gives the address
    QString reason;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in its
// messages; without it a failed case would be shown as the raw bytes of the struct. The other case
// types have one for the same reason.
void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class CurlMultiDownloaderFailureTest : public CurlMultiDownloaderTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CurlMultiDownloaderFailureTest, FailureGivesItsReasonLeavesNoFileAndKeepsAnEarlierOne)
{
    const FailureCase& failure = GetParam();
    const QString address = failure.prepare(m_server);
    makeDownloader();

    // The empty folder has to come first, as the second round puts a file there that is expected
    // to stay. The server is scripted only once, so the failure must be one that repeats for both
    // downloads and for any retries they make.
    for (const bool earlierFile : {false, true}) {
        SCOPED_TRACE(earlierFile ? "over an earlier file" : "into an empty folder");
        if (earlierFile)
            writeFile(target(), m_picture);

        const DownloadResult result = download(address, target());

        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, failure.reason);
        if (earlierFile) {
            // The bytes are compared and not just the name: a download that opened the target
            // itself for writing would leave a 1.jpg here too, but an empty or partial one.
            EXPECT_EQ(readFile(target()), m_picture);
            EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("1.jpg")});
        } else {
            EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
        }
    }
}

QString servedWithStatus(TestHttpServer& server, int status)
{
    server.serveStatus(QStringLiteral("/pic.jpg"), status);
    return server.url(QStringLiteral("/pic.jpg"));
}

// The last argument turns each case's name into part of the test's name, for example
// Cases/CurlMultiDownloaderFailureTest.(test)/NotFound. GoogleTest accepts only letters, digits
// and underscores there and wants the names unique within the suite, so a new case needs a name of
// that kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlMultiDownloaderFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", [](TestHttpServer& s) { return servedWithStatus(s, 404); }, QStringLiteral("HTTP 404")},
        FailureCase{"Forbidden", [](TestHttpServer& s) { return servedWithStatus(s, 403); },
                    QStringLiteral("HTTP 403")},
        FailureCase{"ServerError", [](TestHttpServer& s) { return servedWithStatus(s, 500); },
                    QStringLiteral("HTTP 500")},
        FailureCase{"RedirectWithoutTarget", [](TestHttpServer& s) { return servedWithStatus(s, 300); },
                    QStringLiteral("HTTP 300")},
        FailureCase{"RedirectLoop",
                    [](TestHttpServer& s) {
                        // The two addresses point at each other, so there is no last hop and
                        // nothing but the limit on redirects ends the download.
                        s.redirect(QStringLiteral("/a"), QStringLiteral("/b"));
                        s.redirect(QStringLiteral("/b"), QStringLiteral("/a"));
                        return s.url(QStringLiteral("/a"));
                    },
                    QStringLiteral("too many redirects")},
        FailureCase{"RedirectIntoLocalFiles",
                    [](TestHttpServer& s) {
                        // A file: address given directly is read, as other tests show, but a
                        // server must not be able to send a download there: the redirect ends with
                        // the same reason as a scheme that is not supported at all.
                        s.redirect(QStringLiteral("/pic.jpg"), QStringLiteral("file:///etc/passwd"));
                        return s.url(QStringLiteral("/pic.jpg"));
                    },
                    QStringLiteral("unsupported protocol")},
        FailureCase{"Truncated",
                    [](TestHttpServer& s) {
                        s.serveTruncated(QStringLiteral("/pic.jpg"), pictureBytes(100'000), 30'000);
                        return s.url(QStringLiteral("/pic.jpg"));
                    },
                    QStringLiteral("the transfer was cut short")},
        FailureCase{"ConnectionRefused",
                    [](TestHttpServer&) {
                        // Static, because the address is used after this lambda has returned; a
                        // local ClosedPort would be destroyed before the download tries to
                        // connect.
                        static const ClosedPort closed;
                        return closed.url(QStringLiteral("/pic.jpg"));
                    },
                    QStringLiteral("could not connect to the server")},
        FailureCase{"OtherScheme", [](TestHttpServer&) { return QStringLiteral("ftp://127.0.0.1/pic.jpg"); },
                    QStringLiteral("unsupported protocol")},
        FailureCase{"MissingLocalFile",
                    [](TestHttpServer&) { return QStringLiteral("file:///nonexistent-folder-of-webpix/pic.jpg"); },
                    QStringLiteral("cannot read the file")},
        FailureCase{"EmptyAddress", [](TestHttpServer&) { return QStringLiteral("  "); },
                    QStringLiteral("not a valid address")},
        FailureCase{"SchemeWithoutHost", [](TestHttpServer&) { return QStringLiteral("http://"); },
                    QStringLiteral("not a valid address")},
        FailureCase{"DataAddressWithoutComma", [](TestHttpServer&) { return QStringLiteral("data:image/png;base64"); },
                    QStringLiteral("not a valid address")},
        FailureCase{"DataAddressWithBrokenBase64",
                    [](TestHttpServer&) { return QStringLiteral("data:image/png;base64,iVBO*w0K"); },
                    QStringLiteral("not a valid address")}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) { return std::string(tested.param.name); });

using Fault = TestHttpServer::Fault;

// One fault and what should come of it. The trailing fields have defaults, so the rows in the
// table spell out only what differs.
struct RetryCase
{
    const char* name;
    // A function rather than a ready Fault, because a Retry-After date must be worked out when the
    // test runs. Built together with the table, a date two seconds ahead could be past by the time
    // its case gets its turn.
    std::function<Fault()> fault;
    int faults;   // requests that go wrong before the picture is served
    int requests; // requests the server sees in all
    QString reason; // empty: the picture is saved
    // Zero means that the pause is not checked. This is a lower bound only; that a pause is not
    // much longer than wanted shows at most through the waiting limit of waitForAnswers().
    qint64 leastPauseMs = 0; // between the first request and the second
    // Retries come on top of the first try, so 3 allow four requests.
    int retries = 3;
    int retryAfterMaxMs = DownloadLimits().retryAfterMaxMs;
};

void PrintTo(const RetryCase& retry, std::ostream* out)
{
    *out << retry.name;
}

class CurlMultiDownloaderRetryTest : public CurlMultiDownloaderTest, public ::testing::WithParamInterface<RetryCase>
{
};

TEST_P(CurlMultiDownloaderRetryTest, PassingFailuresAreTriedAgainAndOthersEndAtOnce)
{
    const RetryCase& tried = GetParam();
    const QString path = QStringLiteral("/pic.jpg");
    m_server.serve(path, m_picture, QStringLiteral("image/jpeg"));
    // The picture is served from the start and the faults are laid over its first requests, so the
    // first try that is not spoiled gets the whole file.
    m_server.failNext(path, tried.faults, tried.fault());
    DownloadLimits limits = quickRetries();
    limits.retries = tried.retries;
    limits.retryAfterMaxMs = tried.retryAfterMaxMs;
    limits.lowSpeedSeconds = 1; // a stall shows within a second
    makeDownloader(limits);

    const DownloadResult result = download(m_server.url(path), target());

    if (tried.reason.isEmpty()) {
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(target()), m_picture);
        EXPECT_EQ(result.size, m_picture.size());
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("1.jpg")});
    } else {
        EXPECT_EQ(result.error, tried.reason);
        EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
    }
    // Checked for success and failure alike. This is what tells a final status from a passing one:
    // NotFoundIsFinal has four faults ready, yet the server may see just one request.
    EXPECT_EQ(m_server.requestCount(path), tried.requests);
    const QList<qint64> times = m_server.requestTimes(path);
    // A pause needs two requests to be measured between; with fewer, times.at(1) would be out of
    // range. The request count above has then already reported the problem.
    if (tried.leastPauseMs > 0 && times.size() >= 2) {
        EXPECT_GE(times.at(1) - times.at(0), tried.leastPauseMs);
    }
}

Fault status(int code, const QString& retryAfter = {})
{
    return {Fault::Kind::Status, code, retryAfter};
}

// Retry-After as an HTTP date, two seconds ahead.
Fault unavailableUntilADate()
{
    // The date format has no fractions of a second, so the pause asked for is between one and two
    // seconds. Started at 12:00:00.900, the sum is 12:00:02.900 and the header says 12:00:02,
    // which is 1.1 s ahead. That is why the case expects at least 950 ms and not 2000.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(2);
    // HTTP dates use English names for days and months, so the C locale writes them and not the
    // one of the machine running the test.
    return status(503, QLocale::c().toString(soon, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) +
                           QStringLiteral(" GMT"));
}

// 503 with a Retry-After as the server writes it.
std::function<Fault()> unavailableWith(const char* retryAfter)
{
    // Captures the pointer and not the text, so the argument must live until the test runs. The
    // string literals in the table do.
    return [retryAfter] { return status(503, QString::fromLatin1(retryAfter)); };
}

// After the name and the fault, a row gives the faults, the requests expected, the reason, the
// least pause, the retries and the cap on Retry-After in milliseconds. GivesUpAfterTheRetries has
// 4 and 4: one try and three retries, all spoiled. A one-second Retry-After is checked against 950
// ms to leave room for timer rounding. RetryAfterInTheYear9999 has cap and least pause both at
// 300, so the wait must be shortened to the cap but not dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlMultiDownloaderRetryTest,
    ::testing::Values(
        RetryCase{"Unavailable", [] { return status(503); }, 1, 2, {}},
        RetryCase{"UnavailableWithRetryAfterSeconds", [] { return status(503, QStringLiteral("1")); }, 1, 2, {}, 950},
        RetryCase{"UnavailableWithRetryAfterDate", unavailableUntilADate, 1, 2, {}, 950},
        // A Retry-After no pause could hold waits as long as allowed; one that says nothing usable, the usual pause.
        RetryCase{"RetryAfterInTheYear9999", unavailableWith("Fri, 31 Dec 9999 23:59:59 GMT"), 1, 2, {}, 300, 3, 300},
        RetryCase{"RetryAfterPastEveryNumber", unavailableWith("99999999999999999999999"), 1, 2, {}, 0, 3, 300},
        RetryCase{"RetryAfterOfTheLargestNumber", unavailableWith("9223372036854775807"), 1, 2, {}, 300, 3, 300},
        RetryCase{"RetryAfterInThePast", unavailableWith("Thu, 01 Jan 1970 00:00:01 GMT"), 1, 2, {}, 0, 3, 300},
        RetryCase{"RetryAfterNegative", unavailableWith("-5"), 1, 2, {}, 0, 3, 300},
        RetryCase{"RetryAfterGarbage", unavailableWith("soon, maybe"), 1, 2, {}, 0, 3, 300},
        RetryCase{"TooManyRequests", [] { return status(429); }, 1, 2, {}},
        RetryCase{"BadGatewayTwice", [] { return status(502); }, 2, 3, {}},
        RetryCase{"ServerError", [] { return status(500); }, 1, 2, {}},
        RetryCase{"GatewayTimeout", [] { return status(504); }, 1, 2, {}},
        RetryCase{"RequestTimeout", [] { return status(408); }, 1, 2, {}},
        RetryCase{"CutMidBody", [] { return Fault{Fault::Kind::Cut, 0, {}}; }, 1, 2, {}},
        RetryCase{"StalledMidBody", [] { return Fault{Fault::Kind::Stall, 0, {}}; }, 1, 2, {}},
        RetryCase{"NotFoundIsFinal", [] { return status(404); }, 4, 1, QStringLiteral("HTTP 404")},
        RetryCase{"ForbiddenIsFinal", [] { return status(403); }, 4, 1, QStringLiteral("HTTP 403")},
        RetryCase{"GivesUpAfterTheRetries", [] { return status(503); }, 4, 4, QStringLiteral("HTTP 503")},
        RetryCase{"NoRetriesWhenNoneAreWanted", [] { return status(503); }, 1, 1, QStringLiteral("HTTP 503"), 0, 0}),
    [](const ::testing::TestParamInfo<RetryCase>& tested) { return std::string(tested.param.name); });

TEST_F(CurlMultiDownloaderTest, RetriesKeepToTheHostsConnectionLimitAndAddNoRequestsForGoodPictures)
{
    QList<QPair<QString, QString>> downloads;
    // The even pictures fail once with 503 and the odd ones do not, so retries and first tries
    // compete for the same two connections.
    for (int i = 1; i <= 8; ++i) {
        const QString path = QStringLiteral("/%1.jpg").arg(i);
        m_server.serve(path, pictureBytes(20'000, i));
        m_server.delay(path, 20); // the downloads overlap
        if (i % 2 == 0)
            m_server.failNext(path, 1, status(503));
        downloads.append({m_server.url(path), target(QStringLiteral("%1.jpg").arg(i))});
    }
    DownloadLimits limits = quickRetries();
    limits.connectionsPerHost = 2;
    makeDownloader(limits);

    startAll(downloads);
    ASSERT_TRUE(waitForAnswers(8));

    for (const Answer& answer : m_answers)
        EXPECT_TRUE(answer.result) << answer.result.error.toStdString();
    for (int i = 1; i <= 8; ++i) {
        const QString path = QStringLiteral("/%1.jpg").arg(i);
        // An even picture takes the failed request and one more, an odd one a single request, so
        // the server sees 4 * 2 + 4 * 1 = 12. A retry that restarted the neighbours as well would
        // raise the count of an odd one.
        EXPECT_EQ(m_server.requestCount(path), i % 2 == 0 ? 2 : 1) << path.toStdString();
        EXPECT_EQ(readFile(target(QStringLiteral("%1.jpg").arg(i))), pictureBytes(20'000, i));
    }
    EXPECT_LE(m_server.mostConnectionsAtOnce(), 2);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, CancelDuringThePauseBeforeARetryEndsTheDownloadWithoutAnotherRequest)
{
    const QString path = QStringLiteral("/pic.jpg");
    m_server.serve(path, m_picture);
    // Two seconds of Retry-After leave time to notice that the pause has begun and to cancel
    // within it; the usual pause here is at most 100 ms and could be over first.
    m_server.failNext(path, 1, status(503, QStringLiteral("2")));
    DownloadLimits limits = quickRetries();
    limits.connectionsPerHost = 1; // one connection: the server sees the requests in the order they are made
    makeDownloader(limits);

    startAll({{m_server.url(path), target()}});
    // The first try's temporary file goes once its error answer has been read: the pause has begun.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_server.requestCount(path) == 1 && temporaryFiles().isEmpty(); }, 10'000));
    m_group->cancel();

    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
    // Another download that the server sends away the same way: its second try is due after the cancelled one's
    // would have been, so a retry left behind would be made first and reach the server first.
    const QString later = QStringLiteral("/later.jpg");
    m_server.serve(later, m_picture);
    m_server.failNext(later, 1, status(503, QStringLiteral("2")));
    const DownloadResult result = download(m_server.url(later), target(QStringLiteral("later.jpg")));
    ASSERT_TRUE(result) << result.error.toStdString();
    // The cancelled download made its one request and the later one made two. A retry left over
    // from the cancelled download would appear as a second entry for its path, ahead of the last
    // one.
    EXPECT_EQ(m_server.requestOrder(), (QStringList{path, later, later}));
    // The answer that counts is the later download's. Cancelled downloads end silently: their
    // finished signal is not sent, not even with an error.
    EXPECT_EQ(m_answers.size(), 1u) << "the cancelled download was answered";
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("later.jpg")});
    // The downloader goes on.
    EXPECT_TRUE(download(m_server.url(path), target()));
    // The single fault scripted for this path was used up by the cancelled try, so this download
    // gets the picture with its first request.
    EXPECT_EQ(readFile(target()), m_picture);
}

TEST_F(CurlMultiDownloaderTest, TargetThatCannotTakeTheFileFails)
{
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QString address = m_server.url(QStringLiteral("/pic.jpg"));
    // A folder under the name of a target. It is also the one entry each check below expects,
    // which shows that the missing folder is not created on the way.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken")));
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing"));
    makeDownloader();

    struct Case
    {
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {missingFolder + QStringLiteral("/1.jpg"), QStringLiteral("the folder %1 does not exist").arg(missingFolder)},
        {m_dir.filePath(QStringLiteral("taken")),
         QStringLiteral("%1 is a folder, not a file").arg(m_dir.filePath(QStringLiteral("taken")))},
        {QString(), QStringLiteral("no file to download into")},
    };
    for (const Case& tried : cases) {
        // Data addresses need no transfer, so they could reach the target by another route than
        // the network ones; both must refuse it with the same words.
        for (const QString& from : {address, QStringLiteral("data:,abc")}) {
            SCOPED_TRACE(QString(tried.path + QLatin1Char(' ') + from).toStdString());
            const DownloadResult result = download(from, tried.path);
            EXPECT_FALSE(result);
            EXPECT_EQ(result.error, tried.reason);
            EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("taken")});
        }
    }
}

TEST_F(CurlMultiDownloaderTest, ReadOnlyFolderFails)
{
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const ReadOnlyFolder locked(m_dir.filePath(QStringLiteral("locked")));
    // Where the folder could not be made read-only the test has nothing to show and is skipped
    // with the helper's own explanation. Root, for one, can write whatever the permission bits
    // say.
    if (!locked.isValid())
        GTEST_SKIP() << locked.error().toStdString();
    const QString folder = locked.path();
    makeDownloader();

    for (const QString& from : {m_server.url(QStringLiteral("/pic.jpg")), QStringLiteral("data:,abc")}) {
        SCOPED_TRACE(from.toStdString());
        const DownloadResult result = download(from, folder + QStringLiteral("/1.jpg"));

        EXPECT_FALSE(result);
        // Only the beginning is compared. What follows the colon is left open, so the test does
        // not depend on the wording of the underlying error.
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("cannot write into the folder %1: ").arg(folder)))
            << result.error.toStdString();
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }
}

TEST_F(CurlMultiDownloaderTest, RedirectsAreFollowedWithinTheLimit)
{
    m_server.serve(QStringLiteral("/new.jpg"), m_picture);
    QList<QPair<QString, QString>> downloads;
    // The five status codes are redirects with a Location. Status 300 without one is a failure
    // instead, as the failure table has it.
    for (const int status : {301, 302, 303, 307, 308}) {
        const QString from = QStringLiteral("/moved%1.jpg").arg(status);
        m_server.redirect(from, QStringLiteral("/new.jpg"), status);
        downloads.append({m_server.url(from), target(QStringLiteral("%1.jpg").arg(status))});
    }
    // A chain, and a Location that is a whole address.
    m_server.redirect(QStringLiteral("/first"), QStringLiteral("/second"));
    // The first hop gives a path, which has to be resolved against the server's address, and this
    // one a whole address. Followed to the end, /first needs two redirects, which the end of the
    // test uses against a limit of one.
    m_server.redirect(QStringLiteral("/second"), m_server.url(QStringLiteral("/new.jpg")));
    downloads.append({m_server.url(QStringLiteral("/first")), target(QStringLiteral("chain.jpg"))});
    makeDownloader();

    const std::vector<Id> ids = startAll(downloads);
    ASSERT_TRUE(waitForAnswers(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        const DownloadResult result = answerFor(ids[i]);
        EXPECT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(downloads[int(i)].second), m_picture);
    }

    // The chain is two hops: one redirect too many.
    DownloadLimits oneRedirect;
    oneRedirect.maxRedirects = 1;
    makeDownloader(oneRedirect);
    const DownloadResult result = download(m_server.url(QStringLiteral("/first")), target(QStringLiteral("2.jpg")));
    EXPECT_EQ(result.error, QStringLiteral("too many redirects"));
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("2.jpg"))));
}

TEST_F(CurlMultiDownloaderTest, ServersThatStallOrDripEndWithinTheBound)
{
    m_server.stall(QStringLiteral("/stalled.jpg"));
    // Ten bytes every 200 ms never stalls completely, yet stays below 100 bytes a second.
    m_server.serveSlowly(QStringLiteral("/drip.jpg"), QByteArray(100'000, 'd'), 10, 200);
    DownloadLimits tooSlow = quickRetries();
    tooSlow.lowSpeedBytesPerSecond = 100;
    tooSlow.lowSpeedSeconds = 1;
    // The second set bounds the length of the whole transfer instead of its speed. Both sets must
    // end both downloads with the same reason, so a caller sees one kind of timeout.
    DownloadLimits tooLong;
    tooLong.totalTimeoutSeconds = 1;

    for (const DownloadLimits& limits : {tooSlow, tooLong}) {
        makeDownloader(limits);
        const std::vector<Id> ids = startAll({{m_server.url(QStringLiteral("/stalled.jpg")), target("1.jpg")},
                                              {m_server.url(QStringLiteral("/drip.jpg")), target("2.jpg")}});
        ASSERT_TRUE(waitForAnswers(2));
        for (const Id id : ids)
            EXPECT_EQ(answerFor(id).error, QStringLiteral("timed out"));
        EXPECT_TRUE(filesInFolder().isEmpty());
    }
}

TEST_F(CurlMultiDownloaderTest, CancelStopsEverythingAtOnceAndTheDownloaderGoesOn)
{
    m_server.stall(QStringLiteral("/stalled.jpg"));
    // One MiB in pieces of 4096 bytes, 20 ms apart, is 256 pieces and about five seconds, so these
    // transfers are in the middle of their bodies when the cancel comes.
    m_server.serveSlowly(QStringLiteral("/slow.jpg"), pictureBytes(1 << 20), 4096, 20);
    m_server.serve(QStringLiteral("/late.jpg"), m_picture);
    m_server.delay(QStringLiteral("/late.jpg"), 3000);
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QStringList routes = {QStringLiteral("/stalled.jpg"), QStringLiteral("/slow.jpg"),
                                QStringLiteral("/late.jpg")};
    QList<QPair<QString, QString>> downloads;
    for (int i = 1; i <= 12; ++i) {
        const QString path = target(QStringLiteral("%1.jpg").arg(i));
        // The odd targets hold an earlier picture and the even ones nothing, so the cancel has to
        // leave both kinds as they were. The routes take turns through i % 3: download 1 is slow,
        // 2 late, 3 stalled, and so on.
        if (i % 2 == 1)
            writeFile(path, "earlier picture " + QByteArray::number(i));
        downloads.append({m_server.url(routes[i % routes.size()]), path});
    }
    // The thirteenth needs no connection and would be done at once if it got its turn. With eight
    // transfers allowed it waits in the queue with four others, so its file appearing would mean
    // that the cancel had missed the queue.
    downloads.append({QStringLiteral("data:,queued"), target(QStringLiteral("13.jpg"))});
    const QStringList before = filesInFolder();
    DownloadLimits limits;
    limits.transfers = 8;
    makeDownloader(limits);

    // Six under way on the host's six connections, two waiting inside curl, the rest in the downloader's queue.
    startAll(downloads);
    // Every connection the host allows carries a request, the rest wait: only these six ever reach the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requestOrder().size() >= 6; }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !temporaryFiles().isEmpty(); }, 10'000));
    m_group->cancel();

    // The transfers stop with the downloader's next turn, their temporary files with them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return temporaryFiles().isEmpty(); }, 10'000));
    // Compared with the listing taken before the start, so it covers new files as well as lost
    // ones. The contents of the odd files are checked separately, since a replaced file would keep
    // its name.
    EXPECT_EQ(filesInFolder(), before);
    for (int i = 1; i <= 11; i += 2)
        EXPECT_EQ(readFile(target(QStringLiteral("%1.jpg").arg(i))), "earlier picture " + QByteArray::number(i));

    // Cancelled before the event loop ever ran.
    startAll({{m_server.url(QStringLiteral("/pic.jpg")), target(QStringLiteral("2.jpg"))},
              {QStringLiteral("data:,never"), target(QStringLiteral("4.jpg"))}});
    m_group->cancel();
    EXPECT_EQ(filesInFolder(), before);

    // A download started now is answered after anything the cancelled ones still had on its way, and its request
    // comes after any they were still to make.
    const DownloadResult result = download(m_server.url(QStringLiteral("/pic.jpg")), target(QStringLiteral("2.jpg")));
    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(m_answers.size(), 1u) << "a cancelled download was answered";
    // Six requests from before the cancel and one for this last picture. Requests that were
    // waiting inside curl, in the queue or cancelled before the loop ran would make it more than
    // seven.
    EXPECT_EQ(m_server.requestOrder().size(), 7) << m_server.requestOrder().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readFile(target(QStringLiteral("2.jpg"))), m_picture);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("4.jpg"))));
}

TEST_F(CurlMultiDownloaderTest, CancelFromWithinAnAnswerStopsTheAnswersNotYetGiven)
{
    // Decoded together, so that all of them have ended when the first answer goes out.
    QList<QPair<QString, QString>> downloads;
    for (int i = 1; i <= 8; ++i) {
        writeFile(target(QStringLiteral("%1.jpg").arg(i)), "earlier");
        downloads.append({QStringLiteral("data:,new%1").arg(i), target(QStringLiteral("%1.jpg").arg(i))});
    }
    makeDownloader();
    Id restarted = 0;
    // Acts on the first answer only; later ones find restarted set, as ids begin at 1. It cancels
    // and starts again in the same group from inside the signal handler, so the downloader must
    // cope with its list of ended downloads changing while it gives out the answers.
    onAnswer = [&](Id) {
        if (restarted == 0) {
            m_group->cancel();
            restarted = startOne(QStringLiteral("data:,again"), target(QStringLiteral("9.jpg")));
        }
    };

    // Eight downloads were started but only two answers are waited for: the one that triggers the
    // cancel and that of the download started in its place.
    const std::vector<Id> ids = startAll(downloads);
    ASSERT_TRUE(waitForAnswers(2));
    // Answered after anything else still on its way.
    const Id later = startOne(QStringLiteral("data:,later"), target(QStringLiteral("later.jpg")));
    ASSERT_TRUE(waitForAnswers(3));

    ASSERT_EQ(m_answers.size(), 3u);
    EXPECT_EQ(m_answers[1].id, restarted);
    EXPECT_EQ(m_answers[2].id, later);
    for (int i = 1; i <= 8; ++i) {
        // Which of the eight is answered first is left open. That one must have its new bytes,
        // while the other seven must still hold "earlier": a cancelled download may not replace
        // its target even if its data was already decoded.
        const bool answered = m_answers[0].id == ids[i - 1];
        EXPECT_EQ(readFile(target(QStringLiteral("%1.jpg").arg(i))),
                  answered ? "new" + QByteArray::number(i) : QByteArray("earlier"));
    }
    EXPECT_EQ(readFile(target(QStringLiteral("9.jpg"))), "again");
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, CancellingOneGroupLeavesTheOtherGroupsDownloadsToFinish)
{
    // The 200 KiB picture goes out in 16 KiB pieces 20 ms apart, 13 pieces and about a quarter of
    // a second, so the kept transfers are likely still running when the other group is cancelled.
    m_server.serveSlowly(QStringLiteral("/slow.jpg"), m_picture, 16 * 1024, 20);
    m_server.stall(QStringLiteral("/stalled.jpg"));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    makeDownloader();
    // A local variable, so it goes when the test ends, before the fixture's downloader that it
    // refers to.
    DownloadGroup other(*m_downloader);
    QList<QPair<QString, QString>> kept;
    QList<QPair<QString, QString>> cancelled;
    for (int i = 1; i <= 4; ++i) {
        kept.append({m_server.url(QStringLiteral("/slow.jpg")), target(QStringLiteral("kept%1.jpg").arg(i))});
        cancelled.append({m_server.url(QStringLiteral("/stalled.jpg")), target(QStringLiteral("gone%1.jpg").arg(i))});
    }

    // Side by side on the same host, both groups under way.
    const std::vector<Id> keptIds = startAll(kept, &other);
    startAll(cancelled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requestCount(QStringLiteral("/stalled.jpg")) >= 1; }, 10'000));
    m_group->cancel();
    ASSERT_TRUE(waitForAnswers(keptIds.size()));
    // Answered after anything else still on its way.
    const DownloadResult later =
        download(m_server.url(QStringLiteral("/pic.jpg")), target(QStringLiteral("later.jpg")));
    ASSERT_TRUE(later) << later.error.toStdString();

    // The kept answers and the one for the later picture. The stalled downloads would otherwise
    // have had to end in some answer, so a greater number means that a cancelled one was answered.
    ASSERT_EQ(m_answers.size(), keptIds.size() + 1);
    for (const Id id : keptIds)
        EXPECT_TRUE(answerFor(id)) << answerFor(id).error.toStdString();
    for (const auto& [address, path] : kept)
        EXPECT_EQ(readFile(path), m_picture);
    for (const auto& [address, path] : cancelled)
        EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, DestroyingTheDownloaderInTheMiddleLeavesNoTemporaryFile)
{
    m_server.stall(QStringLiteral("/stalled.jpg"));
    makeDownloader();
    startAll({{m_server.url(QStringLiteral("/stalled.jpg")), target()}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !temporaryFiles().isEmpty(); }, 10'000));

    // Here the downloader goes while its group and a running download still exist, the reverse of
    // the order kept by makeDownloader() and by the members. The folder is checked straight after,
    // without a turn of the event loop, so the destructor itself must have removed the temporary
    // file.
    m_downloader.reset();

    EXPECT_TRUE(filesInFolder().isEmpty());
}

// A body of a known size and the way it is sent. Whether it should pass follows from the size
// alone, so a case carries no separate expectation.
struct SizeCase
{
    const char* name;
    std::function<QString(TestHttpServer&)> prepare; // scripts the server and gives the address
    qint64 size;                                     // of the bytes sent
};

void PrintTo(const SizeCase& size, std::ostream* out)
{
    *out << size.name;
}

class CurlMultiDownloaderSizeCapTest : public CurlMultiDownloaderTest, public ::testing::WithParamInterface<SizeCase>
{
};

constexpr int Cap = 100'000;

TEST_P(CurlMultiDownloaderSizeCapTest, DownloadPastTheCapFailsAsTooLarge)
{
    const SizeCase& tried = GetParam();
    const QString address = tried.prepare(m_server);
    DownloadLimits limits;
    limits.maxBytes = Cap;
    makeDownloader(limits);

    const DownloadResult result = download(address, target());

    // The cap itself is allowed: 100,000 bytes are saved and 100,001 fail.
    if (tried.size <= Cap) {
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(result.size, tried.size);
        EXPECT_EQ(QFileInfo(target()).size(), tried.size);
    } else {
        EXPECT_EQ(result.error, QStringLiteral("too large"));
        EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
    }
}

// Serves the body in the ordinary way, with its length announced, so the size can be known before
// any of the body has arrived.
QString servedWithLength(TestHttpServer& server, int size)
{
    server.serve(QStringLiteral("/pic.jpg"), pictureBytes(size));
    return server.url(QStringLiteral("/pic.jpg"));
}

// A chunked answer has no Content-Length, so the size shows only as the bytes come in and the cap
// has to be checked along the way.
QString servedInChunks(TestHttpServer& server, int size)
{
    server.serveChunked(QStringLiteral("/pic.jpg"), pictureBytes(size));
    return server.url(QStringLiteral("/pic.jpg"));
}

// Base64 makes the address longer than its data: 100,000 bytes become 133,336 characters. The case
// at the cap still has to pass, so the decoded bytes are counted and not the address.
QString dataAddress(int size)
{
    return QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(pictureBytes(size).toBase64());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurlMultiDownloaderSizeCapTest,
    ::testing::Values(
        SizeCase{"AnnouncedAtTheCap", [](TestHttpServer& s) { return servedWithLength(s, Cap); }, Cap},
        SizeCase{"AnnouncedPastTheCap", [](TestHttpServer& s) { return servedWithLength(s, Cap + 1); }, Cap + 1},
        SizeCase{"ChunkedAtTheCap", [](TestHttpServer& s) { return servedInChunks(s, Cap); }, Cap},
        SizeCase{"ChunkedPastTheCap", [](TestHttpServer& s) { return servedInChunks(s, Cap + 1); }, Cap + 1},
        SizeCase{"ChunkedFarPastTheCap", [](TestHttpServer& s) { return servedInChunks(s, 4 * Cap); }, 4 * Cap},
        SizeCase{"DataAtTheCap", [](TestHttpServer&) { return dataAddress(Cap); }, Cap},
        SizeCase{"DataPastTheCap", [](TestHttpServer&) { return dataAddress(Cap + 1); }, Cap + 1}),
    [](const ::testing::TestParamInfo<SizeCase>& tested) { return std::string(tested.param.name); });

TEST_F(CurlMultiDownloaderTest, CompressedAnswerIsSavedDecodedAndTheDecodedBytesCountAgainstTheCap)
{
    QByteArray picture;
    while (picture.size() < 1024 * 1024)
        picture += "the same line again and again, which compresses very well\n";
    const QByteArray sent = m_server.serveGzipped(QStringLiteral("/pic.jpg"), picture);
    // Makes sure that the body really shrinks, to less than a tenth; otherwise the second half
    // could not set a cap between the compressed and the decoded size.
    ASSERT_LT(sent.size(), picture.size() / 10);
    DownloadLimits limits = quickRetries();
    // Twice the decoded size, so the first download is well within the cap and only the decoding
    // is on trial.
    limits.maxBytes = 2 * picture.size();
    makeDownloader(limits);

    const DownloadResult result = download(m_server.url(QStringLiteral("/pic.jpg")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(readFile(target()), picture);
    EXPECT_EQ(result.size, picture.size());
    EXPECT_EQ(result.head, picture.left(DownloadResult::headSize));
    const auto headers = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    ASSERT_EQ(headers.size(), 1);
    EXPECT_THAT(headers.first().value(QStringLiteral("Accept-Encoding")).toStdString(), ::testing::HasSubstr("gzip"));

    // The same answer past a cap that its compressed bytes keep to: a bomb ends as too large and leaves nothing.
    QFile::remove(target());
    // A quarter of the decoded size lies above the compressed size, which is under a tenth. A cap
    // that counted the bytes from the network would let this through; one that counts the decoded
    // bytes stops it.
    limits.maxBytes = picture.size() / 4;
    ASSERT_LT(sent.size(), limits.maxBytes);
    makeDownloader(limits);
    const DownloadResult bomb = download(m_server.url(QStringLiteral("/pic.jpg")), target());
    EXPECT_EQ(bomb.error, QStringLiteral("too large"));
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/pic.jpg")), 2); // too large is not tried again
}

TEST_F(CurlMultiDownloaderTest, DataAddressesAreDecodedWithoutTheNetwork)
{
    const QByteArray png = pictureBytes(5000);
    struct Case
    {
        QString address;
        QByteArray bytes;
    };
    // The scheme and the base64 marker count in any case, spaces and line breaks inside base64 are
    // skipped, and blanks around the address and a fragment behind it are dropped. In the
    // percent-encoded row %5A is Z and %3D is =, so it must first become YWJjZA== and then be
    // decoded as base64. An address with nothing after the comma is valid and saves an empty file.
    const Case cases[] = {
        {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), png},
        {QStringLiteral("DATA:image/png;BASE64,") + QString::fromLatin1(png.toBase64()), png},
        {QStringLiteral("data:;base64,YWJjZA"), "abcd"}, // without padding
        {QStringLiteral("data:;base64,YW Jj\nZA=="), "abcd"},
        {QStringLiteral("data:;base64,YWJj%5AA%3D%3D"), "abcd"}, // percent-encoded base64
        {QStringLiteral("data:image/svg+xml;charset=utf-8,%3Csvg%3E%E5%9B%BE%3C/svg%3E"), "<svg>图</svg>"},
        {QStringLiteral("data:text/plain,图 片"), "图 片"},
        {QStringLiteral("  data:,abc#fragment  "), "abc"},
        {QStringLiteral("data:,"), ""},
    };
    makeDownloader();

    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.address.left(60).toStdString());
        const DownloadResult result = download(tried.address, target());
        ASSERT_TRUE(result) << result.error.toStdString();
        // The rounds share one target, so each also replaces the file of the round before; no two
        // neighbouring rows that could hide a missing write differ in nothing but spelling unless
        // they decode to the same bytes.
        EXPECT_EQ(readFile(target()), tried.bytes);
        EXPECT_EQ(result.head, tried.bytes.left(DownloadResult::headSizeFor(tried.bytes)));
        EXPECT_EQ(result.size, tried.bytes.size());
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("1.jpg")});
    }
    // Nothing was served in this test, so a single entry here would mean that a data address had
    // been sent out as a request.
    EXPECT_TRUE(m_server.requestOrder().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, AddressesWithChineseCharactersSpacesAndLocalFiles)
{
    const QString path = QStringLiteral("/图片 目录/大 图.jpg");
    m_server.serve(path, m_picture);
    const QString address = m_server.url(path);
    QTemporaryDir sourceDir;
    const QString source = sourceDir.filePath(QStringLiteral("本地 图片.png"));
    // The source lies in a folder of its own, apart from the targets, so that reading it cannot be
    // confused with the file that was saved.
    writeFile(source, m_picture);
    const QUrl local = QUrl::fromLocalFile(source);
    makeDownloader();

    // As typed, and as already percent-encoded in a page.
    for (const QString& form : {address, QString::fromLatin1(QUrl(address).toEncoded()), local.toString(),
                                QString::fromLatin1(local.toEncoded()), source}) {
        SCOPED_TRACE(form.toStdString());
        // Each form saves the same bytes to the same name, so a file left from the round before
        // would hide a download that wrote nothing.
        QFile::remove(target());
        const DownloadResult result = download(form, target());
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(target()), m_picture);
    }
    // Two of the five forms are HTTP addresses, the typed and the encoded one. Both must arrive as
    // the same path; the other three name the local file and make no request.
    EXPECT_EQ(m_server.requestCount(path), 2);
}

// The permission bits of a file, or -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat status = {};
    // The mask drops the bits for the file's type and keeps the permissions, for example 0100644
    // becomes 0644. The word struct is needed above because the function stat has the same name.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

TEST_F(CurlMultiDownloaderTest, OnlyRegularLocalFilesAreReadAndNeverWaitedFor)
{
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    // The mode is set after writing, because a file made with mode 0 could not be opened for
    // writing by its ordinary owner. Setting it explicitly also makes it independent of the umask.
    const auto sourceFile = [&](const char* name, int mode) {
        const QString path = sources.filePath(QString::fromLatin1(name));
        writeFile(path, m_picture);
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return path;
    };
    const QString everybodys = sourceFile("shared.jpg", 0644);
    const QString owners = sourceFile("private.jpg", 0600);
    const QString nobodys = sourceFile("locked.jpg", 0);
    const QString fifo = sources.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // The umask can be read only by setting another, so it is set to 0 and put back at once. With
    // the common value 022, usualMode becomes 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int usualMode = 0666 & ~int(mask);
    const bool root = ::geteuid() == 0; // reads every file

    // Should a reading wait for the FIFO's writer after all, the writer comes after 10 s: the test fails, not hangs.
    std::atomic<bool> over = false;
    std::thread writer([&] {
        for (int i = 0; i < 1000 && !over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Opening the pipe for writing releases a reader that is blocked in its own open. With
        // O_NONBLOCK the call fails at once when nobody is reading, so this thread cannot hang on
        // the pipe either.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const auto url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };
    // A source that only its owner may read gives an equally private copy with 0600, while one
    // that others may read gets the usual mode of a new file. The system reports entries under
    // /proc as regular files of size 0, so the file type alone would not be enough to refuse them.
    // The query and the fragment are not part of a local file's name.
    const struct
    {
        QString address;
        QString reason; // empty: read, with `mode`
        int mode;
    } cases[] = {
        {url(fifo), QStringLiteral("not a regular file"), -1},
        {QStringLiteral("file:///proc/self/environ#.jpg"), QStringLiteral("not a regular file"), -1},
        {QStringLiteral("/proc/self/status"), QStringLiteral("not a regular file"), -1},
        {QStringLiteral("file:///dev/zero"), QStringLiteral("not a regular file"), -1},
        {QStringLiteral("file:///dev/null?fmt=png"), QStringLiteral("not a regular file"), -1},
        {url(everybodys), {}, usualMode},
        {url(everybodys) + QStringLiteral("?fmt=png#x.gif"), {}, usualMode},
        {url(owners), {}, 0600},
        {url(nobodys), root ? QString() : QStringLiteral("cannot read the file"), 0600},
    };
    makeDownloader();

    for (const auto& tried : cases) {
        SCOPED_TRACE(tried.address.toStdString());
        // Clears the result of the round before, so a refused case can expect an empty folder and
        // a read one cannot pass on an older copy.
        QFile::remove(target());
        const DownloadResult result = download(tried.address, target());
        if (tried.reason.isEmpty()) {
            ASSERT_TRUE(result) << result.error.toStdString();
            EXPECT_EQ(readFile(target()), m_picture);
            EXPECT_EQ(result.size, m_picture.size());
            EXPECT_EQ(modeOf(target()), tried.mode);
        } else {
            EXPECT_EQ(result.error, tried.reason);
            EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
        }
    }
    // Set before the join, so that the thread leaves its loop within about 10 ms and does not
    // sleep out its ten seconds. The thread uses the path and this flag by reference and has to be
    // finished before they go.
    over = true;
    writer.join();
    EXPECT_TRUE(m_server.requestOrder().isEmpty());
}

TEST_F(CurlMultiDownloaderTest, RefererAndCookiesComeFromTheContextAndAreClearedWithIt)
{
    const QString path = QStringLiteral("/guarded.jpg");
    m_server.serve(path, m_picture);
    // The page is of the picture's site and origin: its cookies go, and its whole address as the Referer.
    const QString referer = m_server.url(QStringLiteral("/item?id=7"));
    // The server insists on both the Referer and the cookie, so a picture is served only when the
    // two have arrived together; the steps take away one or the other.
    m_server.requireReferer(path, referer);
    m_server.requireCookie(path, QStringLiteral("sid=42"));
    const QList<DownloadCookie> cookies = {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("lang"), "zh"),
                                           cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "42")};

    struct Step
    {
        DownloadContext context;
        bool passes;
    };
    // A context holds the page's address, the user agent and the cookies, in this order. Only
    // steps 1 and 5 give both page and cookies. Step 2 follows a success with an empty context, so
    // a header left on a reused handle would make it pass.
    const Step steps[] = {
        {{}, false},
        {{referer, {}, cookies}, true},
        {{}, false}, // the pooled handles must forget both
        {{referer, {}, {}}, false},
        {{{}, {}, cookies}, false},
        {{referer, {}, cookies}, true},
    };
    makeDownloader();
    for (int i = 0; i < int(std::size(steps)); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        QFile::remove(target());
        m_group->setContext(steps[i].context);
        const DownloadResult result = download(m_server.url(path), target());
        EXPECT_EQ(bool(result), steps[i].passes) << result.error.toStdString();
        EXPECT_EQ(QFileInfo::exists(target()), steps[i].passes);
    }

    const auto headers = m_server.requestHeaders(path);
    // One request for each step: a refused one is not tried again. That also makes the index into
    // headers the number of the step, which the checks on 2 and 3 below rely on.
    ASSERT_EQ(headers.size(), std::size(steps));
    EXPECT_EQ(headers.last().value(QStringLiteral("Referer")), referer);
    EXPECT_EQ(cookiesSent(headers.last()), (QStringList{QStringLiteral("lang=zh"), QStringLiteral("sid=42")}));
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Referer")));
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Cookie")));
    EXPECT_FALSE(headers[3].contains(QStringLiteral("Cookie")));
}

TEST_F(CurlMultiDownloaderTest, EveryConcurrentDownloadCarriesTheContextAndNothingEarlierServersSet)
{
    m_server.serve(QStringLiteral("/tracked.jpg"), m_picture);
    m_server.addSetCookie(QStringLiteral("/tracked.jpg"), QStringLiteral("tracker=1; Path=/"));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    m_server.delay(QStringLiteral("/tracked.jpg"), 50); // so that several handles run at once
    m_server.delay(QStringLiteral("/pic.jpg"), 50);
    // Waits for twelve answers on top of those already there, so it can be called more than once
    // with the same downloader. The ASSERT inside leaves only the lambda, not the test.
    const auto downloadMany = [&](const QString& path) {
        QList<QPair<QString, QString>> downloads;
        for (int i = 1; i <= 12; ++i)
            downloads.append({m_server.url(path), target(QStringLiteral("%1.jpg").arg(i))});
        const std::vector<Id> ids = startAll(downloads);
        ASSERT_TRUE(waitForAnswers(m_answers.size() + ids.size()));
        for (const Id id : ids)
            EXPECT_TRUE(answerFor(id));
    };
    makeDownloader();

    m_group->setContext({{}, {}, {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "1")}});
    downloadMany(QStringLiteral("/tracked.jpg"));
    m_group->setContext({{}, {}, {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "2")}});
    downloadMany(QStringLiteral("/pic.jpg"));

    // Later requests of this round may also carry the tracker cookie that an earlier answer set,
    // since both belong to the same context. Only the first cookie is compared: after sorting, sid
    // comes before tracker.
    for (const auto& headers : m_server.requestHeaders(QStringLiteral("/tracked.jpg")))
        EXPECT_EQ(cookiesSent(headers).value(0), QStringLiteral("sid=1"));
    const auto later = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    ASSERT_EQ(later.size(), 12);
    // Here the whole list must match: neither the tracker cookie from the first round nor its
    // sid=1 may come along, on whichever of the reused connections the request went out.
    for (const auto& headers : later)
        EXPECT_EQ(cookiesSent(headers), QStringList{QStringLiteral("sid=2")});
    // Shows that the requests did overlap; one after another, they would say nothing about several
    // handles at once.
    EXPECT_GT(m_server.mostConnectionsAtOnce(), 1);
}

TEST_F(CurlMultiDownloaderTest, ADownloadKeepsTheContextItWasStartedIn)
{
    m_server.serve(QStringLiteral("/a.jpg"), m_picture);
    m_server.serve(QStringLiteral("/b.jpg"), m_picture);
    DownloadLimits oneAtATime;
    oneAtATime.connections = 1;
    makeDownloader(oneAtATime);

    // Both still wait when the context changes.
    m_group->setContext({m_server.url(QStringLiteral("/first.html")),
                         {},
                         {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "1")}});
    const std::vector<Id> first = startAll({{m_server.url(QStringLiteral("/a.jpg")), target(QStringLiteral("a.jpg"))}});
    // startAll() does not run the event loop, so the first download has not made its request yet
    // when its group gets another context. A downloader that looked the context up only when
    // sending would give both requests this one.
    m_group->setContext({QStringLiteral("http://second.example/"), {}, {}});
    const std::vector<Id> second =
        startAll({{m_server.url(QStringLiteral("/b.jpg")), target(QStringLiteral("b.jpg"))}});
    ASSERT_TRUE(waitForAnswers(2));

    EXPECT_TRUE(answerFor(first.front()));
    EXPECT_TRUE(answerFor(second.front()));
    const auto a = m_server.requestHeaders(QStringLiteral("/a.jpg"));
    const auto b = m_server.requestHeaders(QStringLiteral("/b.jpg"));
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a.first().value(QStringLiteral("Referer")), m_server.url(QStringLiteral("/first.html")));
    EXPECT_EQ(cookiesSent(a.first()), QStringList{QStringLiteral("sid=1")});
    // The second context has a page and no cookies. The first one's sid must not turn up here,
    // even though both requests go to the same host, one after the other.
    EXPECT_EQ(b.first().value(QStringLiteral("Referer")), QStringLiteral("http://second.example/"));
    EXPECT_FALSE(b.first().contains(QStringLiteral("Cookie")));
}

TEST_F(CurlMultiDownloaderTest, CookiesThatAnswersSetLastOnlyUntilTheNextContext)
{
    m_server.serve(QStringLiteral("/tracked.jpg"), m_picture);
    m_server.addSetCookie(QStringLiteral("/tracked.jpg"), QStringLiteral("tracker=1; Path=/"));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const DownloadContext context{{}, {}, {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "42")}};
    makeDownloader();
    const auto fetch = [&](const QString& path) {
        const DownloadResult result = download(m_server.url(path), target());
        EXPECT_TRUE(result) << result.error.toStdString();
    };

    m_group->setContext(context);
    fetch(QStringLiteral("/tracked.jpg"));
    fetch(QStringLiteral("/pic.jpg")); // like a browser, the same session sends back what the server set
    // The same context is set again on purpose: setting one begins a new session even if nothing
    // in it differs, and the server's cookie goes.
    m_group->setContext(context);
    fetch(QStringLiteral("/pic.jpg"));
    m_group->setContext({});
    fetch(QStringLiteral("/pic.jpg"));

    const auto headers = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    ASSERT_EQ(headers.size(), 3);
    // The three requests are those after the tracked picture, after the repeated context and after
    // the empty one. The first carries the context's cookie and the server's, the second just the
    // context's, the third none.
    EXPECT_EQ(cookiesSent(headers[0]), (QStringList{QStringLiteral("sid=42"), QStringLiteral("tracker=1")}));
    EXPECT_EQ(cookiesSent(headers[1]), QStringList{QStringLiteral("sid=42")});
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Cookie")));
}

TEST_F(CurlMultiDownloaderTest, EachRedirectHopCarriesTheCookiesOfItsOwnHost)
{
    // Both names lead to the one test server; only the host in the address changes with the hop,
    // and with it the cookies that apply.
    m_server.redirect(QStringLiteral("/start.jpg"),
                      urlAt(QStringLiteral("img.shop.localhost"), QStringLiteral("/pic.jpg")));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QString referer = urlAt(QStringLiteral("shop.localhost"), QStringLiteral("/item?id=7"));
    makeDownloader();
    // The first two cookies belong to one host each. The third includes subdomains, so it must be
    // sent on both hops. A fixed Cookie header set for the whole transfer would carry page=1 over
    // to the image host.
    m_group->setContext({referer,
                         {},
                         {cookie(QStringLiteral("shop.localhost"), QStringLiteral("page"), "1"),
                          cookie(QStringLiteral("img.shop.localhost"), QStringLiteral("picture"), "2"),
                          scoped("shop.localhost", true, "/", false, 0, "3", "shop")}});

    const DownloadResult result = download(urlAt(QStringLiteral("shop.localhost"), QStringLiteral("/start.jpg")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(readFile(target()), m_picture);
    const auto first = m_server.requestHeaders(QStringLiteral("/start.jpg"));
    const auto second = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(cookiesSent(first.first()), (QStringList{QStringLiteral("page=1"), QStringLiteral("shop=3")}));
    EXPECT_EQ(cookiesSent(second.first()), (QStringList{QStringLiteral("picture=2"), QStringLiteral("shop=3")}));
    EXPECT_EQ(first.first().value(QStringLiteral("Referer")), referer);
}

// Names under "localhost" reach 127.0.0.1 without a name server (curl resolves them itself), so domain scopes can be
// tried out; unlike 127.0.0.1 and localhost, curl does not count them as secure origins.
struct CookieScopeCase
{
    const char* name;
    DownloadCookie cookie;
    const char* host;
    const char* path;
    const char* sent; // the Cookie header expected, nullptr for none
};

void PrintTo(const CookieScopeCase& scope, std::ostream* out)
{
    *out << scope.name;
}

// Counted in seconds since 1970, this is the first moment of 2100 in UTC. The unit matters: read
// as milliseconds it would fall in February 1970, and the cookie would have expired long ago.
constexpr qint64 Year2100 = 4102444800;

class CurlMultiDownloaderCookieScopeTest : public CurlMultiDownloaderTest,
                                           public ::testing::WithParamInterface<CookieScopeCase>
{
};

TEST_P(CurlMultiDownloaderCookieScopeTest, RequestCarriesTheCookieOnlyWithinItsScope)
{
    const CookieScopeCase& scope = GetParam();
    const QString path = QString::fromUtf8(scope.path);
    m_server.serve(path, m_picture);
    makeDownloader();
    m_group->setContext({{}, {}, {scope.cookie}});

    const DownloadResult result = download(urlAt(QString::fromUtf8(scope.host), path), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    const auto headers = m_server.requestHeaders(path);
    ASSERT_EQ(headers.size(), 1);
    // A missing header and an empty value are told apart: the case with the empty value expects
    // the header c= to be there, while nullptr means that no Cookie header may be sent at all.
    if (scope.sent == nullptr)
        EXPECT_FALSE(headers.first().contains(QStringLiteral("Cookie")));
    else
        EXPECT_EQ(headers.first().value(QStringLiteral("Cookie")), QString::fromUtf8(scope.sent));
}

// The arguments of scoped() are domain, subdomains, path, secure, expiry, value and name. A cookie
// path covers whole path segments: /pics takes in /pics/a.jpg but not /picsx.jpg, although that
// begins with the same letters. A leading dot in the domain makes no difference when subdomains
// are included. Where a cookie is left out, the picture itself must still be saved.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlMultiDownloaderCookieScopeTest,
    ::testing::Values(
        CookieScopeCase{"HostOnlyOnItsHost", scoped("127.0.0.1"), "127.0.0.1", "/a.jpg", "c=1"},
        CookieScopeCase{"HostOnlyOnItsNamedHost", scoped("shop.localhost"), "shop.localhost", "/a.jpg", "c=1"},
        CookieScopeCase{"HostOnlyNotOnASubdomain", scoped("shop.localhost"), "img.shop.localhost", "/a.jpg", nullptr},
        CookieScopeCase{"DomainOnASubdomain", scoped("shop.localhost", true), "img.shop.localhost", "/a.jpg", "c=1"},
        CookieScopeCase{"DomainWithLeadingDot", scoped(".shop.localhost", true), "img.shop.localhost", "/a.jpg", "c=1"},
        CookieScopeCase{"SubdomainNotOnASibling", scoped("img.shop.localhost", true), "cdn.shop.localhost", "/a.jpg",
                        nullptr},
        CookieScopeCase{"OtherDomain", scoped("shop.example", true), "127.0.0.1", "/a.jpg", nullptr},
        CookieScopeCase{"PathBelowTheCookiePath", scoped("127.0.0.1", false, "/pics"), "127.0.0.1", "/pics/a.jpg",
                        "c=1"},
        CookieScopeCase{"PathOutsideTheCookiePath", scoped("127.0.0.1", false, "/private"), "127.0.0.1", "/a.jpg",
                        nullptr},
        CookieScopeCase{"PathThatOnlyStartsLikeTheCookiePath", scoped("127.0.0.1", false, "/pics"), "127.0.0.1",
                        "/picsx.jpg", nullptr},
        CookieScopeCase{"SecureOverPlainHttp", scoped("shop.localhost", false, "/", true), "shop.localhost", "/a.jpg",
                        nullptr},
        CookieScopeCase{"Expired", scoped("127.0.0.1", false, "/", false, 1000000000), "127.0.0.1", "/a.jpg", nullptr},
        CookieScopeCase{"NotYetExpired", scoped("127.0.0.1", false, "/", false, Year2100), "127.0.0.1", "/a.jpg",
                        "c=1"},
        CookieScopeCase{"EmptyValue", scoped("127.0.0.1", false, "/", false, 0, ""), "127.0.0.1", "/a.jpg", "c="},
        CookieScopeCase{"ChineseValue", scoped("127.0.0.1", false, "/", false, 0, "值"), "127.0.0.1", "/a.jpg", "c=值"},
        // A cookie that curl's line format cannot carry is left out whole rather than sent cut short or misread.
        CookieScopeCase{"LineBreakInValue",
                        scoped("127.0.0.1", false, "/", false, 0, "1\n127.0.0.1\tFALSE\t/\tFALSE\t0\tinjected\t1"),
                        "127.0.0.1", "/a.jpg", nullptr},
        CookieScopeCase{"TabInValue", scoped("127.0.0.1", false, "/", false, 0, "1\t2"), "127.0.0.1", "/a.jpg",
                        nullptr},
        CookieScopeCase{"NoName", scoped("127.0.0.1", false, "/", false, 0, "1", ""), "127.0.0.1", "/a.jpg", nullptr},
        CookieScopeCase{"NoDomain", scoped(""), "127.0.0.1", "/a.jpg", nullptr}),
    [](const ::testing::TestParamInfo<CookieScopeCase>& tested) { return std::string(tested.param.name); });

// Which cookies a picture request of a page carries by their SameSite attribute. The page's address only decides;
// the picture is on the server under one of its names. Names under "localhost" are sites of their own beside
// 127.0.0.1.
struct SameSiteCase
{
    const char* name;
    const char* page; // %1 stands for the server's port
    const char* pictureHost;
    DownloadCookie cookie;
    bool sent;
};

void PrintTo(const SameSiteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Makes c=1 for the named host alone, so a case that is not sent fails because of SameSite, Secure
// or the page and not because of the domain.
DownloadCookie sameSiteCookie(const char* domain, CookieSameSite sameSite, bool secure = false)
{
    DownloadCookie made = scoped(domain, false, "/", secure);
    made.sameSite = sameSite;
    return made;
}

class CurlMultiDownloaderSameSiteTest : public CurlMultiDownloaderTest,
                                        public ::testing::WithParamInterface<SameSiteCase>
{
};

TEST_P(CurlMultiDownloaderSameSiteTest, PictureOfAnotherSiteGetsNoStrictOrLaxCookie)
{
    const SameSiteCase& c = GetParam();
    m_server.serve(QStringLiteral("/a.jpg"), m_picture);
    makeDownloader();
    // The page is not fetched; its address only tells the downloader which site the picture is
    // asked from. It gets the server's port, so page and picture differ only in what the case is
    // about.
    m_group->setContext({QString::fromUtf8(c.page).arg(m_server.port()), {}, {c.cookie}});

    const DownloadResult result = download(urlAt(QString::fromUtf8(c.pictureHost), QStringLiteral("/a.jpg")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    const auto headers = m_server.requestHeaders(QStringLiteral("/a.jpg"));
    ASSERT_EQ(headers.size(), 1);
    // Without a Cookie header value() gives an empty string, which equals the QString() expected
    // when nothing is to be sent.
    EXPECT_EQ(headers.first().value(QStringLiteral("Cookie")), c.sent ? QStringLiteral("c=1") : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurlMultiDownloaderSameSiteTest,
    ::testing::Values(
        SameSiteCase{"StrictOnItsOwnSite", "http://127.0.0.1:%1/page.html", "127.0.0.1",
                     sameSiteCookie("127.0.0.1", CookieSameSite::Strict), true},
        SameSiteCase{"StrictOnAnotherHostOfItsSite", "http://www.shop.localhost:%1/page.html", "img.shop.localhost",
                     sameSiteCookie("img.shop.localhost", CookieSameSite::Strict), true},
        SameSiteCase{"StrictOnAnotherSite", "http://localhost:%1/page.html", "127.0.0.1",
                     sameSiteCookie("127.0.0.1", CookieSameSite::Strict), false},
        SameSiteCase{"LaxOnAnotherSite", "http://shop.localhost:%1/page.html", "127.0.0.1",
                     sameSiteCookie("127.0.0.1", CookieSameSite::Lax), false},
        SameSiteCase{"NoneWithoutSecureOnAnotherSite", "http://shop.localhost:%1/page.html", "127.0.0.1",
                     sameSiteCookie("127.0.0.1", CookieSameSite::None), false},
        SameSiteCase{"NoneAndSecureOverPlainHttp", "http://shop.localhost:%1/page.html", "img.localhost",
                     sameSiteCookie("img.localhost", CookieSameSite::None, true), false},
        SameSiteCase{"StrictFromTheOtherSchemeOfItsHost", "https://127.0.0.1:%1/page.html", "127.0.0.1",
                     sameSiteCookie("127.0.0.1", CookieSameSite::Strict), false}),
    [](const ::testing::TestParamInfo<SameSiteCase>& tested) { return std::string(tested.param.name); });

TEST_F(CurlMultiDownloaderTest, UserAgentIsTheDefaultUnlessTheContextGivesOne)
{
    const QString path = QStringLiteral("/pic.jpg");
    m_server.serve(path, m_picture);
    const QString custom = QStringLiteral("Mozilla/5.0 (Windows NT 10.0) Custom");
    makeDownloader();

    // The default comes again after the custom one, so that a handle used for the second download
    // must have forgotten its user agent by the third.
    for (const QString& userAgent : {QString(), custom, QString()}) {
        m_group->setContext({{}, userAgent, {}});
        ASSERT_TRUE(download(m_server.url(path), target()));
    }

    const auto headers = m_server.requestHeaders(path);
    ASSERT_EQ(headers.size(), 3);
    EXPECT_TRUE(headers[0].value(QStringLiteral("User-Agent")).startsWith(QStringLiteral("Mozilla/5.0 (X11; Linux")));
    EXPECT_EQ(headers[1].value(QStringLiteral("User-Agent")), custom);
    // The default is compared with the first request and not spelled out in full, so only its
    // beginning is fixed by this test.
    EXPECT_EQ(headers[2].value(QStringLiteral("User-Agent")), headers[0].value(QStringLiteral("User-Agent")));
}

// A process that has ended, whose id no running process has (until the system hands it out again).
pid_t endedProcess()
{
    // The child leaves through _exit, which neither runs the test program's cleanup nor writes out
    // buffers copied from the parent. Waiting for it matters: until it is collected, an ended
    // child is still listed under its id and would look like a running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(RemoveLeftoverPartialFilesTest, RemovesOnlyTheTemporaryFilesOfEndedProcesses)
{
    QTemporaryDir dir;
    const pid_t ended = endedProcess();
    // Follows the form of a download's temporary name: a dot, the target's name, the process id
    // with two more numbers, and .part, for example .1.jpg.4242-3-0.part.
    const auto temporary = [](const char* name, qint64 pid) {
        return QStringLiteral(".%1.%2-3-0.part").arg(QString::fromUtf8(name)).arg(pid);
    };
    // The names include one that begins with a dot itself, which gives two dots in front, and one
    // with a space and Chinese characters. The process id therefore has to be found from the end
    // of the name and not by counting dots from the start.
    const QString endedOnes[] = {temporary("1.jpg", ended), temporary(".3.download", ended), temporary("图 片", ended)};
    // Each of these misses one condition: the process still runs, the leading dot is absent, or
    // the part with the process id is missing or incomplete.
    const QStringList kept = {
        temporary("2.jpg", ::getpid()), // this process runs
        temporary("4.jpg", 1),          // the first process runs
        QStringLiteral("1.jpg"),
        QStringLiteral("%1.jpg.%2-3-0.part").arg(ended), // not hidden: not ours
        QStringLiteral(".5.jpg.part"),
        QStringLiteral(".6.jpg.%1.part").arg(ended),
    };
    for (const QString& name : endedOnes)
        writeFile(dir.filePath(name), "partial");
    for (const QString& name : kept)
        writeFile(dir.filePath(name), "kept");
    // The file in the subfolder would qualify by its name, but the sweep looks at the given folder
    // only, so the count stays at 3.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    writeFile(dir.filePath(QStringLiteral("sub/") + temporary("7.jpg", ended)), "in a subfolder");

    EXPECT_EQ(removeLeftoverPartialFiles(dir.path()), 3);

    // Folders are left out, so the subfolder made above does not appear; its file is checked by
    // its path.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("sub/") + temporary("7.jpg", ended))));
    // A folder that does not exist is no error and counts as nothing removed.
    EXPECT_EQ(removeLeftoverPartialFiles(dir.filePath(QStringLiteral("missing"))), 0);
}

TEST(RemoveLeftoverPartialFilesTest, ADownloadsOwnTemporaryFileIsNamedSoTheSweepFindsIt)
{
    QTemporaryDir dir;
    // The partial file lives only inside this lambda. It is destroyed without having been
    // finished, so its temporary file must be gone by the time the folder is checked, and only the
    // name is carried out.
    const QString name = [&] {
        PartialDownloadFile file(dir.filePath(QStringLiteral("1.jpg")));
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(removeLeftoverPartialFiles(dir.path()), 0); // its process runs
        return QFileInfo(file.temporaryPath()).fileName();
    }();
    // Ties the real name to the pattern that the test above builds by hand: if the naming changed,
    // the sweep would pass its own test and yet miss real leftovers.
    EXPECT_TRUE(name.startsWith(QStringLiteral(".1.jpg.%1-").arg(::getpid())));
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace

// The window's extraction options change the pace between commands: one connection and no retries from then on.
TEST_F(CurlMultiDownloaderTest, APaceSetBetweenCommandsHoldsForTheDownloadsStartedAfterIt)
{
    QList<QPair<QString, QString>> downloads;
    QStringList paths;
    for (int i = 1; i <= 6; ++i) {
        paths << QStringLiteral("/%1.jpg").arg(i);
        m_server.serve(paths.last(), pictureBytes(10'000, i));
        m_server.delay(paths.last(), 20);
        downloads.append({m_server.url(paths.last()), target(QStringLiteral("%1.jpg").arg(i))});
    }
    // Every request for this one gets 503, a status that is normally tried again, so it shows
    // whether the retries are really off.
    m_server.serveStatus(QStringLiteral("/busy.jpg"), 503);
    downloads.append({m_server.url(QStringLiteral("/busy.jpg")), target(QStringLiteral("busy.jpg"))});
    makeDownloader();
    // Set on a downloader made with the ordinary limits and before anything is started. The 0 is
    // the number of retries and the 1 the number of connections, as the checks at the end confirm.
    m_downloader->setPace(DownloadPace{0, 1});

    startAll(downloads);
    ASSERT_TRUE(waitForAnswers(7));

    EXPECT_EQ(m_server.mostConnectionsAtOnce(), 1);
    // Only the first six are compared, since the seventh request is the busy one. On a single
    // connection they must come in the order they were started.
    EXPECT_EQ(m_server.requestOrder().mid(0, 6), paths);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/busy.jpg")), 1) << "no retry";
}
