// A batch run loads its page without the pictures, which it downloads itself, once each. These tests run the same
// pages with --load-pictures too, where the engine fetches and shows them as the window does, and compare.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "e2e/batch/FeedPage.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

QByteArray jpeg(int size, char fill)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    return bytes + QByteArray(size - bytes.size(), fill);
}

// What a run gave: its summary without timings and folder, and the saved files by name.
struct RunResult
{
    int exitCode = -1;
    QJsonObject summary;
    QMap<QString, QByteArray> saved;
    QByteArray err;
};

// The pages of the end-to-end tests, and pages whose scripts work while the pictures would load.
struct PageCase
{
    const char* name;
    QStringList arguments;
    std::function<QString(TestHttpServer& server)> serve; // returns the page's address
};

QString servePlainShop(TestHttpServer& server)
{
    server.serve(QStringLiteral("/shop.html"),
                 page(QStringLiteral("<img src=\"pics/a.jpg\"><img src=\"pics/small.jpg\">"
                                     "<img name=\"n\" src=\"pics/photo\"><img src=\"pics/edge.jpg\">")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/pics/a.jpg"), jpeg(60 * 1024, 'a'), QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/pics/small.jpg"), jpeg(20 * 1024, 's'), QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/pics/photo"), FilledPicture(400, 300, "PNG"), QStringLiteral("image/png"));
    server.serve(QStringLiteral("/pics/edge.jpg"), jpeg(50 * 1024, 'e'), QStringLiteral("image/jpeg"));
    return server.url(QStringLiteral("/shop.html"));
}

QString serveRepeatedAndMissing(TestHttpServer& server)
{
    QString body;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("/mixed/p%1.jpg").arg(i);
        server.serve(path, jpeg((i % 3 == 0 ? 30 : 55 + i) * 1024, char('a' + i)), QStringLiteral("image/jpeg"));
        server.delay(path, (i * 37) % 60);
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
    }
    body += QStringLiteral("<img src=\"p1.jpg\"><img src=\"gone.jpg\"><img>");
    server.serve(QStringLiteral("/mixed/page.html"), page(body), QStringLiteral("text/html"));
    return server.url(QStringLiteral("/mixed/page.html"));
}

QString serveResponsive(TestHttpServer& server)
{
    server.serve(QStringLiteral("/r.html"),
                 page(QStringLiteral(
                     "<img src=\"p/a.png\">"
                     "<img src=\"p/r-small.jpg\" sizes=\"100px\" "
                     "srcset=\"p/r-small.jpg 100w, p/r-medium.jpg 400w, p/r-large.jpg 800w\">"
                     "<picture><source srcset=\"p/d-2x.png 2x, p/d-1x.png 1x\"><img src=\"p/d-1x.png\"></picture>"
                     "<div style=\"width:50px;height:50px;background-image:url('p/bg.png')\"></div>"
                     "<div style=\"display:none;background-image:url(p/hidden.png)\"></div>"
                     "<p><span style=\"background:url(p/inline.png)\">text</span></p>")),
                 QStringLiteral("text/html"));
    const char* const paths[] = {"/p/a.png",    "/p/r-small.jpg", "/p/r-medium.jpg", "/p/r-large.jpg", "/p/d-1x.png",
                                 "/p/d-2x.png", "/p/bg.png",      "/p/hidden.png",   "/p/inline.png"};
    int width = 40;
    for (const char* path : paths) {
        const QString name = QString::fromLatin1(path);
        width += 20;
        server.serve(name, FilledPicture(width, 30, name.endsWith(QLatin1String(".jpg")) ? "JPG" : "PNG"));
    }
    return server.url(QStringLiteral("/r.html"));
}

// Pictures that get their address from data-src once they come near the viewport, as lazy-loading pages do; each
// holds its place with its width and height.
QString serveLazy(TestHttpServer& server)
{
    QString body;
    for (int i = 0; i < 12; ++i) {
        body += QStringLiteral("<p>row %1</p><img class=\"lazy\" width=\"300\" height=\"400\" data-src=\"l/%1.jpg\">")
                    .arg(i);
        server.serve(QStringLiteral("/l/%1.jpg").arg(i), jpeg((40 + 5 * i) * 1024, char('a' + i)),
                     QStringLiteral("image/jpeg"));
    }
    body += QStringLiteral(R"(<script>
var watcher = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
        if (!entry.isIntersecting)
            return;
        entry.target.src = entry.target.dataset.src;
        watcher.unobserve(entry.target);
    });
});
document.querySelectorAll("img.lazy").forEach(function (picture) { watcher.observe(picture); });
</script>)");
    server.serve(QStringLiteral("/lazy.html"), page(body), QStringLiteral("text/html"));
    return server.url(QStringLiteral("/lazy.html"));
}

