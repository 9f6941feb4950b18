// A page that shows its pictures only to a logged-in visitor: by a cookie, or by a header and a User-Agent.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The page lies under /members, so the cookie whose path is /members applies to it and to its
// pictures, while the one for /elsewhere does not.
const QString kPage = QStringLiteral("/members/album.html");
const QStringList kPictures{QStringLiteral("/members/p1.jpg"), QStringLiteral("/members/p2.jpg")};

// One way to log in, as three functions that the test calls in turn: `guard` before any run,
// `options` after the run that must be refused, and `carried` on the headers the server recorded.
struct LoginCase
{
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // What the server asks of every request, page and pictures alike.
    std::function<void(TestHttpServer&, const QString& path)> guard;
    // The options that log in; the cookie file is written into `work`.
    std::function<QStringList(const QString& work)> options;
    // What every request of the page and of each picture carried, when the run logs in.
    std::function<void(const QMap<QString, QString>& headers)> carried;
};

// GoogleTest finds this by its name and argument type. Without it, a failure would print the
// struct as raw bytes.
void PrintTo(const LoginCase& login, std::ostream* out)
{
    *out << login.name;
}

// The tests send this value to the server and then search the program's output for it, so it has
// to be a text that would not turn up there by itself.
const QString kSecret = QStringLiteral("s3cret-value");

// Returns void because the ASSERT macros need it. They leave this function alone: a caller goes on
// after a failure here. The file is closed when `file` goes out of scope, so the program started
// afterwards reads it complete.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString writeCookieFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("/cookies.txt");
    // A year ahead, so that the theme cookie cannot expire while the test runs.
    const qint64 nextYear = QDateTime::currentSecsSinceEpoch() + 365 * 24 * 3600;
    // The seven fields, separated by tabs, are host, subdomain flag, path, secure flag, expiry,
    // name and value. A line that begins with #HttpOnly_ is a cookie and not a comment. Expiry 0
    // marks a session cookie, which is still sent, while 1 is one second after the start of 1970
    // and so long past. The arguments are filled in one after the other, so the secret must not
    // contain a percent sign followed by a digit.
    writeFile(path, QStringLiteral("# Netscape HTTP Cookie File\n"
                                   "\n"
                                   "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t%1\n"
                                   "127.0.0.1\tFALSE\t/members\tFALSE\t%2\ttheme\tdark\n"
                                   "127.0.0.1\tFALSE\t/\tFALSE\t1\told\tgone\n"
                                   "127.0.0.1\tFALSE\t/elsewhere\tFALSE\t0\tother\tno\n")
                        .arg(kSecret)
                        .arg(nextYear)
                        .toUtf8());
    return path;
}

std::vector<LoginCase> loginCases()
{
    // The functions are stored here and run later, inside the test, so building this list writes
    // no file and needs no server.
    return {
        {"CookiesFile",
         [](TestHttpServer& server, const QString& path) {
             server.requireCookie(path, QStringLiteral("sid=") + kSecret);
         },
         [](const QString& work) {
             // Writes the file at the moment the options are asked for, under the name
             // cookies.txt, which the test reads back.
             return QStringList{QStringLiteral("--cookies"), writeCookieFile(work)};
         },
         [](const QMap<QString, QString>& headers) {
             const QString cookies = headers.value(QStringLiteral("Cookie"));
             // Both cookies arrive in one Cookie header. Searching for each by itself keeps the
             // check free of their order.
             EXPECT_THAT(cookies.toStdString(), HasSubstr("sid=" + kSecret.toStdString()));
             EXPECT_THAT(cookies.toStdString(), HasSubstr("theme=dark"));
             // Expired, and of another path.
             EXPECT_THAT(cookies.toStdString(), Not(HasSubstr("old=")));
             EXPECT_THAT(cookies.toStdString(), Not(HasSubstr("other=")));
         }},
        {"HeaderAndUserAgent",
         [](TestHttpServer& server, const QString& path) {
             // Both demands apply to the same path, so a request with the token but another
             // User-Agent is not enough.
             server.requireHeader(path, QStringLiteral("X-Token"), kSecret);
             server.requireHeader(path, QStringLiteral("User-Agent"), QStringLiteral("Fetcher/1.0 (test)"));
         },
         [](const QString&) {
             // --header is given twice, to show that the second does not replace the first. The
             // server does not ask for X-Other; `carried` alone checks it.
             return QStringList{QStringLiteral("--header"),     QStringLiteral("X-Token: ") + kSecret,
                                QStringLiteral("--header"),     QStringLiteral("X-Other: 1"),
                                QStringLiteral("--user-agent"), QStringLiteral("Fetcher/1.0 (test)")};
         },
         [](const QMap<QString, QString>& headers) {
             EXPECT_EQ(headers.value(QStringLiteral("X-Token")), kSecret);
             EXPECT_EQ(headers.value(QStringLiteral("X-Other")), QStringLiteral("1"));
             EXPECT_EQ(headers.value(QStringLiteral("User-Agent")), QStringLiteral("Fetcher/1.0 (test)"));
         }},
    };
}

