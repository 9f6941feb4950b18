#include "platform/DownloadGroup.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "platform/engine/PaneDownloadContext.h"
#include "platform/engine/WebEnginePane.h"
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

// What the downloads of a page's pictures carry beside what the engine sent for the same pictures, as the server
// logged both: the cookies by SameSite, the Referer by the page's referrer policy (default, Referrer-Policy header,
// <meta name="referrer">) and by a picture's own referrerpolicy. 127.0.0.1 and localhost are two sites.
TEST_F(DownloadContextTest, PictureDownloadsTellOtherSitesNoMoreThanTheEngine)
{
    const QString other = QStringLiteral("http://localhost:%1").arg(m_server.port());
    const QByteArray pictureBytes = m_picture.left(1024);
    for (const char* path : {"/set.html", "/gallery.html", "/quiet.html", "/meta.html"}) {
        for (const char* setCookie : {"strict=1; SameSite=Strict; Path=/", "lax=1; SameSite=Lax; Path=/",
                                      "plain=1; Path=/", "none=1; SameSite=None; Path=/"})
            m_server.addSetCookie(QString::fromLatin1(path), QString::fromLatin1(setCookie));
    }
    m_server.serve(QStringLiteral("/set.html"), "<html><body>cookies</body></html>", QStringLiteral("text/html"));
    const QString gallery = QStringLiteral("<html><body><img src=\"/same.png\"><img src=\"%1/cross.png\">"
                                           "<img referrerpolicy=\"no-referrer\" src=\"/own-none.png\">"
                                           "<img referrerpolicy=\"unsafe-url\" src=\"%1/own-unsafe.png\">"
                                           "</body></html>")
                                .arg(other);
    m_server.serve(QStringLiteral("/gallery.html"), gallery.toUtf8(), QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/quiet.html"),
                   QStringLiteral("<html><body><img src=\"/quiet-same.png\"><img src=\"%1/quiet-cross.png\">"
                                  "</body></html>")
                       .arg(other)
                       .toUtf8(),
                   QStringLiteral("text/html"));
    m_server.addHeader(QStringLiteral("/quiet.html"), QStringLiteral("Referrer-Policy"),
                       QStringLiteral("unsafe-url, no-referrer"));
    m_server.serve(QStringLiteral("/meta.html"),
                   QStringLiteral("<html><head><meta name=\"referrer\" content=\"never\"></head><body>"
                                  "<img src=\"/meta-same.png\"><img src=\"%1/meta-cross.png\"></body></html>")
                       .arg(other)
                       .toUtf8(),
                   QStringLiteral("text/html"));
    for (const char* path : {"/same.png", "/cross.png", "/own-none.png", "/own-unsafe.png", "/quiet-same.png",
                             "/quiet-cross.png", "/meta-same.png", "/meta-cross.png"})
        m_server.serve(QString::fromLatin1(path), pictureBytes, QStringLiteral("image/png"));

    auto pane = newPane();
    // Both sites set their cookies first, as earlier visits would have.
    for (const QString& site : {m_server.url(QString()), other}) {
        pane->navigate(site + QStringLiteral("/set.html"));
        ASSERT_TRUE(pane->waitForLoad(LoadTimeoutMs));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int strict = 0;
            for (const DownloadCookie& cookie : pane->downloadContext().cookies)
                strict += cookie.name == QLatin1String("strict") ? 1 : 0;
            return strict == 2;
        },
        CookieTimeoutMs));

    // The headers of a request as the server logged it: the Cookie's cookies in order, and the Referer.
    const auto told = [&](const QString& path, int request) {
        const QMap<QString, QString> headers = m_server.requestHeaders(path).value(request);
        QStringList cookies = headers.value(QStringLiteral("Cookie")).split(QStringLiteral("; "), Qt::SkipEmptyParts);
        cookies.sort();
        return std::pair(cookies.join(QLatin1Char(' ')), headers.value(QStringLiteral("Referer")));
    };
    struct Picture
    {
        const char* page;
        const char* path;
        bool sameSite;
        const char* referer; // "%1" the page's address, "%2" its origin, "" none
    };
    const Picture pictures[] = {
        {"/gallery.html", "/same.png", true, "%1"},     {"/gallery.html", "/cross.png", false, "%2"},
        {"/gallery.html", "/own-none.png", true, ""},   {"/gallery.html", "/own-unsafe.png", false, "%1"},
        {"/quiet.html", "/quiet-same.png", true, ""},   {"/quiet.html", "/quiet-cross.png", false, ""},
        {"/meta.html", "/meta-same.png", true, ""},     {"/meta.html", "/meta-cross.png", false, ""},
    };
    CurlMultiDownloader downloader;
    for (const char* page : {"/gallery.html", "/quiet.html", "/meta.html"}) {
        SCOPED_TRACE(page);
        const QString address = m_server.url(QString::fromLatin1(page));
        pane->navigate(address);
        ASSERT_TRUE(pane->waitForLoad(LoadTimeoutMs));
        // The engine has fetched the page's pictures; the program reads the page and its referrer policies.
        for (const Picture& picture : pictures) {
            if (qstrcmp(picture.page, page) != 0)
                continue;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return m_server.requestCount(QString::fromLatin1(picture.path)) == 1; }, LoadTimeoutMs));
        }
        ASSERT_EQ(pane->documentPictures().size(), qstrcmp(page, "/gallery.html") == 0 ? 4 : 2);
        const DownloadContext context = pane->downloadContext();

        DownloadGroup group(downloader);
        group.setContext(context);
        for (const Picture& picture : pictures) {
            if (qstrcmp(picture.page, page) != 0)
                continue;
            const QString path = QString::fromLatin1(picture.path);
            SCOPED_TRACE(picture.path);
            const QString site = picture.sameSite ? m_server.url(QString()) : other;
            QSignalSpy finished(group.start(site + path, m_dir.filePath(path.mid(1))), &Download::finished);
            ASSERT_TRUE(finished.wait(LoadTimeoutMs));
            ASSERT_TRUE(finished.first().at(0).value<DownloadResult>());

            const auto engine = told(path, 0);
            const auto program = told(path, m_server.requestCount(path) - 1);
            EXPECT_EQ(program, engine);
            EXPECT_EQ(program.first, picture.sameSite ? QStringLiteral("lax=1 plain=1 strict=1") : QString());
            const QString referer = QString::fromLatin1(picture.referer);
            EXPECT_EQ(program.second, referer == QLatin1String("%1")   ? address
                                      : referer == QLatin1String("%2") ? m_server.url(QStringLiteral("/"))
                                                                       : QString());
        }
    }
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
    EXPECT_EQ(PaneDownloadContext::refererFor(QUrl(GetParam().page)), GetParam().referer);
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