// Pictures added by the page's scripts as the document is parsed, when it is ready and when it has loaded.
QString serveScripted(TestHttpServer& server)
{
    server.serve(QStringLiteral("/scripted.html"), page(QStringLiteral(R"(
<img src="s/0.jpg"><div id="more"></div>
<script>
function add(name) {
    var picture = document.createElement("img");
    picture.src = "s/" + name + ".jpg";
    document.getElementById("more").appendChild(picture);
}
add("parsed");
document.addEventListener("DOMContentLoaded", function () { add("ready"); });
window.addEventListener("load", function () { add("loaded"); });
</script>)")),
                 QStringLiteral("text/html"));
    for (const char* name : {"0", "parsed", "ready", "loaded"})
        server.serve(QStringLiteral("/s/%1.jpg").arg(QLatin1String(name)), jpeg(52 * 1024, name[0]),
                     QStringLiteral("image/jpeg"));
    return server.url(QStringLiteral("/scripted.html"));
}

QString serveDialogs(TestHttpServer& server)
{
    server.serve(QStringLiteral("/nagging.html"), page(QStringLiteral(R"(
<img src="a.jpg"><div style="height:3000px"></div><img src="b.jpg">
<script>
alert("Welcome");
window.addEventListener("scroll", function ask() {
    window.removeEventListener("scroll", ask);
    prompt("Your name?", "guest");
});
</script>)")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/a.jpg"), jpeg(60 * 1024, 'a'), QStringLiteral("image/jpeg"));
    server.serve(QStringLiteral("/b.jpg"), jpeg(70 * 1024, 'b'), QStringLiteral("image/jpeg"));
    return server.url(QStringLiteral("/nagging.html"));
}

// The program's own home page, with its sample pictures, from the build tree.
QString bundledHomePage(TestHttpServer&)
{
    return QFileInfo(QStringLiteral(WEBPIX_PROGRAM)).absolutePath() + QStringLiteral("/pages/home.html");
}

class BatchPictureLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_work.isValid()); }

    RunResult run(QStringList arguments)
    {
        QTemporaryDir out;
        arguments << QStringLiteral("--json") << QStringLiteral("--out") << out.path();
        const BatchProcessResult process = RunWebpix(arguments, m_work.path());
        EXPECT_TRUE(process.finished) << "webpix did not end in time; stderr:\n" << text(process.err);
        RunResult result;
        result.exitCode = process.exitCode;
        result.err = process.err;
        result.summary = QJsonDocument::fromJson(process.out).object();
        const QString folder = result.summary.value(QStringLiteral("folder")).toString();
        result.summary.remove(QStringLiteral("seconds"));
        result.summary.remove(QStringLiteral("folder"));
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            result.saved.insert(name, readFile(folder + QLatin1Char('/') + name));
        return result;
    }

    // Requests for each path of the server, engine's and program's alike.
    QMap<QString, int> requestCounts(const QStringList& paths) const
    {
        QMap<QString, int> counts;
        for (const QString& path : paths)
            counts.insert(path, m_server.requestCount(path));
        return counts;
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
};

QStringList addressesOf(const QJsonObject& summary)
{
    QStringList addresses;
    for (const QJsonValue& picture : summary.value(QStringLiteral("pictures")).toArray())
        addresses.append(picture.toObject().value(QStringLiteral("address")).toString());
    return addresses;
}

// The same pictures in the same order, the same list kept, the same bytes saved under the same names; and without
// the engine's pictures every picture of the server is asked for once.
TEST_F(BatchPictureLoadingTest, ThePagesGiveTheSameListsWithoutTheEnginesPictures)
{
    const QString minimum = QStringLiteral("--min-kb");
    const PageCase cases[] = {
        {"plain shop page", {}, servePlainShop},
        {"repeated and missing pictures", {minimum, QStringLiteral("0")}, serveRepeatedAndMissing},
        {"largest candidates and backgrounds",
         {minimum, QStringLiteral("0"), QStringLiteral("--srcset"), QStringLiteral("largest"),
          QStringLiteral("--backgrounds"), QStringLiteral("--name"), QStringLiteral("{stem}-{w}x{h}")},
         serveResponsive},
        {"pictures added on scroll", {QStringLiteral("--scroll")}, serveFeedPage},
        {"lazily loading pictures", {QStringLiteral("--scroll")}, serveLazy},
        {"pictures added by scripts while loading", {}, serveScripted},
        {"dialogs", {QStringLiteral("--scroll")}, serveDialogs},
        {"bundled home page", {minimum, QStringLiteral("0")}, bundledHomePage},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = c.serve(m_server);
        const QStringList arguments = QStringList{QStringLiteral("--batch"), address} + c.arguments;

        // The pictures' paths on the server, to count the requests of the run without the engine's pictures alone.
        const RunResult withPictures = run(arguments + QStringList{QStringLiteral("--load-pictures")});
        QStringList paths;
        for (const QString& picture : addressesOf(withPictures.summary)) {
            const QUrl url(picture);
            if (url.scheme() == QLatin1String("http"))
                paths.append(url.path());
        }
        paths.removeDuplicates();
        const QMap<QString, int> before = requestCounts(paths);
        const RunResult without = run(arguments);
        const QMap<QString, int> after = requestCounts(paths);

        ASSERT_EQ(without.exitCode, withPictures.exitCode) << text(without.err);
        EXPECT_EQ(text(QJsonDocument(without.summary).toJson()), text(QJsonDocument(withPictures.summary).toJson()))
            << text(without.err);
        EXPECT_EQ(without.saved, withPictures.saved);
        EXPECT_FALSE(addressesOf(without.summary).isEmpty());
        EXPECT_FALSE(without.saved.isEmpty());
        // The engine asks for none of the pictures, the run for each once.
        for (const QString& path : paths)
            EXPECT_EQ(after.value(path) - before.value(path), 1) << text(path.toUtf8());
    }
}

