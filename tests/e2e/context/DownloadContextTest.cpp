#include "platform/CurlMultiDownloader.h"
#include "platform/DownloadGroup.h"
#include "platform/WebEnginePane.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>

// Failure messages name a cookie by its scope; its value stays out of them.
void PrintTo(const DownloadCookie& cookie, std::ostream* out)
{
    *out << "cookie " << cookie.name.toStdString() << " for " << (cookie.includeSubdomains ? "." : "")
         << cookie.domain.toStdString() << cookie.path.toStdString() << (cookie.secure ? " (https)" : "") << " until "
         << cookie.expires;
}

namespace {

constexpr int LoadTimeoutMs = 60'000;
// The cookie store reports changes a little after the page that caused them.
constexpr int CookieTimeoutMs = 10'000;

QByteArray pictureBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 241) & 0xff);
    return bytes;
}

bool holdsCookie(const DownloadContext& context, const QString& name)
{
    return std::any_of(context.cookies.cbegin(), context.cookies.cend(),
                       [&](const DownloadCookie& cookie) { return cookie.name == name; });
}

// A shop page that starts a session, and a picture behind hot-link protection that wants that session and the page
// as Referer.
class DownloadContextTest : public ::testing::Test
{
protected:
    DownloadContextTest()
    {
        m_server.serve(PagePath, "<html><body><p>shop</p></body></html>", QStringLiteral("text/html"));
        m_server.addSetCookie(PagePath, QStringLiteral("sid=42; Path=/"));
        m_server.addSetCookie(PagePath, QStringLiteral("basket=7; Path=/basket"));
        m_server.serve(PicturePath, m_picture, QStringLiteral("image/jpeg"));
        m_server.requireReferer(PicturePath, m_server.url(PagePath));
        m_server.requireCookie(PicturePath, QStringLiteral("sid=42"));
    }

    std::unique_ptr<WebEnginePane> newPane() { return std::make_unique<WebEnginePane>(&m_window, &m_profile); }

    void loadShopPage(WebEnginePane& pane)
    {
        pane.navigate(m_server.url(PagePath));
        ASSERT_TRUE(pane.waitForLoad(LoadTimeoutMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return holdsCookie(pane.downloadContext(), QStringLiteral("sid")); },
                                    CookieTimeoutMs));
    }

    DownloadResult downloadPicture(Downloader& downloader, const DownloadContext& context = {})
    {
        DownloadGroup group(downloader);
        group.setContext(context);
        QSignalSpy finished(group.start(m_server.url(PicturePath), m_dir.filePath(QStringLiteral("1.jpg"))),
                            &Download::finished);
        if (!finished.wait(LoadTimeoutMs))
            return DownloadResult::failure(QStringLiteral("no answer"));
        return finished.first().at(0).value<DownloadResult>();
    }

    static inline const QString PagePath = QStringLiteral("/shop/item.html");
    static inline const QString PicturePath = QStringLiteral("/pics/guarded.jpg");

    // Declared first so that it outlives every connection to it.
    TestHttpServer m_server;
    QTemporaryDir m_dir;
    const QByteArray m_picture = pictureBytes(50 * 1024);
    // A profile of its own keeps every test's cookies apart; it must outlive the panes' pages in m_window.
    QWebEngineProfile m_profile;
    QWidget m_window;
};

TEST_F(DownloadContextTest, PictureDownloadWithThePaneContextLooksLikeThePagesOwnRequest)
{
    auto pane = newPane();
    loadShopPage(*pane);
    const DownloadContext context = pane->downloadContext();
    EXPECT_EQ(context.referer, m_server.url(PagePath));
    EXPECT_EQ(context.userAgent, m_profile.httpUserAgent());
    EXPECT_FALSE(context.userAgent.isEmpty());

    CurlMultiDownloader plain;
    const DownloadResult refused = downloadPicture(plain);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, QStringLiteral("HTTP 403"));

    CurlMultiDownloader downloader;
    const DownloadResult result = downloadPicture(downloader, context);
    ASSERT_TRUE(result) << result.error.toStdString();
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("1.jpg"))), m_picture);

    const auto headers = m_server.requestHeaders(PicturePath);
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers.last().value(QStringLiteral("User-Agent")), m_profile.httpUserAgent());
    EXPECT_EQ(headers.last().value(QStringLiteral("Referer")), m_server.url(PagePath));
    // The basket cookie belongs to another path of the site.
    EXPECT_EQ(headers.last().value(QStringLiteral("Cookie")), QStringLiteral("sid=42"));
}