QNetworkCookie sameSite(QNetworkCookie::SameSite policy)
{
    QNetworkCookie cookie = browserCookie("shop.example", "/", true);
    cookie.setSameSitePolicy(policy);
    return cookie;
}

DownloadCookie keptSameSite(CookieSameSite policy)
{
    DownloadCookie cookie = kept("shop.example", false, "/", true);
    cookie.sameSite = policy;
    return cookie;
}

class BrowserCookieTest : public ::testing::TestWithParam<CookieCase>
{
};

TEST_P(BrowserCookieTest, CookieKeepsItsScope)
{
    const CookieCase& cookieCase = GetParam();
    EXPECT_EQ(PaneDownloadContext::downloadCookieFrom(cookieCase.cookie, cookieCase.originHost), cookieCase.expected);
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
        CookieCase{"SameSiteStrict", sameSite(QNetworkCookie::SameSite::Strict), "",
                   keptSameSite(CookieSameSite::Strict)},
        CookieCase{"SameSiteNone", sameSite(QNetworkCookie::SameSite::None), "", keptSameSite(CookieSameSite::None)},
        CookieCase{"SameSiteNotSaidIsLax", sameSite(QNetworkCookie::SameSite::Default), "",
                   keptSameSite(CookieSameSite::Lax)},
        CookieCase{"DatedBefore1970", browserCookie("shop.example", "/", false, QDateTime::fromSecsSinceEpoch(-5)), "",
                   kept("shop.example", false, "/", false, 1)}),
    [](const ::testing::TestParamInfo<CookieCase>& tested) { return std::string(tested.param.name); });

} // namespace