// The candidates the engine itself would take: a <source> of a type it does not draw is passed over, a candidate
// with width and height descriptors counts by its width, and generated content before and after an element shows
// its backgrounds. With the engine's pictures on, the server sees what the engine fetched.
TEST_F(BatchPictureLoadingTest, LargestCandidatesAndBackgroundsAreThoseTheEngineFetches)
{
    m_server.serve(QStringLiteral("/t.html"),
                   page(QStringLiteral(
                       "<style>#b::before{content:'';display:block;width:20px;height:20px;"
                       "background-image:url(t/before.png)}"
                       "#b::after{content:'x';background:url(\"t/after.png\")}"
                       "#b::first-line{color:red}"
                       "#none::before{background-image:url(t/no-content.png)}</style>"
                       "<picture><source type=\"image/jxl\" srcset=\"t/huge.jxl 3000w\">"
                       "<source type=\"image/heic\" srcset=\"t/huge.heic 3000w\">"
                       "<source type=\"image/webp\" srcset=\"t/wide.webp 1600w 900h\">"
                       "<img src=\"t/small.png\"></picture>"
                       "<div id=\"b\">text</div><div id=\"none\">no generated content</div>")),
                   QStringLiteral("text/html"));
    const char* const paths[] = {"/t/huge.jxl", "/t/huge.heic", "/t/wide.webp",  "/t/small.png",
                                 "/t/before.png", "/t/after.png", "/t/no-content.png"};
    int width = 40;
    for (const char* path : paths)
        m_server.serve(QString::fromLatin1(path), FilledPicture(width += 10, 30, "PNG"), QStringLiteral("image/png"));
    const QStringList arguments = {QStringLiteral("--batch"),    m_server.url(QStringLiteral("/t.html")),
                                   QStringLiteral("--min-kb"),   QStringLiteral("0"),
                                   QStringLiteral("--srcset"),   QStringLiteral("largest"),
                                   QStringLiteral("--backgrounds")};

    const QStringList expected = {m_server.url(QStringLiteral("/t/wide.webp")),
                                  m_server.url(QStringLiteral("/t/before.png")),
                                  m_server.url(QStringLiteral("/t/after.png"))};
    const QStringList taken = {QStringLiteral("/t/wide.webp"), QStringLiteral("/t/before.png"),
                               QStringLiteral("/t/after.png")};
    const QStringList passedOver = {QStringLiteral("/t/huge.jxl"), QStringLiteral("/t/huge.heic"),
                                    QStringLiteral("/t/no-content.png")};

    const RunResult without = run(arguments);
    ASSERT_EQ(without.exitCode, 0) << text(without.err);
    EXPECT_EQ(addressesOf(without.summary), expected);
    const QMap<QString, int> before = requestCounts(taken + passedOver);
    for (const QString& path : taken)
        EXPECT_EQ(before.value(path), 1) << text(path.toUtf8());

    // The engine draws the same: beside the run's own download of each, its fetch of the candidate and of the
    // generated content's backgrounds, and nothing of the types it passes over or for generated content that is
    // not there.
    const RunResult withPictures = run(arguments + QStringList{QStringLiteral("--load-pictures")});
    ASSERT_EQ(withPictures.exitCode, 0) << text(withPictures.err);
    EXPECT_EQ(addressesOf(withPictures.summary), expected);
    const QMap<QString, int> after = requestCounts(taken + passedOver);
    for (const QString& path : taken)
        EXPECT_GE(after.value(path) - before.value(path), 2) << text(path.toUtf8());
    for (const QString& path : passedOver)
        EXPECT_EQ(after.value(path), 0) << text(path.toUtf8());
}

