/*
 * Drives CurlDownloader through real transfers against an HTTP server that runs inside the test,
 * and checks both what reached the disk and what the server received. Tests on the shared fixture
 * script the server with addresses, redirects, delays or required headers, then download into a
 * temporary folder and compare the file, the result's error text and the recorded requests. Two
 * parameterised suites run tables of cases: one for failures, one for the hosts and paths a cookie
 * may be sent to. Several tests reuse one downloader for a number of transfers on purpose, because
 * state that leaks from one transfer into the next shows in no other way. Scripting has to come
 * before the download, and the server has to outlive the downloader.
 */
#include "platform/CurlDownloader.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <ostream>
#include <stdexcept>

namespace {

// Every byte value, zeros included, so that any text-mode or encoding slip shows.
QByteArray pictureBytes(int size)
{
    // Uninitialised storage is fine here because the loop below writes all the bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    // Multiplying by 7, an odd number, walks through all 256 values before repeating, and i / 251
    // shifts the pattern so that blocks differ. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xff =
    // 1, so a lost, doubled or swapped block changes the content and not just its length.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike.
// Comparing with non-empty content catches both.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves just this helper, and the
// calling test runs on. The QFile destructor flushes and closes the file, so the content is on
// disk when the caller continues.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Sets three fields and leaves path, expiry and the two flags at DownloadCookie's defaults;
// scoped() below is the helper for tests that need those.
DownloadCookie cookie(const QString& host, const QString& name, const char* value)
{
    DownloadCookie made;
    made.domain = host;
    made.name = name;
    made.value = QString::fromUtf8(value);
    return made;
}

// The cookies of one request, in a fixed order.
QStringList cookiesSent(const QMap<QString, QString>& headers)
{
    // Skipping empty parts makes a request without a Cookie header give an empty list rather than
    // a list holding one empty string.
    QStringList cookies = headers.value(QStringLiteral("Cookie")).split(QStringLiteral("; "), Qt::SkipEmptyParts);
    // The order within the header is not under test: "sid=42; lang=zh" and "lang=zh; sid=42" both
    // become lang=zh, sid=42.
    cookies.sort();
    return cookies;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's requests or
// files.
class CurlDownloaderTest : public ::testing::Test
{
protected:
    // Like the server's own url(), but with a host name of the caller's choice, so one server can
    // play several hosts. The path is filled in last, so a percent sign in it cannot be taken for
    // a placeholder.
    QString urlAt(const QString& host, const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path);
    }
    // Builds a path and creates nothing; a test that needs a file there beforehand calls
    // writeFile().
    QString target(const QString& name = QStringLiteral("1.jpg")) const { return m_dir.filePath(name); }

    // Hidden files too: a leftover temporary file starts with a dot.
    QStringList filesInFolder() const
    {
        // Directories are listed as well, so a stray folder is noticed just like a stray file.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Declared before any downloader so that it outlives the downloader's kept-alive connection.
    TestHttpServer m_server;
    // Deleted with its content when the fixture goes, which requires that folders made inside it
    // are writable again by then.
    QTemporaryDir m_dir;
    // Never empty, so the empty result readFile() gives on failure cannot match it.
    const QByteArray m_picture = pictureBytes(200 * 1024);
};

TEST_F(CurlDownloaderTest, DownloadGivesTheExactBytesAndReplacesAnEarlierFile)
{
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture, QStringLiteral("image/jpeg"));
    // Different content under the same name, so that reading the picture back later proves a
    // replacement.
    writeFile(target(), "an earlier picture");
    CurlDownloader downloader;

    const DownloadResult result = downloader.downloadUrlToFile(m_server.url(QStringLiteral("/pic.jpg")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(readFile(target()), m_picture);
    EXPECT_EQ(result.head, m_picture.left(DownloadResult::headSize));
    EXPECT_EQ(result.size, m_picture.size());
    // Has to come before the reference file is written below, which would be a second entry in the
    // list.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("1.jpg")});

    // The picture must be as readable as any file the user makes, not owner-only like a temporary file.
    const QString reference = target(QStringLiteral("reference"));
    // Created by a plain open, so it gets whatever permissions the process's umask yields.
    // Comparing with it works under any umask, where a fixed mode would not.
    writeFile(reference, "x");
    EXPECT_EQ(QFileInfo(target()).permissions(), QFileInfo(reference).permissions());
}

TEST_F(CurlDownloaderTest, CompressedAnswerIsStoredDecoded)
{
    // The line is 60 bytes long, so the loop stops after 1707 copies, at 102420 bytes.
    QByteArray page;
    while (page.size() < 100 * 1024)
        page += "<p>the same line again and again, which compresses well</p>\n";
    m_server.serve(QStringLiteral("/page.html"), page, QStringLiteral("text/html"));
    CurlDownloader downloader;

    ASSERT_TRUE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/page.html")), target()));

    EXPECT_EQ(readFile(target()), page);
    const auto headers = m_server.requestHeaders(QStringLiteral("/page.html"));
    ASSERT_EQ(headers.size(), 1);
    // The content check alone would also pass for an answer sent uncompressed, so the request must
    // be seen to have offered gzip.
    EXPECT_TRUE(headers.first().value(QStringLiteral("Accept-Encoding")).contains(QStringLiteral("gzip")));
}

TEST_F(CurlDownloaderTest, RedirectsAreFollowed)
{
    m_server.serve(QStringLiteral("/new.jpg"), m_picture);
    QStringList addresses;
    // One address for each of these status codes, all leading to the same picture.
    for (const int status : {301, 302, 303, 307, 308}) {
        const QString from = QStringLiteral("/moved%1.jpg").arg(status);
        m_server.redirect(from, QStringLiteral("/new.jpg"), status);
        addresses << m_server.url(from);
    }
    // A chain, and a Location that is a whole address.
    m_server.redirect(QStringLiteral("/first"), QStringLiteral("/second"));
    m_server.redirect(QStringLiteral("/second"), m_server.url(QStringLiteral("/new.jpg")));
    addresses << m_server.url(QStringLiteral("/first"));
    CurlDownloader downloader;

    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        // Otherwise the picture left by the previous round would let a download that wrote nothing
        // pass.
        QFile::remove(target());
        const DownloadResult result = downloader.downloadUrlToFile(address, target());
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(target()), m_picture);
    }
    // Five status codes and one chain make six addresses, and each must end in exactly one request
    // for the picture.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/new.jpg")), addresses.size());
}

TEST_F(CurlDownloaderTest, RedirectsBeyondTheLimitFail)
{
    m_server.serve(QStringLiteral("/end.jpg"), m_picture);
    m_server.redirect(QStringLiteral("/one"), QStringLiteral("/two"));
    m_server.redirect(QStringLiteral("/two"), QStringLiteral("/end.jpg"));
    CurlLimits limits;
    // The step from /one to /two uses up the single redirect allowed, so the step to /end.jpg is
    // the one too many.
    limits.maxRedirects = 1;
    // The first argument is the callback run during transfers, left empty here; limits are fixed
    // when the downloader is built.
    CurlDownloader downloader({}, limits);

    EXPECT_FALSE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/one")), target()));
    // Shows that the downloader stopped before the last hop rather than fetching the picture and
    // then dropping it.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/end.jpg")), 0);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

struct FailureCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // Called once per test, before the first of its two rounds, so both rounds use the same
    // address and server script.
    std::function<QString(TestHttpServer&)> prepare; // scripts the server and gives the address
    QString errorMentions;                           // empty: any plain-words reason
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

// Adds the parameter interface to the existing fixture. Deriving from TestWithParam instead would
// bring in a second ::testing::Test base.
class CurlDownloaderFailureTest : public CurlDownloaderTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(CurlDownloaderFailureTest, FailureLeavesNoFileAndKeepsAnEarlierOne)
{
    const FailureCase& failure = GetParam();
    const QString address = failure.prepare(m_server);
    CurlDownloader downloader;

    // The empty folder has to come first, since the second round puts a file at the target. Both
    // rounds share one downloader, so the second also runs after a failure on the same object.
    for (const bool earlierFile : {false, true}) {
        SCOPED_TRACE(earlierFile ? "over an earlier file" : "into an empty folder");
        if (earlierFile)
            writeFile(target(), m_picture);

        DownloadResult result;
        // The result is declared outside because the macro wraps the assignment in a block of its
        // own. Failures have to arrive as a result, never as an exception.
        EXPECT_NO_THROW(result = downloader.downloadUrlToFile(address, target()));

        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
        // contains() is true for an empty search text, so cases without expected words rely on the
        // check above that there is some message.
        EXPECT_TRUE(result.error.contains(failure.errorMentions, Qt::CaseInsensitive)) << result.error.toStdString();
        if (earlierFile) {
            EXPECT_EQ(readFile(target()), m_picture);
            // The earlier file has to be alone in the folder: a partial download beside it counts
            // as a failure too.
            EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("1.jpg")});
        } else {
            EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// Scripts one fixed path to answer with the given status and returns its address, which is the
// form FailureCase::prepare needs.
QString servedWithStatus(TestHttpServer& server, int status)
{
    server.serveStatus(QStringLiteral("/pic.jpg"), status);
    return server.url(QStringLiteral("/pic.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurlDownloaderFailureTest,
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
                        // The two addresses point at each other, so no answer ever ends the chain
                        // and it takes the redirect limit to stop it.
                        s.redirect(QStringLiteral("/a"), QStringLiteral("/b"));
                        s.redirect(QStringLiteral("/b"), QStringLiteral("/a"));
                        return s.url(QStringLiteral("/a"));
                    },
                    QStringLiteral("redirect")},
        FailureCase{"RedirectIntoLocalFiles",
                    [](TestHttpServer& s) {
                        // A file address given directly by the caller is allowed, as
                        // FileAddressesWork shows. One that a server supplies through a redirect
                        // must be refused, so the two cannot share one list of permitted
                        // protocols.
                        s.redirect(QStringLiteral("/pic.jpg"), QStringLiteral("file:///etc/passwd"));
                        return s.url(QStringLiteral("/pic.jpg"));
                    },
                    QStringLiteral("protocol")},
        FailureCase{"ConnectionRefused", [](TestHttpServer&) { return QStringLiteral("http://127.0.0.1:1/pic.jpg"); },
                    QString()},
        FailureCase{"OtherScheme", [](TestHttpServer&) { return QStringLiteral("ftp://127.0.0.1/pic.jpg"); },
                    QStringLiteral("protocol")},
        FailureCase{"MissingLocalFile",
                    [](TestHttpServer&) { return QStringLiteral("file:///nonexistent-folder-of-webpix/pic.jpg"); },
                    QString()},
        FailureCase{"EmptyAddress", [](TestHttpServer&) { return QString(); }, QString()}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CurlDownloaderTest, StalledServerEndsWithinTheBound)
{
    m_server.stall(QStringLiteral("/slow.jpg"));
    // Each of the two sets tightens a single limit to one second and keeps the defaults for the
    // rest, so both ways of timing out are tried separately.
    CurlLimits tooSlow;
    tooSlow.lowSpeedSeconds = 1;
    CurlLimits tooLong;
    tooLong.totalTimeoutSeconds = 1;

    for (const CurlLimits& limits : {tooSlow, tooLong}) {
        // Built anew in each round because the limits are passed to the constructor.
        CurlDownloader downloader({}, limits);
        QElapsedTimer clock;
        clock.start();

        const DownloadResult result = downloader.downloadUrlToFile(m_server.url(QStringLiteral("/slow.jpg")), target());

        EXPECT_FALSE(result);
        EXPECT_TRUE(result.error.contains(QStringLiteral("timeout"), Qt::CaseInsensitive))
            << result.error.toStdString();
        // Only proves that the transfer ended on its own; the bound itself is curl's.
        EXPECT_LT(clock.elapsed(), 30'000);
        EXPECT_TRUE(filesInFolder().isEmpty());
    }
    // One request per round: a timeout must not lead to a silent second try.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/slow.jpg")), 2);
}

TEST_F(CurlDownloaderTest, AServerThatDripsSlowerThanTheLowSpeedLimitIsCutOff)
{
    // Ten bytes every 200 ms never stalls completely, yet stays below 100 bytes a second.
    m_server.serveSlowly(QStringLiteral("/drip.jpg"), QByteArray(100'000, 'd'), 10, 200);
    // Ten bytes every 200 ms are 50 bytes a second, half of what is demanded here, so two seconds
    // of it should end the transfer. Left alone, the 100,000 bytes would take 10,000 pauses, or
    // about 2,000 seconds.
    CurlLimits limits;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedSeconds = 2;
    CurlDownloader downloader({}, limits);

    const DownloadResult result = downloader.downloadUrlToFile(m_server.url(QStringLiteral("/drip.jpg")), target());

    EXPECT_FALSE(result);
    // Some bytes have arrived by the time of the cut-off, so this also covers the removal of a
    // partly written file.
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(CurlDownloaderTest, RefererAndCookiesComeFromTheContextAndAreClearedWithIt)
{
    const QString path = QStringLiteral("/guarded.jpg");
    m_server.serve(path, m_picture);
    // The server now hands out the picture only when both conditions are met, which turns a
    // missing or stale header into a visible success or failure of the download.
    m_server.requireReferer(path, QStringLiteral("http://shop.example/"));
    m_server.requireCookie(path, QStringLiteral("sid=42"));
    const QString referer = QStringLiteral("http://shop.example/item?id=7");
    const QList<DownloadCookie> cookies = {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("lang"), "zh"),
                                           cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "42")};

    struct Step
    {
        // Filled by position in the table below: referer, user agent, cookies.
        DownloadContext context;
        bool passes;
    };
    // The order matters. A step that passes is followed by an empty context, and then each half is
    // given alone, so anything left over from step 1 would let step 2, 3 or 4 pass wrongly. The
    // last step shows that the downloader still works after the refusals.
    const Step steps[] = {
        {{}, false},
        {{referer, {}, cookies}, true},
        {{}, false}, // the reused handle must forget both
        {{referer, {}, {}}, false},
        {{{}, {}, cookies}, false},
        {{referer, {}, cookies}, true},
    };
    CurlDownloader downloader;
    for (int i = 0; i < int(std::size(steps)); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        // Makes the existence check below speak for this step and not for an earlier one.
        QFile::remove(target());
        downloader.setContext(steps[i].context);
        EXPECT_EQ(bool(downloader.downloadUrlToFile(m_server.url(path), target())), steps[i].passes);
        EXPECT_EQ(QFileInfo::exists(target()), steps[i].passes);
    }

    const auto headers = m_server.requestHeaders(path);
    // Refused requests are recorded too, so the index of a request equals the index of its step.
    // Being an ASSERT, it also protects the indexing below.
    ASSERT_EQ(headers.size(), std::size(steps));
    EXPECT_EQ(headers.last().value(QStringLiteral("Referer")), referer);
    EXPECT_EQ(cookiesSent(headers.last()), (QStringList{QStringLiteral("lang=zh"), QStringLiteral("sid=42")}));
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Referer")));
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Cookie")));
    EXPECT_FALSE(headers[3].contains(QStringLiteral("Cookie")));
}

// Names under "localhost" reach 127.0.0.1 without a name server (curl resolves them itself), so domain scopes can be
// tried out; unlike 127.0.0.1 and localhost, curl does not count them as secure origins.
struct CookieScopeCase
{
    const char* name;
    DownloadCookie cookie;
    // Where the request goes, which may differ from the cookie's own domain; the pair decides
    // whether the cookie applies.
    const char* host;
    const char* path;
    const char* sent; // the Cookie header expected, nullptr for none
};

// Keeps failure output to the case name, as for FailureCase.
void PrintTo(const CookieScopeCase& scope, std::ostream* out)
{
    *out << scope.name;
}

// With the defaults this is a cookie c=1 bound to exactly one host, valid for all paths, allowed
// over plain HTTP and, with expires at 0, without an end date. Each case overrides just what it is
// about.
DownloadCookie scoped(const char* domain, bool includeSubdomains = false, const char* path = "/", bool secure = false,
                      qint64 expires = 0, const char* value = "1", const char* name = "c")
{
    // Designated initialisers must follow the order in which DownloadCookie declares its fields,
    // so reordering that struct breaks this line at compile time.
    return {.domain = QString::fromUtf8(domain),
            .includeSubdomains = includeSubdomains,
            .path = QString::fromUtf8(path),
            .secure = secure,
            .expires = expires,
            .name = QString::fromUtf8(name),
            .value = QString::fromUtf8(value)};
}

// Seconds since 1970: 47,482 days of 86,400 seconds. The value does not fit a signed 32-bit
// integer, so expiry times have to stay 64 bits wide on their way to curl.
constexpr qint64 Year2100 = 4102444800;

class CurlDownloaderCookieScopeTest : public CurlDownloaderTest, public ::testing::WithParamInterface<CookieScopeCase>
{
};

TEST_P(CurlDownloaderCookieScopeTest, RequestCarriesTheCookieOnlyWithinItsScope)
{
    const CookieScopeCase& scope = GetParam();
    const QString path = QString::fromUtf8(scope.path);
    m_server.serve(path, m_picture);
    CurlDownloader downloader;
    // The context holds nothing but the cookie under test, so the whole Cookie header can be
    // compared.
    downloader.setContext({{}, {}, {scope.cookie}});

    const DownloadResult result = downloader.downloadUrlToFile(urlAt(QString::fromUtf8(scope.host), path), target());

    // The server sets no condition here, so the download has to succeed even where the cookie is
    // held back. The verdict comes from the recorded header alone.
    ASSERT_TRUE(result) << result.error.toStdString();
    const auto headers = m_server.requestHeaders(path);
    ASSERT_EQ(headers.size(), 1);
    // No header and an empty value are different outcomes: nullptr demands that the header is
    // absent, while the EmptyValue case expects "c=".
    if (scope.sent == nullptr)
        EXPECT_FALSE(headers.first().contains(QStringLiteral("Cookie")));
    else
        EXPECT_EQ(headers.first().value(QStringLiteral("Cookie")), QString::fromUtf8(scope.sent));
}

// Each row reads as cookie, requested host, requested path and expected header. A cookie for /pics
// goes to /pics/a.jpg but not to /picsx.jpg, since a path has to match up to a slash. A cookie for
// shop.localhost reaches img.shop.localhost only with includeSubdomains set.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurlDownloaderCookieScopeTest,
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
    [](const ::testing::TestParamInfo<CookieScopeCase>& info) { return std::string(info.param.name); });

TEST_F(CurlDownloaderTest, EachRedirectHopCarriesTheCookiesOfItsOwnHost)
{
    // Both hops end at the same server and port, but the host name changes on the way, and that is
    // what cookies go by.
    m_server.redirect(QStringLiteral("/start.jpg"),
                      urlAt(QStringLiteral("img.shop.localhost"), QStringLiteral("/pic.jpg")));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QString referer = QStringLiteral("http://shop.localhost/item?id=7");
    CurlDownloader downloader;
    // All three cookies are handed over at once, and curl has to pick for each hop. The first goes
    // to the starting host, the second to the picture's host alone, and the third reaches that
    // host as a subdomain of shop.localhost.
    downloader.setContext({referer,
                           {},
                           {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("page"), "1"),
                            cookie(QStringLiteral("img.shop.localhost"), QStringLiteral("picture"), "2"),
                            scoped("shop.localhost", true, "/", false, 0, "3", "shop")}});

    const DownloadResult result = downloader.downloadUrlToFile(m_server.url(QStringLiteral("/start.jpg")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(readFile(target()), m_picture);
    const auto first = m_server.requestHeaders(QStringLiteral("/start.jpg"));
    const auto second = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(cookiesSent(first.first()), QStringList{QStringLiteral("page=1")});
    EXPECT_EQ(cookiesSent(second.first()), (QStringList{QStringLiteral("picture=2"), QStringLiteral("shop=3")}));
    // The referer stays the page given in the context; the address that redirected must not take
    // its place.
    EXPECT_EQ(second.first().value(QStringLiteral("Referer")), referer);
}

TEST_F(CurlDownloaderTest, CookiesThatAnswersSetLastOnlyUntilTheNextContext)
{
    m_server.serve(QStringLiteral("/tracked.jpg"), m_picture);
    m_server.addSetCookie(QStringLiteral("/tracked.jpg"), QStringLiteral("tracker=1; Path=/"));
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const DownloadContext context{{}, {}, {cookie(QStringLiteral("127.0.0.1"), QStringLiteral("sid"), "42")}};
    CurlDownloader downloader;
    // Shared by the four downloads below. They overwrite the same target, since only the request
    // headers matter here.
    const auto download = [&](const QString& path) {
        const DownloadResult result = downloader.downloadUrlToFile(m_server.url(path), target());
        EXPECT_TRUE(result) << result.error.toStdString();
    };

    downloader.setContext(context);
    download(QStringLiteral("/tracked.jpg"));
    download(QStringLiteral("/pic.jpg")); // like a browser, the same session sends back what the server set
    // Setting the very same context again still has to start afresh: the server's cookie goes and
    // the context's own stays.
    downloader.setContext(context);
    download(QStringLiteral("/pic.jpg"));
    downloader.setContext({});
    download(QStringLiteral("/pic.jpg"));

    const auto headers = m_server.requestHeaders(QStringLiteral("/pic.jpg"));
    // Counts the requests for /pic.jpg alone; the one for /tracked.jpg is recorded under its own
    // path.
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(cookiesSent(headers[0]), (QStringList{QStringLiteral("sid=42"), QStringLiteral("tracker=1")}));
    EXPECT_EQ(cookiesSent(headers[1]), QStringList{QStringLiteral("sid=42")});
    EXPECT_FALSE(headers[2].contains(QStringLiteral("Cookie")));
}

TEST_F(CurlDownloaderTest, UserAgentIsTheDefaultUnlessTheContextGivesOne)
{
    const QString path = QStringLiteral("/pic.jpg");
    m_server.serve(path, m_picture);
    const QString custom = QStringLiteral("Mozilla/5.0 (Windows NT 10.0) Custom");
    const QString byDefault = QString::fromLatin1(CurlDownloader::defaultUserAgent());
    EXPECT_TRUE(byDefault.startsWith(QStringLiteral("Mozilla/5.0")));

    CurlDownloader downloader;
    // The default comes up a second time after the custom value, to show that the custom one does
    // not stick to the reused downloader.
    const QString expected[] = {byDefault, custom, byDefault};
    for (const QString& userAgent : {QString(), custom, QString()}) {
        // An empty user agent in the context means the default, not a request without the header.
        downloader.setContext({{}, userAgent, {}});
        ASSERT_TRUE(downloader.downloadUrlToFile(m_server.url(path), target()));
    }

    const auto headers = m_server.requestHeaders(path);
    ASSERT_EQ(headers.size(), std::size(expected));
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers[i].value(QStringLiteral("User-Agent")), expected[i]) << "request " << i;
}

TEST_F(CurlDownloaderTest, AddressWithChineseCharactersAndSpaces)
{
    const QString path = QStringLiteral("/图片 目录/大 图.jpg");
    m_server.serve(path, m_picture);
    const QString address = m_server.url(path);
    CurlDownloader downloader;

    // As typed, and as already percent-encoded in a page.
    for (const QString& form : {address, QString::fromLatin1(QUrl(address).toEncoded())}) {
        SCOPED_TRACE(form.toStdString());
        QFile::remove(target());
        const DownloadResult result = downloader.downloadUrlToFile(form, target());
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(target()), m_picture);
    }
    // Both forms have to arrive as the same path on the server.
    EXPECT_EQ(m_server.requestCount(path), 2);
}

TEST_F(CurlDownloaderTest, FileAddressesWork)
{
    // A folder apart from the target's, so source and copy cannot be mixed up.
    QTemporaryDir sourceDir;
    const QString source = sourceDir.filePath(QStringLiteral("本地 图片.png"));
    writeFile(source, m_picture);
    const QUrl url = QUrl::fromLocalFile(source);
    CurlDownloader downloader;

    // Three ways to name one file: a readable file address, a percent-encoded one, and a bare path
    // without any scheme.
    for (const QString& form : {url.toString(), QString::fromLatin1(url.toEncoded()), source}) {
        SCOPED_TRACE(form.toStdString());
        QFile::remove(target());
        const DownloadResult result = downloader.downloadUrlToFile(form, target());
        ASSERT_TRUE(result) << result.error.toStdString();
        EXPECT_EQ(readFile(target()), m_picture);
    }
}

TEST_F(CurlDownloaderTest, TargetFolderThatCannotTakeTheFileFails)
{
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QString address = m_server.url(QStringLiteral("/pic.jpg"));
    // Puts a directory where one of the downloads below wants to place its file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken")));
    CurlDownloader downloader;

    // In turn a parent folder that does not exist, a name held by a directory, and no path at all.
    for (const QString& path :
         {m_dir.filePath(QStringLiteral("missing/1.jpg")), m_dir.filePath(QStringLiteral("taken")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        DownloadResult result;
        EXPECT_NO_THROW(result = downloader.downloadUrlToFile(address, path));
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
        // Besides leftovers this rules out that the "missing" folder was created along the way.
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("taken")});
        EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("taken"))).isDir());
    }
}

TEST_F(CurlDownloaderTest, ReadOnlyFolderFails)
{
    // File permissions do not hold root back, so the download would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    m_server.serve(QStringLiteral("/pic.jpg"), m_picture);
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Reading and entering stay allowed, so the folder can still be listed below; only creating
    // files in it is blocked.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    CurlDownloader downloader;

    EXPECT_FALSE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/pic.jpg")), folder + "/1.jpg"));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Gives write access back so that the temporary folder can delete anything left in here. The
    // checks above use EXPECT, which lets the test get this far even when they fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(CurlDownloaderTest, KeepResponsiveRunsDuringALongTransferButNotTooOften)
{
    // A few MB in small chunks with pauses, so the transfer takes a while even on a fast machine.
    const QByteArray big = pictureBytes(4 * 1024 * 1024);
    // 4 MiB in pieces of 64 KiB are 64 pieces, and pauses of 5 ms between them add up to roughly
    // 320 ms.
    m_server.serveSlowly(QStringLiteral("/big.bin"), big, 64 * 1024, 5);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> calls;
    // The callback refers to the clock and the list, so both are declared before the downloader
    // and outlive it.
    CurlDownloader downloader([&] { calls.append(clock.nsecsElapsed()); });

    const DownloadResult result = downloader.downloadUrlToFile(m_server.url(QStringLiteral("/big.bin")), target());

    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(readFile(target()), big);
    // Far fewer than 320 ms leave room for, so a busy machine does not fail the test, yet enough
    // to give the loop below gaps to measure.
    EXPECT_GE(calls.size(), 3);
    // Times are in nanoseconds, so neighbouring calls have to be at least 25 ms apart.
    for (int i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i] - calls[i - 1], 25'000'000) << "calls " << i - 1 << " and " << i << " too close";
}

TEST_F(CurlDownloaderTest, KeepResponsiveRunsAlsoAcrossManyQuickDownloads)
{
    // Each small picture arrives in well under the repaint interval; together they take long enough that the
    // window must repaint between them.
    m_server.serve(QStringLiteral("/small.jpg"), pictureBytes(2048));
    // The interval has to be counted across downloads. If it started anew with each one, none
    // would last long enough and the count would stay at 0.
    int calls = 0;
    CurlDownloader downloader([&] { ++calls; });
    QElapsedTimer clock;
    clock.start();
    // Goes on until 200 ms have passed; the cap of 5000 keeps the loop finite, and the ASSERT
    // after it tells when the cap was what ended it.
    for (int download = 0; download < 5000 && clock.elapsed() < 200; ++download)
        ASSERT_TRUE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/small.jpg")), target()));
    ASSERT_GE(clock.elapsed(), 200) << "the downloads ended too soon to tell";
    EXPECT_GE(calls, 1);
}

TEST_F(CurlDownloaderTest, KeepResponsiveCanNeitherBreakNorReenterADownload)
{
    // 16 pieces with pauses of 10 ms take about 160 ms, long enough for the callback to run during
    // the transfer.
    m_server.serveSlowly(QStringLiteral("/big.bin"), pictureBytes(256 * 1024), 16 * 1024, 10);
    m_server.serve(QStringLiteral("/other.jpg"), m_picture);
    const QString address = m_server.url(QStringLiteral("/big.bin"));

    // A nested download from inside the callback is refused; the running one goes on.
    CurlDownloader* self = nullptr;
    QList<bool> nested;
    CurlDownloader reentering([&] {
        nested.append(bool(self->downloadUrlToFile(m_server.url(QStringLiteral("/other.jpg")), target("2.jpg"))));
    });
    // Has to be set before the download starts, because the callback goes through this pointer.
    // The lambda cannot name the object it is being passed to.
    self = &reentering;
    ASSERT_TRUE(reentering.downloadUrlToFile(address, target()));
    // Without this the next check would also pass if the callback had never run.
    ASSERT_FALSE(nested.isEmpty());
    EXPECT_FALSE(nested.contains(true));
    // The refusal has to come before anything is sent, not after a request was made.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/other.jpg")), 0);
    // The same call works once the outer download is over, so the refusal must not leave the
    // downloader marked as busy.
    EXPECT_TRUE(reentering.downloadUrlToFile(m_server.url(QStringLiteral("/other.jpg")), target("2.jpg")));

    // An exception from the callback ends the transfer as a failure instead of escaping.
    QFile::remove(target());
    CurlDownloader throwing([] { throw std::runtime_error("repaint failed"); });
    DownloadResult result;
    EXPECT_NO_THROW(result = throwing.downloadUrlToFile(address, target()));
    EXPECT_FALSE(result);
    // Meaningful because the file from the first half was removed above: nothing of the aborted
    // transfer may take its place.
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(CurlDownloaderTest, ConsecutiveDownloadsReuseTheConnection)
{
    m_server.serve(QStringLiteral("/1.jpg"), m_picture);
    m_server.serve(QStringLiteral("/2.jpg"), m_picture);
    // One object for both downloads, as the open connection is kept by the downloader; a second
    // downloader would connect anew.
    CurlDownloader downloader;

    ASSERT_TRUE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/1.jpg")), target("1.jpg")));
    ASSERT_TRUE(downloader.downloadUrlToFile(m_server.url(QStringLiteral("/2.jpg")), target("2.jpg")));

    // The server counts accepted connections, so a value of 2 would mean that the second picture
    // paid for a new one.
    EXPECT_EQ(m_server.connectionCount(), 1);
}

} // namespace