class BatchLoginTest : public ::testing::TestWithParam<LoginCase>
{
};

// Runs the program twice against one guarded server, first without the login and then with it, and
// reads from the recorded headers what the second run sent.
TEST_P(BatchLoginTest, TheLoginReachesThePageAndEveryPictureDownload)
{
    const LoginCase& login = GetParam();
    TestHttpServer server;
    server.serve(kPage, page(QStringLiteral("<img src=\"p1.jpg\"><img src=\"p2.jpg\">")), QStringLiteral("text/html"));
    // 60 and 70 KB lie above the default minimum of 50 KB, so the runs need no --min-kb.
    const QList<QByteArray> bytes{jpegBytes(60 * 1024, 'a'), jpegBytes(70 * 1024, 'b')};
    for (qsizetype i = 0; i < kPictures.size(); ++i)
        server.serve(kPictures.at(i), bytes.at(i), QStringLiteral("image/jpeg"));
    for (const QString& path : QStringList{kPage} + kPictures)
        login.guard(server, path);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    // Without the login the server refuses the page.
    const QString address = server.url(kPage);
    const BatchProcessResult refused =
        RunWebpix({QStringLiteral("--batch"), address, QStringLiteral("--out"), work.path()}, work.path());
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 2) << text(refused.err);
    // A refused page must not lead to requests for its pictures. It also keeps their count at zero
    // for the check of exactly one request below.
    EXPECT_EQ(server.requestCount(kPictures.first()), 0);

    // Called after the refused run, so the cookie file does not exist yet while that run works in
    // the same folder.
    const QStringList loginOptions = login.options(work.path());
    // Read before the second run, to compare at the end. The header case writes no such file, and
    // there the two reads merely have to agree.
    const QByteArray cookieFile = readFile(work.filePath(QStringLiteral("cookies.txt")));
    // The refused run already asked for the page without the login. Its requests are cut off with
    // this count below, as they would fail `carried`.
    const int pageRequestsBefore = server.requestCount(kPage);
    QTemporaryDir out;
    const BatchProcessResult result =
        RunWebpix(QStringList{QStringLiteral("--batch"), address, QStringLiteral("--out"), out.path()} + loginOptions,
                  work.path());
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0) << text(result.err);

    // The program chooses the folder's full name, so it is looked up by its beginning. Exactly one
    // match shows that the run made one folder.
    const QStringList folders = QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QString folder = out.filePath(folders.first());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"1.jpg", "2.jpg"}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/1.jpg")), bytes.at(0));
    EXPECT_EQ(readFile(folder + QStringLiteral("/2.jpg")), bytes.at(1));

    const QList<QMap<QString, QString>> pageRequests = server.requestHeaders(kPage).mid(pageRequestsBefore);
    // Without this, an empty list would skip the loop and pass with nothing checked.
    ASSERT_FALSE(pageRequests.isEmpty());
    for (const auto& headers : pageRequests)
        login.carried(headers);
    for (const QString& picture : kPictures) {
        SCOPED_TRACE(picture.toStdString());
        const QList<QMap<QString, QString>> requests = server.requestHeaders(picture);
        ASSERT_EQ(requests.size(), 1); // the engine loads no pictures; the run downloads each once
        login.carried(requests.first());
    }
    // The secret shows nowhere in what the run tells, and the cookie file is as it was.
    EXPECT_THAT(text(result.err + result.out), Not(HasSubstr(kSecret.toStdString())));
    EXPECT_EQ(readFile(work.filePath(QStringLiteral("cookies.txt"))), cookieFile);
}

