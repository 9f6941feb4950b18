// Extraction in the real window on pages as the user meets them: still loading, failed to load, a server's "not
// found" page, and a page that adds its pictures while it is scrolled.
#include "platform/engine/WebEnginePane.h"
#include "support/Eventually.h"
#include "support/QtPrinters.h"
#include "support/RealWindowFixture.h"
#include "support/TestHttpServer.h"
#include "window/Tfrmimgurl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// A JPEG-looking picture of 60 KB, above the default minimum.
QByteArray bigPicture(char fill)
{
    return QByteArray::fromHex("FFD8FFE000104A464946") + QByteArray(60 * 1024, fill);
}

QByteArray htmlPage(const QByteArray& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页</title></head><body>" + body +
           "</body></html>";
}

QByteArray imgTags(const QStringList& paths)
{
    QByteArray tags;
    for (const QString& path : paths)
        tags += "<img src=\"" + path.toUtf8() + "\" width=\"40\" height=\"40\">";
    return tags;
}

class PageStateTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        for (char fill = 'a'; fill <= 'h'; ++fill)
            server.serve(picturePath(fill), bigPicture(fill), QStringLiteral("image/jpeg"));
        server.serve(QStringLiteral("/home.html"), htmlPage("首页"), QStringLiteral("text/html; charset=utf-8"));

        const QString home = server.url(QStringLiteral("/home.html"));
        openWindow(home, home, home);
    }

    static QString picturePath(char fill) { return QStringLiteral("/img/%1.jpg").arg(QLatin1Char(fill)); }
    QString pictureUrl(char fill) const { return server.url(picturePath(fill)); }

    // Types the address and presses Enter, as the user goes to a page.
    void go(const QString& address)
    {
        auto* edit = find<QLineEdit>("edt1");
        edit->selectAll();
        QTest::keyClicks(edit, address);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Clicks ② and waits until the extraction has ended.
    void extract()
    {
        messages.clear();
        QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
        // Its outcome on these pages is always a box: the count, or the error.
        ASSERT_EVENTUALLY_WITHIN(60000, !messages.shown().isEmpty() && !window->isBusy());
    }
    int documentPictureCount() { return wb1()->evaluate(QStringLiteral("document.images.length")).toInt(); }
};

} // namespace

TEST_F(PageStateTest, APageStillLoadingGivesThePicturesItShowsSoFar)
{
    // Two pictures come at once, two more only after a long pause; the page is padded so that the engine shows the
    // first part without waiting for more.
    const QByteArray first = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>慢</title></head><body>" +
                             imgTags({picturePath('a'), picturePath('b')}) + "<!--" + QByteArray(4096, '.') + "-->";
    const QByteArray rest = imgTags({picturePath('c'), picturePath('d')}) + "</body></html>";
    server.serveSlowly(QStringLiteral("/slow.html"), first + rest, static_cast<int>(first.size()), 120000,
                       QStringLiteral("text/html; charset=utf-8"));
    go(server.url(QStringLiteral("/slow.html")));
    ASSERT_EVENTUALLY_WITHIN(30000, documentPictureCount() == 2);
    ASSERT_TRUE(wb1()->isLoading());

    extract();
    EXPECT_EQ(column("lv1", 1), (QStringList{pictureUrl('a'), pictureUrl('b')}));
    EXPECT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("2"));
    EXPECT_EQ(messages.texts(), QStringList{"成功解析大于 50 KB, 的图片为 2 张！"});
}

TEST_F(PageStateTest, AServersNotFoundPageIsExtractedLikeAnyPage)
{
    server.serve(QStringLiteral("/gone.html"), htmlPage("<p>页面不存在</p>" + imgTags({picturePath('e')})),
                 QStringLiteral("text/html; charset=utf-8"), 404);
    go(server.url(QStringLiteral("/gone.html")));
    ASSERT_EVENTUALLY_WITHIN(30000, !wb1()->isLoading());

    extract();
    EXPECT_EQ(column("lv1", 1), QStringList{pictureUrl('e')});
    EXPECT_EQ(messages.texts(), QStringList{"成功解析大于 50 KB, 的图片为 1 张！"});
}