TEST_F(DownloadContextTest, SessionCookieOfTheSiteKeepsItsScope)
{
    auto pane = newPane();
    loadShopPage(*pane);

    QList<DownloadCookie> cookies = pane->downloadContext().cookies;
    std::sort(cookies.begin(), cookies.end(),
              [](const DownloadCookie& a, const DownloadCookie& b) { return a.name < b.name; });
    const QList<DownloadCookie> expected = {
        {.domain = QStringLiteral("127.0.0.1"),
         .path = QStringLiteral("/basket"),
         .name = QStringLiteral("basket"),
         .value = QStringLiteral("7")},
        {.domain = QStringLiteral("127.0.0.1"),
         .path = QStringLiteral("/"),
         .name = QStringLiteral("sid"),
         .value = QStringLiteral("42")},
    };
    EXPECT_EQ(cookies, expected);
}

TEST_F(DownloadContextTest, CookiesFollowTheProfileStore)
{
    auto first = newPane();
    loadShopPage(*first);

    // A pane made later starts with the cookies the profile already holds.
    auto second = newPane();
    EXPECT_EQ(second->downloadContext().cookies, first->downloadContext().cookies);
    EXPECT_EQ(second->downloadContext().cookies.size(), 2);
    EXPECT_TRUE(second->downloadContext().referer.isEmpty());

    // A cookie for a whole domain, and one that replaces the session's value.
    QNetworkCookie domainCookie("lang", "zh");
    domainCookie.setDomain(QStringLiteral(".shop.example"));
    domainCookie.setPath(QStringLiteral("/"));
    domainCookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(2));
    m_profile.cookieStore()->setCookie(domainCookie, QUrl(QStringLiteral("http://shop.example/")));
    QNetworkCookie newSession("sid", "43");
    newSession.setPath(QStringLiteral("/"));
    m_profile.cookieStore()->setCookie(newSession, QUrl(m_server.url(PagePath)));
    const auto lang = [](const DownloadContext& context) -> std::optional<DownloadCookie> {
        for (const DownloadCookie& cookie : context.cookies) {
            if (cookie.name == QLatin1String("lang"))
                return cookie;
        }
        return std::nullopt;
    };
    const auto sidValues = [](const DownloadContext& context) {
        QStringList values;
        for (const DownloadCookie& cookie : context.cookies) {
            if (cookie.name == QLatin1String("sid"))
                values.append(cookie.value);
        }
        return values;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lang(first->downloadContext()) && sidValues(first->downloadContext()) == QStringList{"43"}; },
        CookieTimeoutMs));
    const DownloadCookie kept = *lang(first->downloadContext());
    EXPECT_EQ(kept.domain, QStringLiteral("shop.example"));
    EXPECT_TRUE(kept.includeSubdomains);
    EXPECT_NEAR(kept.expires, QDateTime::currentSecsSinceEpoch() + 2 * 24 * 3600, 120);

    m_profile.cookieStore()->deleteAllCookies();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return first->downloadContext().cookies.isEmpty() && second->downloadContext().cookies.isEmpty(); },
        CookieTimeoutMs));

    // Without the session the picture is refused again.
    CurlMultiDownloader downloader;
    EXPECT_FALSE(downloadPicture(downloader, first->downloadContext()));
}

