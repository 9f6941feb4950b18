#include "platform/downloads/DownloadRequest.h"
#include "platform/HeaderScope.h"
#include "platform/Sites.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct RefererCase
{
    const char* name;
    const char* policy; // as the page or the picture's element gives it
    const char* page;
    const char* picture;
    const char* sent; // the Referer, empty for none
};

void PrintTo(const RefererCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefererPolicyTest : public ::testing::TestWithParam<RefererCase>
{
};

TEST_P(RefererPolicyTest, TellsWhatThePolicyAllows)
{
    const RefererCase& c = GetParam();
    EXPECT_EQ(DownloadRequest::refererFor(QUrl(QString::fromUtf8(c.page)), QUrl(QString::fromUtf8(c.picture)),
                                          QString::fromUtf8(c.policy)),
              QByteArray(c.sent));
}

constexpr const char* Page = "https://user:secret@shop.example/item?id=7#photos";
constexpr const char* Whole = "https://shop.example/item?id=7";
constexpr const char* Origin = "https://shop.example/";
constexpr const char* SameOrigin = "https://shop.example/p/1.jpg";
constexpr const char* OtherOrigin = "https://img.shop.example/p/1.jpg";
constexpr const char* Downgrade = "http://shop.example/p/1.jpg";

INSTANTIATE_TEST_SUITE_P(
    Policies, RefererPolicyTest,
    ::testing::Values(
        RefererCase{"DefaultSameOrigin", "", Page, SameOrigin, Whole},
        RefererCase{"DefaultOtherOrigin", "", Page, OtherOrigin, Origin},
        RefererCase{"DefaultDowngrade", "", Page, Downgrade, ""},
        RefererCase{"UnknownIsTheDefault", "everything", Page, OtherOrigin, Origin},
        RefererCase{"StrictOriginWhenCrossOrigin", "strict-origin-when-cross-origin", Page, OtherOrigin, Origin},
        RefererCase{"NoReferrer", "no-referrer", Page, SameOrigin, ""},
        RefererCase{"NoReferrerInCapitals", " No-Referrer ", Page, SameOrigin, ""},
        RefererCase{"NoReferrerWhenDowngradeOtherOrigin", "no-referrer-when-downgrade", Page, OtherOrigin, Whole},
        RefererCase{"NoReferrerWhenDowngradeDowngrade", "no-referrer-when-downgrade", Page, Downgrade, ""},
        RefererCase{"OriginSameOrigin", "origin", Page, SameOrigin, Origin},
        RefererCase{"OriginDowngrade", "origin", Page, Downgrade, Origin},
        RefererCase{"OriginWhenCrossOriginSame", "origin-when-cross-origin", Page, SameOrigin, Whole},
        RefererCase{"OriginWhenCrossOriginOther", "origin-when-cross-origin", Page, OtherOrigin, Origin},
        RefererCase{"SameOriginSame", "same-origin", Page, SameOrigin, Whole},
        RefererCase{"SameOriginOther", "same-origin", Page, OtherOrigin, ""},
        RefererCase{"SameOriginOtherPort", "same-origin", Page, "https://shop.example:8443/p/1.jpg", ""},
        RefererCase{"StrictOriginOther", "strict-origin", Page, OtherOrigin, Origin},
        RefererCase{"StrictOriginDowngrade", "strict-origin", Page, Downgrade, ""},
        RefererCase{"UnsafeUrlDowngrade", "unsafe-url", Page, Downgrade, Whole},
        RefererCase{"PlainHttpPageToHttps", "", "http://shop.example/a", "https://shop.example/p.jpg",
                    "http://shop.example/"},
        RefererCase{"PortKeptInTheOrigin", "origin", "http://127.0.0.1:8080/a?b", "http://localhost:8080/p.jpg",
                    "http://127.0.0.1:8080/"},
        RefererCase{"LocalFileTellsNothing", "unsafe-url", "file:///home/user/page.html", "http://shop.example/p.jpg",
                    ""}),
    [](const ::testing::TestParamInfo<RefererCase>& tested) { return std::string(tested.param.name); });

TEST(RefererPolicyTest, APictureOwnPolicyComesBeforeThePages)
{
    DownloadContext context;
    context.referer = QStringLiteral("https://shop.example/item?id=7");
    context.referrerPolicy = QStringLiteral("no-referrer");
    context.pictureReferrerPolicies.insert(QStringLiteral("https://cdn.example/b.jpg"), QStringLiteral("unsafe-url"));
    EXPECT_EQ(DownloadRequest::refererFor(context, QStringLiteral("https://cdn.example/a.jpg")), QByteArray());
    EXPECT_EQ(DownloadRequest::refererFor(context, QStringLiteral("https://cdn.example/b.jpg")),
              QByteArray("https://shop.example/item?id=7"));
    context.referer.clear();
    EXPECT_EQ(DownloadRequest::refererFor(context, QStringLiteral("https://cdn.example/b.jpg")), QByteArray());
}

TEST(RefererPolicyTest, AHeaderNamesItsLastTokenThatIsAPolicy)
{
    const struct
    {
        const char* header;
        const char* policy;
    } cases[] = {
        {"no-referrer", "no-referrer"},
        {"Unsafe-URL", "unsafe-url"},
        {" origin , strict-origin ", "strict-origin"},
        {"same-origin, nonsense", "same-origin"},
        {"never", ""}, // the legacy keywords are for <meta> alone
        {"", ""},
        {",,", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(DownloadRequest::referrerPolicyFromHeader(c.header), QString::fromUtf8(c.policy));
    }
}

TEST(RefererPolicyTest, EachHopIsToldWhatItsOwnAddressMayBeTold)
{
    // The source is worked out once; each hop's Referer from it, for that hop's address.
    DownloadContext context;
    context.referer = QStringLiteral("http://shop.example/item?session=SECRET");
    const DownloadRequest::RefererSource source =
        DownloadRequest::refererSourceFor(context, QStringLiteral("http://shop.example/p.jpg"));
    EXPECT_EQ(source.document, QUrl(QStringLiteral("http://shop.example/item?session=SECRET")));
    EXPECT_EQ(source.policy, QString());
    EXPECT_EQ(
        DownloadRequest::refererFor(source.document, QUrl(QStringLiteral("http://shop.example/p.jpg")), source.policy),
        QByteArray("http://shop.example/item?session=SECRET"));
    EXPECT_EQ(
        DownloadRequest::refererFor(source.document, QUrl(QStringLiteral("http://cdn.example/p.jpg")), source.policy),
        QByteArray("http://shop.example/"));

    context.referer.clear();
    EXPECT_TRUE(
        DownloadRequest::refererSourceFor(context, QStringLiteral("http://shop.example/p.jpg")).document.isEmpty());
}

TEST(HeaderScopeTest, HeadersGoToThePagesSiteAloneUnlessToldOtherwise)
{
    const HeaderScope page = HeaderScope::ofPage(QUrl(QStringLiteral("http://www.shop.example.com.cn/album?id=1")));
    const HeaderScope everywhere{{}, true};
    const HeaderScope none;
    const struct
    {
        const char* address;
        bool toPage;
        bool toEverywhere;
    } cases[] = {
        {"http://www.shop.example.com.cn/p.jpg", true, true},
        {"https://img.example.com.cn/p.jpg", true, true}, // the site whatever the host and scheme
        {"http://example.com.cn:8080/p.jpg", true, true},
        {"http://cdn.other.com.cn/p.jpg", false, true},
        {"http://com.cn/p.jpg", false, true},
        {"http://example.com/p.jpg", false, true},
        {"http://127.0.0.1/p.jpg", false, true},
        {"file:///home/user/p.jpg", false, false},
        {"data:image/png;base64,AAAA", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl address(QString::fromUtf8(c.address));
        EXPECT_EQ(page.covers(address), c.toPage);
        EXPECT_EQ(everywhere.covers(address), c.toEverywhere);
        EXPECT_FALSE(none.covers(address));
    }
    EXPECT_EQ(page.site, QStringLiteral("example.com.cn"));
    EXPECT_TRUE(HeaderScope::ofPage(QUrl(QStringLiteral("http://127.0.0.1:8080/a")))
                    .covers(QUrl(QStringLiteral("http://127.0.0.1:9090/b"))));
    EXPECT_FALSE(HeaderScope::ofPage(QUrl(QStringLiteral("http://127.0.0.1:8080/a")))
                     .covers(QUrl(QStringLiteral("http://localhost:8080/b"))));
    EXPECT_FALSE(HeaderScope::ofPage(QUrl(QStringLiteral("file:///home/user/a.html")))
                     .covers(QUrl(QStringLiteral("http://example.com/b"))));
}

TEST(SiteTest, HostsOfOneRegistrableDomainAreOneSite)
{
    const auto site = [](const char* host) { return Sites::siteOfHost(QString::fromUtf8(host)); };
    EXPECT_EQ(site("img.shop.example.com"), QStringLiteral("example.com"));
    EXPECT_EQ(site("www.sina.com.cn"), QStringLiteral("sina.com.cn"));
    EXPECT_NE(site("a.sina.com.cn"), site("b.sohu.com.cn"));
    EXPECT_EQ(site("user.github.io"), QStringLiteral("user.github.io")); // a suffix that anyone may register under
    EXPECT_EQ(site("127.0.0.1"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(site("localhost"), QStringLiteral("localhost"));
    EXPECT_EQ(site("img.shop.localhost"), QStringLiteral("shop.localhost"));

    const auto same = [](const char* a, const char* b) {
        return Sites::sameSite(QUrl(QString::fromUtf8(a)), QUrl(QString::fromUtf8(b)));
    };
    EXPECT_TRUE(same("https://www.example.com/a", "https://img.example.com:8443/b.jpg"));
    EXPECT_FALSE(same("https://www.example.com/a", "http://www.example.com/b.jpg"));
    EXPECT_FALSE(same("http://127.0.0.1:80/a", "http://localhost:80/b.jpg"));
}

TEST(SiteTest, CookiesOfOtherSitesGoOnlyWhenSameSiteNoneAndSecure)
{
    const QUrl page(QStringLiteral("https://www.shop.example.com/item"));
    const auto cookie = [](const char* domain, CookieSameSite sameSite, bool secure) {
        DownloadCookie made;
        made.domain = QString::fromUtf8(domain);
        made.name = QStringLiteral("c");
        made.sameSite = sameSite;
        made.secure = secure;
        return made;
    };
    EXPECT_TRUE(DownloadRequest::cookieGoesWithPage(cookie("img.example.com", CookieSameSite::Strict, false), page));
    EXPECT_TRUE(DownloadRequest::cookieGoesWithPage(cookie(".example.com", CookieSameSite::Lax, false), page));
    EXPECT_FALSE(DownloadRequest::cookieGoesWithPage(cookie("cdn.example", CookieSameSite::Strict, true), page));
    EXPECT_FALSE(DownloadRequest::cookieGoesWithPage(cookie("cdn.example", CookieSameSite::Lax, true), page));
    EXPECT_FALSE(DownloadRequest::cookieGoesWithPage(cookie("cdn.example", CookieSameSite::None, false), page));
    EXPECT_TRUE(DownloadRequest::cookieGoesWithPage(cookie("cdn.example", CookieSameSite::None, true), page));
    // Without a web page, the cookie's scope alone decides.
    EXPECT_TRUE(DownloadRequest::cookieGoesWithPage(cookie("cdn.example", CookieSameSite::Strict, false), QUrl()));
}

} // namespace