// Scripts that add pictures once the page has loaded, after a pause or after fetching their list, are given the
// moment a browser fetching the pictures would give them.
TEST_F(BatchPictureLoadingTest, PicturesThatScriptsAddAfterTheLoadAreFound)
{
    m_server.serve(QStringLiteral("/late.html"), page(QStringLiteral(R"(
<img src="first.jpg"><div id="gallery"></div>
<script>
function add(address) {
    var picture = document.createElement("img");
    picture.src = address;
    document.getElementById("gallery").appendChild(picture);
}
window.addEventListener("load", function () {
    setTimeout(function () {
        add("timer.jpg");
        fetch("list.json").then(function (answer) { return answer.json(); })
                          .then(function (list) { list.forEach(add); });
    }, 100);
});
</script>)")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/list.json"), QByteArray("[\"fetched1.jpg\", \"fetched2.jpg\"]"),
                   QStringLiteral("application/json"));
    m_server.delay(QStringLiteral("/list.json"), 80);
    const QStringList names{QStringLiteral("first.jpg"), QStringLiteral("timer.jpg"), QStringLiteral("fetched1.jpg"),
                            QStringLiteral("fetched2.jpg")};
    for (int i = 0; i < names.size(); ++i)
        m_server.serve(QLatin1Char('/') + names.at(i), jpeg(60 * 1024, char('a' + i)), QStringLiteral("image/jpeg"));

    const RunResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/late.html"))});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    QStringList expected;
    for (const QString& name : names)
        expected.append(m_server.url(QLatin1Char('/') + name));
    EXPECT_EQ(addressesOf(result.summary), expected);
    ASSERT_EQ(result.saved.size(), 4);
    EXPECT_EQ(result.saved.value(QStringLiteral("2.jpg")), jpeg(60 * 1024, 'b'));
    for (const QString& name : names)
        EXPECT_EQ(m_server.requestCount(QLatin1Char('/') + name), 1) << text(name.toUtf8());
}

// Without --scroll a lazily loading page has given addresses to the pictures in view by the time it is read, as it
// has when a person looks at it; those in view are the first two.
TEST_F(BatchPictureLoadingTest, LazyPicturesInViewAreFoundWithoutScrolling)
{
    const QString address = serveLazy(m_server);

    const RunResult result = run({QStringLiteral("--batch"), address, QStringLiteral("--min-kb"), QStringLiteral("0")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    QStringList expected{m_server.url(QStringLiteral("/l/0.jpg")), m_server.url(QStringLiteral("/l/1.jpg"))};
    for (int i = 2; i < 12; ++i)
        expected.append(QString());
    EXPECT_EQ(addressesOf(result.summary), expected);
    EXPECT_EQ(result.saved.value(QStringLiteral("2.jpg")), jpeg(45 * 1024, 'b'));
}

// A page whose renderer is kept busy by a script past the load bound (here a frame that never ends keeps it loading)
// cannot answer; the pictures it reported while it loaded are taken, and saved. The script starts its work after the
// page has had time to report (it is asked every 300 ms) and well before the bound, even on a loaded machine.
TEST_F(BatchPictureLoadingTest, TheLoadBoundGivesThePicturesOfAPageTooBusyToAnswer)
{
    m_server.serve(QStringLiteral("/busy.html"), page(QStringLiteral(R"(
<img src="a.jpg"><img src="b.jpg"><iframe src="never"></iframe>
<script>
setTimeout(function () {
    var end = Date.now() + 40000;
    while (Date.now() < end) {}
}, 1200);
</script>)")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.jpg"), jpeg(60 * 1024, 'a'), QStringLiteral("image/jpeg"));
    m_server.serve(QStringLiteral("/b.jpg"), jpeg(70 * 1024, 'b'), QStringLiteral("image/jpeg"));
    m_server.stall(QStringLiteral("/never"));

    const RunResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/busy.html")),
                                  QStringLiteral("--load-timeout"), QStringLiteral("5")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_THAT(text(result.err), HasSubstr("the page did not finish loading within 5 seconds"));
    EXPECT_THAT(text(result.err), HasSubstr("taking the 2 pictures it held"));
    EXPECT_EQ(result.summary.value(QStringLiteral("found")).toInt(), 2);
    EXPECT_EQ(result.saved.value(QStringLiteral("1.jpg")), jpeg(60 * 1024, 'a'));
    EXPECT_EQ(result.saved.value(QStringLiteral("2.jpg")), jpeg(70 * 1024, 'b'));
}

} // namespace