// Makes one test of each case and names it after the case, not after its index.
INSTANTIATE_TEST_SUITE_P(Cases, BatchLoginTest, ::testing::ValuesIn(loginCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A header meant for the page's server (a token) goes to the page's own site and to no other one, whoever asks: the
// engine loading a frame or a script of another site, a picture download from another site, or a picture of the
// page's site that redirects to another. A frame of the page's site gets it. --header-everywhere sends it to every
// host.
TEST(BatchHeaderScopeTest, AHeaderGoesToThePagesSiteAloneUnlessToldToGoEverywhere)
{
    TestHttpServer server;
    // The same server under a second host name, which the program has to treat as another site.
    // All requests thus end up in one record, and the path tells which site was asked, because no
    // path is used under both names.
    const QString other = QStringLiteral("http://localhost:%1").arg(server.port());
    // `%1` stands three times and is replaced by the other site's address each time. The pictures
    // come in the order p1, p2, moved, which decides the file names checked below.
    server.serve(kPage,
                 page(QStringLiteral("<script src=\"%1/members/tracker.js\"></script><img src=\"p1.jpg\">"
                                     "<img src=\"%1/members/p2.jpg\"><img src=\"moved.jpg\">"
                                     "<iframe src=\"own-frame.html\"></iframe>"
                                     "<iframe src=\"%1/members/ad.html\"></iframe>")
                          .arg(other)),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/members/tracker.js"), "var seen = 1;", QStringLiteral("text/javascript"));
    for (const char* frame : {"/members/own-frame.html", "/members/ad.html"})
        server.serve(QString::fromLatin1(frame), "<html><body>frame</body></html>", QStringLiteral("text/html"));
    // p3.jpg is reached through this redirect alone: the request for moved.jpg belongs to the
    // page's site, the one that follows it to the other.
    server.redirect(QStringLiteral("/members/moved.jpg"), other + QStringLiteral("/members/p3.jpg"));
    const QList<QByteArray> bytes{jpegBytes(60 * 1024, 'a'), jpegBytes(70 * 1024, 'b'), jpegBytes(80 * 1024, 'c')};
    for (int i = 0; i < 3; ++i)
        server.serve(QStringLiteral("/members/p%1.jpg").arg(i + 1), bytes.at(i), QStringLiteral("image/jpeg"));
    // These two refuse a request without the token, so a lost header already fails the run. The
    // paths of the other site have no such demand, since the first run must load them without it.
    server.requireHeader(kPage, QStringLiteral("X-Token"), kSecret);
    server.requireHeader(QStringLiteral("/members/p1.jpg"), QStringLiteral("X-Token"), kSecret);

    const QStringList ownSite{kPage, QStringLiteral("/members/p1.jpg"), QStringLiteral("/members/moved.jpg"),
                              QStringLiteral("/members/own-frame.html")};
    const QStringList otherSite{QStringLiteral("/members/tracker.js"), QStringLiteral("/members/p2.jpg"),
                                QStringLiteral("/members/p3.jpg"), QStringLiteral("/members/ad.html")};
    // Both runs use the same server, so `before` holds each path's count and the later checks look
    // at the new requests alone.
    for (const bool everywhere : {false, true}) {
        SCOPED_TRACE(everywhere ? "everywhere" : "the page's site");
        QHash<QString, int> before;
        for (const QString& path : ownSite + otherSite)
            before.insert(path, server.requestCount(path));
        QTemporaryDir out;
        QStringList arguments{QStringLiteral("--batch"),  server.url(kPage),
                              QStringLiteral("--out"),    out.path(),
                              QStringLiteral("--header"), QStringLiteral("X-Token: ") + kSecret};
        if (everywhere)
            arguments << QStringLiteral("--header-everywhere");
        const BatchProcessResult result = RunWebpix(arguments, out.path());
        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << text(result.err);
        const QStringList folders = QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
        ASSERT_EQ(folders.size(), 1);
        const QString folder = out.filePath(folders.first());
        // moved.jpg is the third picture, so 3.jpg must hold the bytes of p3.jpg, the target of
        // its redirect.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readFile(folder + QStringLiteral("/%1.jpg").arg(i + 1)), bytes.at(i));

        for (const QString& path : ownSite + otherSite) {
            SCOPED_TRACE(path.toStdString());
            const QList<QMap<QString, QString>> requests = server.requestHeaders(path).mid(before.value(path));
            // A path that was not asked for would prove nothing about the header, so frames and
            // scripts too must have been loaded.
            ASSERT_FALSE(requests.isEmpty());
            for (const auto& headers : requests) {
                const bool carries = everywhere || ownSite.contains(path);
                // value() returns an empty string for a header that was not sent, which equals
                // QString().
                EXPECT_EQ(headers.value(QStringLiteral("X-Token")), carries ? kSecret : QString());
            }
        }
    }
}

// The page itself redirects to another site: its load is refused, since the engine would carry the header there,
// and the run says why and how to let it.
TEST(BatchHeaderScopeTest, APageThatRedirectsToAnotherSiteIsRefusedWithTheWayOut)
{
    TestHttpServer server;
    const QString elsewhere = QStringLiteral("http://localhost:%1/album.html").arg(server.port());
    server.redirect(kPage, elsewhere);
    // The target exists and needs no token, so the zero requests below come from the refusal and
    // not from a page that could not be served.
    server.serve(QStringLiteral("/album.html"), page(QStringLiteral("<img src=\"p1.jpg\">")),
                 QStringLiteral("text/html"));
    QTemporaryDir out;

    const BatchProcessResult result =
        RunWebpix({QStringLiteral("--batch"), server.url(kPage), QStringLiteral("--out"), out.path(),
                   QStringLiteral("--header"), QStringLiteral("X-Token: ") + kSecret},
                  out.path());

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2) << text(result.err);
    EXPECT_THAT(text(result.err), HasSubstr("it redirects to " + elsewhere.toStdString() +
                                            ", of another site, which --header does not go to "
                                            "(--header-everywhere sends it there too)"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/album.html")), 0);
    EXPECT_THAT(text(result.err + result.out), Not(HasSubstr(kSecret.toStdString())));
}

TEST(BatchCookieFileTest, AMalformedLineEndsTheRunBeforeAnyPageLoads)
{
    TestHttpServer server;
    server.serve(kPage, page(QStringLiteral("<img src=\"p1.jpg\">")), QStringLiteral("text/html"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString cookies = work.filePath(QStringLiteral("cookies.txt"));
    // The second line is a proper cookie. The third has spaces in place of tabs, so it counts as a
    // single field, and it carries the secret to show that the message does not quote the line.
    writeFile(cookies, QByteArray("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tok\n"
                                  "127.0.0.1 FALSE / FALSE 0 sid " +
                                  kSecret.toUtf8() + "\n"));

    const BatchProcessResult result =
        RunWebpix({QStringLiteral("--batch"), server.url(kPage), QStringLiteral("--cookies"), cookies}, work.path());

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2);
    // The message gives the file, the line counted from 1 with the comment line included, and the
    // number of fields found.
    EXPECT_THAT(text(result.err), HasSubstr(text(cookies.toUtf8()) + ", line 3: 1 fields where a cookie has 7"));
    EXPECT_THAT(text(result.err), Not(HasSubstr(kSecret.toStdString())));
    // The cookie file has to be read before the page is asked for; a run that skipped the bad line
    // and went on would show up here.
    EXPECT_EQ(server.requestCount(kPage), 0);
}

} // namespace