TEST_F(PageStateTest, APageThatFailedToLoadIsNamedInsteadOfTheEnginesErrorPageBeingExtracted)
{
    // A port on which nothing listens any more: the connection is refused.
    int port = 0;
    {
        TestHttpServer gone;
        port = gone.port();
    }
    go(QStringLiteral("http://127.0.0.1:%1/shop.html").arg(port));
    ASSERT_EVENTUALLY_WITHIN(30000, !wb1()->isLoading());
    ASSERT_FALSE(wb1()->lastLoadSucceeded());

    extract();
    EXPECT_TRUE(column("lv1", 1).isEmpty());
    EXPECT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("0"));
    const QString address = QStringLiteral("http://127.0.0.1:%1/shop.html").arg(port);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first(),
              (MessageRequest{QStringLiteral("网页没有打开：%1\n请检查网址后重新跳转。").arg(address),
                              QStringLiteral("Webpix"), MessageButtons::Ok, MessageIcon::Error}));

    // The next page that loads is extracted as usual.
    server.serve(QStringLiteral("/shop.html"), htmlPage(imgTags({picturePath('a')})),
                 QStringLiteral("text/html; charset=utf-8"));
    go(server.url(QStringLiteral("/shop.html")));
    ASSERT_TRUE(wb1()->waitForLoad(30000));
    extract();
    EXPECT_EQ(column("lv1", 1), QStringList{pictureUrl('a')});
}

TEST_F(PageStateTest, PagingDownToTheBottomOfAPageThatGrowsLetsExtractionFindEveryPicture)
{
    // Each time the reader nears the bottom, the page adds the next two pictures, until all eight are there. It looks
    // at where the reader is on a timer: scroll events wait for painted frames, which the offscreen platform rarely
    // asks for.
    const QByteArray script = R"JS(
<script>
var paths = ["/img/c.jpg", "/img/d.jpg", "/img/e.jpg", "/img/f.jpg", "/img/g.jpg", "/img/h.jpg"];
function more() {
    if (paths.length === 0 || window.innerHeight + window.scrollY < document.body.scrollHeight - 200)
        return;
    for (var i = 0; i < 2 && paths.length; ++i) {
        var img = document.createElement("img");
        img.src = paths.shift();
        img.style.display = "block";
        img.style.height = "900px";
        document.body.appendChild(img);
    }
    if (paths.length === 0)
        document.body.setAttribute("data-all-added", "");
}
setInterval(more, 50);
</script>)JS";
    const QByteArray tall = "<div style=\"height:1500px\">长页</div>";
    server.serve(QStringLiteral("/grows.html"), htmlPage(tall + imgTags({picturePath('a'), picturePath('b')}) + script),
                 QStringLiteral("text/html; charset=utf-8"));
    go(server.url(QStringLiteral("/grows.html")));
    ASSERT_TRUE(wb1()->waitForLoad(30000));
    ASSERT_EQ(documentPictureCount(), 2);

    // The user clicks into the page and presses PgDn until it stops moving.
    QWidget* page = wb1()->view()->focusProxy();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EVENTUALLY(wb1()->evaluate(QStringLiteral("document.hasFocus()")).toBool());
    const auto scrollY = [this] { return wb1()->evaluate(QStringLiteral("Math.round(window.scrollY)")).toInt(); };
    const auto atBottom = [this] {
        return wb1()
            ->evaluate(QStringLiteral(
                "window.innerHeight + Math.ceil(window.scrollY) >= document.documentElement.scrollHeight"))
            .toBool();
    };
    // The page's scripts are not the tests' to read; it marks its body once it has added its last pictures.
    const auto addedAll = [this] {
        return wb1()->evaluate(QStringLiteral("document.body.hasAttribute('data-all-added')")).toBool();
    };
    for (int presses = 0; presses < 60; ++presses) {
        // The bottom, and it stays the bottom: the page has added all it had.
        if (addedAll() && atBottom())
            break;
        const int before = scrollY();
        QTest::keyClick(page, Qt::Key_PageDown);
        static_cast<void>(WEBPIX_WAIT_FOR(scrollY() != before, 2000)); // a page at its end scrolls no further
    }
    ASSERT_EQ(documentPictureCount(), 8);

    extract();
    QStringList all;
    for (char fill = 'a'; fill <= 'h'; ++fill)
        all.append(pictureUrl(fill));
    EXPECT_EQ(column("lv1", 1), all);
    EXPECT_EQ(messages.texts(), QStringList{"成功解析大于 50 KB, 的图片为 8 张！"});
}