TEST_F(DownloadContextTest, LocalFilePageGivesNoReferer)
{
    const QString page = m_dir.filePath(QStringLiteral("本地 页面.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>local</p></body></html>");
    file.close();
    auto pane = newPane();

    EXPECT_TRUE(pane->downloadContext().referer.isEmpty()); // nothing loaded yet
    pane->navigate(QUrl::fromLocalFile(page).toString());
    ASSERT_TRUE(pane->waitForLoad(LoadTimeoutMs));

    const DownloadContext context = pane->downloadContext();
    EXPECT_EQ(pane->currentUrl().scheme(), QStringLiteral("file"));
    EXPECT_TRUE(context.referer.isEmpty()) << context.referer.toStdString();
    EXPECT_EQ(context.userAgent, m_profile.httpUserAgent());
}

struct RefererCase
{
    const char* name;
    QString page;
    QString referer;
};

void PrintTo(const RefererCase& refererCase, std::ostream* out)
{
    *out << refererCase.name;
}

class RefererTest : public ::testing::TestWithParam<RefererCase>
{
};

TEST_P(RefererTest, OnlyAWebPageBecomesTheReferer)
{
    EXPECT_EQ(WebEnginePane::refererFor(QUrl(GetParam().page)), GetParam().referer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefererTest,
    ::testing::Values(RefererCase{"WebPage", "http://shop.example/item?id=7", "http://shop.example/item?id=7"},
                      RefererCase{"SecurePageWithPort", "https://shop.example:8443/a/b.html",
                                  "https://shop.example:8443/a/b.html"},
                      RefererCase{"FragmentAndPasswordStayHome", "https://user:secret@shop.example/item#reviews",
                                  "https://shop.example/item"},
                      RefererCase{"ChineseAddressIsEncoded", "http://shop.example/商品 页.html",
                                  "http://shop.example/%E5%95%86%E5%93%81%20%E9%A1%B5.html"},
                      RefererCase{"LocalFile", "file:///home/user/pages/shop.html", ""},
                      RefererCase{"BlankPage", "about:blank", ""},
                      RefererCase{"DataAddress", "data:text/html,<p>x</p>", ""}, RefererCase{"Nothing", "", ""}),
    [](const ::testing::TestParamInfo<RefererCase>& tested) { return std::string(tested.param.name); });

struct CookieCase
{
    const char* name;
    QNetworkCookie cookie;
    QString originHost;
    std::optional<DownloadCookie> expected;
};

void PrintTo(const CookieCase& cookieCase, std::ostream* out)
{
    *out << cookieCase.name;
}

QNetworkCookie browserCookie(const char* domain, const char* path = "/", bool secure = false,
                             const QDateTime& expiry = {}, const char* name = "c")
{
    QNetworkCookie cookie(name, "v");
    cookie.setDomain(QString::fromUtf8(domain));
    cookie.setPath(QString::fromUtf8(path));
    cookie.setSecure(secure);
    if (expiry.isValid())
        cookie.setExpirationDate(expiry);
    return cookie;
}

DownloadCookie kept(const char* domain, bool includeSubdomains, const char* path = "/", bool secure = false,
                    qint64 expires = 0)
{
    return {.domain = QString::fromUtf8(domain),
            .includeSubdomains = includeSubdomains,
            .path = QString::fromUtf8(path),
            .secure = secure,
            .expires = expires,
            .name = QStringLiteral("c"),
            .value = QStringLiteral("v")};
}

class BrowserCookieTest : public ::testing::TestWithParam<CookieCase>
{
};

TEST_P(BrowserCookieTest, CookieKeepsItsScope)
{
    const CookieCase& cookieCase = GetParam();
    EXPECT_EQ(WebEnginePane::downloadCookieFrom(cookieCase.cookie, cookieCase.originHost), cookieCase.expected);
}

const QDateTime Expiry = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserCookieTest,
    ::testing::Values(
        CookieCase{"HostOnly", browserCookie("img.shop.example"), "other.example", kept("img.shop.example", false)},
        CookieCase{"WholeDomain", browserCookie(".shop.example"), "", kept("shop.example", true)},
        CookieCase{"NoDomainBelongsToTheOrigin", browserCookie(""), "shop.example", kept("shop.example", false)},
        CookieCase{"NoDomainAndNoOrigin", browserCookie(""), "", std::nullopt},
        CookieCase{"NoName", browserCookie("shop.example", "/", false, {}, ""), "", std::nullopt},
        CookieCase{"PathAndSecure", browserCookie("shop.example", "/account", true), "",
                   kept("shop.example", false, "/account", true)},
        CookieCase{"NoPath", browserCookie("shop.example", ""), "", kept("shop.example", false, "/")},
        CookieCase{"Dated", browserCookie("shop.example", "/", false, Expiry), "",
                   kept("shop.example", false, "/", false, Expiry.toSecsSinceEpoch())},
        CookieCase{"DatedBefore1970", browserCookie("shop.example", "/", false, QDateTime::fromSecsSinceEpoch(-5)), "",
                   kept("shop.example", false, "/", false, 1)}),
    [](const ::testing::TestParamInfo<CookieCase>& tested) { return std::string(tested.param.name); });

} // namespace
