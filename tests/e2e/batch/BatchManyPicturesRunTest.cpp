// Batch mode's reading of responsive and background pictures through the real engine, and runs over many pages.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/ClosedPort.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Runs the built program against a local server and compares its manifest, its saved files and the
// server's record of requests. googletest builds a new fixture for each test, so both temporary
// folders start empty, and a test may compare the whole folder listing of m_out. m_work holds the
// page list and is where the program runs; m_out receives the pictures.
class BatchManyPicturesRunTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs the program with a
    // folder that could not be created.
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
    }

    // Adds the output folder itself, so callers leave --out out of their arguments. A timeout is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value; the
    // caller still gets the result and checks the exit code.
    BatchProcessResult run(QStringList arguments)
    {
        arguments << QStringLiteral("--out") << m_out.path();
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    // A run over the pages of `list`, one address a line, with --min-kb 0 --json and `options`.
    BatchProcessResult runFrom(const QByteArray& list, const QStringList& options = {})
    {
        // The list lies in m_work and is passed by its bare name, which is found because the
        // program is run from that folder.
        QFile file(m_work.filePath(QStringLiteral("pages.txt")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(list);
        // Closing writes out the buffered bytes before the program starts; otherwise it could read
        // an empty or a cut list.
        file.close();
        return run(QStringList{QStringLiteral("--batch"), QStringLiteral("--from"), QStringLiteral("pages.txt"),
                               QStringLiteral("--min-kb"), QStringLiteral("0"), QStringLiteral("--json")} +
                   options);
    }

    // A plain picture twice, a responsive picture with three width candidates, a <picture> with densities, a
    // visible and a hidden background.
    QString serveResponsivePage()
    {
        // p/a.png stands first and last, so the duplicate is not next to its original. The visible
        // background comes before that second a.png, which lets a test tell page order from the
        // order of the manifest.
        m_server.serve(QStringLiteral("/r.html"),
                       page(QStringLiteral(
                           "<img src=\"p/a.png\">"
                           "<img src=\"p/r-small.jpg\" sizes=\"100px\" "
                           "srcset=\"p/r-small.jpg 100w, p/r-medium.jpg 400w, p/r-large.jpg 800w\">"
                           "<picture><source srcset=\"p/d-2x.png 2x, p/d-1x.png 1x\"><img src=\"p/d-1x.png\"></picture>"
                           "<div style=\"width:50px;height:50px;background-image:url('p/bg.gif')\"></div>"
                           "<div style=\"display:none;background-image:url(p/hidden.gif)\"></div>"
                           "<img src=\"p/a.png\">")),
                       QStringLiteral("text/html"));
        // The candidates of one picture differ in size, so a width in the manifest shows which was
        // read: 100, 400 or 800 for the srcset, 60 or 120 for the densities. Both backgrounds have
        // the same bytes and can be told apart by address alone.
        const struct
        {
            const char* path;
            QByteArray bytes;
        } pictures[] = {
            {"/p/a.png", m_plain},
            {"/p/r-small.jpg", FilledPicture(100, 50, "JPG", Qt::red)},
            {"/p/r-medium.jpg", FilledPicture(400, 200, "JPG", Qt::green)},
            {"/p/r-large.jpg", m_large},
            {"/p/d-1x.png", FilledPicture(60, 40, "PNG", Qt::gray)},
            {"/p/d-2x.png", m_dense},
            {"/p/bg.gif", m_background},
            {"/p/hidden.gif", m_background},
        };
        for (const auto& picture : pictures)
            m_server.serve(QString::fromLatin1(picture.path), picture.bytes);
        return m_server.url(QStringLiteral("/r.html"));
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
    // The tests compare saved files with these members byte for byte, so a picture that was
    // decoded and encoded again on its way to disk would fail even if it looked the same.
    const QByteArray m_plain = FilledPicture(400, 300, "PNG", Qt::darkCyan);
    const QByteArray m_large = FilledPicture(800, 400, "JPG", Qt::blue);
    const QByteArray m_dense = FilledPicture(120, 80, "PNG", Qt::darkGray);
    // A GIF's header: the engine draws nothing, the program reads its size.
    const QByteArray m_background = QByteArray("GIF89a\x10\x00\x08\x00\x00\x00\x00,\x00\x00\x00\x00\x10\x00\x08\x00"
                                               "\x00\x02\x02\x44\x01\x00;",
                                               29);
};

// Neither --srcset, --backgrounds nor --unique is given, so four entries are expected: the
// candidates the engine itself picked, no background, and a.png listed twice.
TEST_F(BatchManyPicturesRunTest, WithoutOptionsTheImagesAreReadAsAlways)
{
    const BatchProcessResult result = run({QStringLiteral("--batch"), serveResponsivePage(), QStringLiteral("--min-kb"),
                                           QStringLiteral("0"), QStringLiteral("--json")});
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QJsonArray pictures =
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("pictures")).toArray();
    // With sizes="100px" the 100w candidate is enough at a density of 1, and the <picture> settles
    // on its 1x source for the same reason. Both expectations depend on the engine running at that
    // density.
    EXPECT_EQ(manifestColumn(pictures, "address"),
              (QStringList{m_server.url(QStringLiteral("/p/a.png")), m_server.url(QStringLiteral("/p/r-small.jpg")),
                           m_server.url(QStringLiteral("/p/d-1x.png")), m_server.url(QStringLiteral("/p/a.png"))}));
    EXPECT_EQ(manifestColumn(pictures, "width"), (QStringList{"400", "100", "60", "400"}));
}

// Uses all the picture options in one run, because they affect each other: the larger candidates
// change the sizes that go into the names, and the duplicate must take no name.
TEST_F(BatchManyPicturesRunTest, LargestCandidatesBackgroundsAndDuplicatesThroughTheEngine)
{
    const BatchProcessResult result =
        run({QStringLiteral("--batch"), serveResponsivePage(), QStringLiteral("--min-kb"), QStringLiteral("0"),
             QStringLiteral("--srcset"), QStringLiteral("largest"), QStringLiteral("--backgrounds"),
             QStringLiteral("--unique"), QStringLiteral("--name"), QStringLiteral("{stem}-{w}x{h}"),
             QStringLiteral("--json")});
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
    const QJsonArray pictures = summary.value(QStringLiteral("pictures")).toArray();
    // The largest candidate is last in the srcset but first among the densities, so choosing by
    // position would get one of them wrong. The background comes after the second a.png although
    // it stands before it in the page: backgrounds follow the images.
    EXPECT_EQ(manifestColumn(pictures, "address"),
              (QStringList{m_server.url(QStringLiteral("/p/a.png")), m_server.url(QStringLiteral("/p/r-large.jpg")),
                           m_server.url(QStringLiteral("/p/d-2x.png")), m_server.url(QStringLiteral("/p/a.png")),
                           m_server.url(QStringLiteral("/p/bg.gif"))}));
    EXPECT_EQ(manifestColumn(pictures, "type"), (QStringList{"png", "jpg", "png", "png", "gif"}));
    EXPECT_EQ(manifestColumn(pictures, "width"), (QStringList{"400", "800", "120", "400", "16"}));
    EXPECT_EQ(manifestColumn(pictures, "height"), (QStringList{"300", "400", "80", "300", "8"}));
    // The name pattern is filled from the chosen candidate: r-large at 800 by 400 gives
    // r-large-800x400.jpg. The fourth entry stays in the manifest with an empty file name, since
    // its bytes are already saved.
    EXPECT_EQ(manifestColumn(pictures, "file"),
              (QStringList{"a-400x300.png", "r-large-800x400.jpg", "d-2x-120x80.png", "", "bg-16x8.gif"}));
    // Positions count from one, so the "1" in the fourth entry points to the a.png at index 0.
    EXPECT_EQ(manifestColumn(pictures, "duplicateOf"), (QStringList{"", "", "", "1", ""}));
    // Five entries less one duplicate leaves four files.
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 4);

    const QString folder = summary.value(QStringLiteral("folder")).toString();
    EXPECT_EQ(readFile(folder + QStringLiteral("/a-400x300.png")), m_plain);
    EXPECT_EQ(readFile(folder + QStringLiteral("/r-large-800x400.jpg")), m_large);
    EXPECT_EQ(readFile(folder + QStringLiteral("/d-2x-120x80.png")), m_dense);
    // m_background is built with an explicit length of 29. Without it the array would end at its
    // first zero byte, after 7 bytes, and this comparison would cover almost nothing.
    EXPECT_EQ(readFile(folder + QStringLiteral("/bg-16x8.gif")), m_background);
    // The count covers requests from the engine and from the program alike, so a background under
    // display:none is neither painted nor fetched.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/p/hidden.gif")), 0);
}

// The page that cannot be reached stands between two that can, so the third summary shows that the
// run goes on after a failure.
TEST_F(BatchManyPicturesRunTest, FromAFileEveryPageGoesIntoItsOwnFolder)
{
    m_server.serve(QStringLiteral("/one.html"), page(QStringLiteral("<img src=\"a.png\">")),
                   QStringLiteral("text/html"));
    // The sources are relative to the page, so b.jpg is asked for as /two/b.jpg, and the pictures
    // are served under that path.
    m_server.serve(QStringLiteral("/two/index.html"), page(QStringLiteral("<img src=\"b.jpg\"><img src=\"gone.jpg\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.png"), m_plain);
    m_server.serve(QStringLiteral("/two/b.jpg"), m_large);
    m_server.serveStatus(QStringLiteral("/two/gone.jpg"), 404);
    const ClosedPort closed;
    // Without a real port the unreachable address would test nothing, so the test stops here.
    ASSERT_NE(closed.port(), 0);
    const QString one = m_server.url(QStringLiteral("/one.html"));
    const QString two = m_server.url(QStringLiteral("/two/index.html"));
    const QString unreachable = closed.url(QStringLiteral("/shop.html"));
    // The list has five lines, of which the comment and the blank one are skipped, leaving three
    // pages.
    const BatchProcessResult result =
        runFrom(("# three pages\n" + one + "\n\n" + unreachable + "\n" + two + "\n").toUtf8());

    // The worst of the pages: the unreachable one.
    EXPECT_EQ(result.exitCode, 2) << text(result.err);
    // With --json there is one object a line. Trimming removes the last line break, which would
    // otherwise split off an empty fourth element.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    // This must be fatal, since the at() calls below need three elements.
    ASSERT_EQ(lines.size(), 3) << text(result.out);
    QList<QJsonObject> pages;
    for (const QByteArray& line : lines)
        pages.append(QJsonDocument::fromJson(line).object());
    EXPECT_EQ(pages.at(0).value(QStringLiteral("url")).toString(), one);
    EXPECT_EQ(pages.at(0).value(QStringLiteral("exitCode")).toInt(), 0);
    EXPECT_EQ(pages.at(1).value(QStringLiteral("url")).toString(), unreachable);
    EXPECT_EQ(pages.at(1).value(QStringLiteral("exitCode")).toInt(), 2);
    EXPECT_THAT(text(pages.at(1).value(QStringLiteral("error")).toString().toUtf8()), HasSubstr("无法打开网页"));
    EXPECT_EQ(pages.at(2).value(QStringLiteral("url")).toString(), two);
    // One of the two pictures answers 404, which gives this page a 1. Together the pages end with
    // 0, 2 and 1, and the run returns the highest, 2. The failed picture is still counted in the
    // pictures array.
    EXPECT_EQ(pages.at(2).value(QStringLiteral("exitCode")).toInt(), 1);
    EXPECT_EQ(pages.at(2).value(QStringLiteral("failed")).toInt(), 1);
    EXPECT_EQ(pages.at(2).value(QStringLiteral("pictures")).toArray().size(), 2);

    // A page's folder is named after host, port and path, joined by underscores, with the slashes
    // of the path replaced too: /two/index.html ends in _two_index.html.
    const QString port = QString::number(m_server.port());
    const QString firstFolder = m_out.filePath(QStringLiteral("127.0.0.1_") + port + QStringLiteral("_one.html"));
    const QString secondFolder =
        m_out.filePath(QStringLiteral("127.0.0.1_") + port + QStringLiteral("_two_index.html"));
    // entryList sorts by name, so the order is fixed. Two entries for three pages also show that
    // the unreachable page leaves no folder behind.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(firstFolder).fileName(), QFileInfo(secondFolder).fileName()}));
    // The folder in the summary lies one level below the page's folder; section() with an end of
    // -2 drops that last part before comparing.
    EXPECT_EQ(pages.at(0).value(QStringLiteral("folder")).toString().section(QLatin1Char('/'), 0, -2), firstFolder);
    EXPECT_EQ(readFile(pages.at(0).value(QStringLiteral("folder")).toString() + QStringLiteral("/1.png")), m_plain);
    // The numbering starts again at 1 for each page, and the extension follows the picture.
    EXPECT_EQ(readFile(pages.at(2).value(QStringLiteral("folder")).toString() + QStringLiteral("/1.jpg")), m_large);
}

// A page of thousands of pictures frees the engine's memory once read; its pane loads the page after next as before.
TEST_F(BatchManyPicturesRunTest, FromAPageOfThousandsOfPicturesAndThePagesAfterIt)
{
    // One pixel wide, so that --min-width 2 below leaves it out while the picture named after the
    // page stays.
    const QByteArray dot = FilledPicture(1, 1, "PNG", Qt::black);
    m_server.serve(QStringLiteral("/dot.png"), dot);
    const QStringList names{QStringLiteral("big"), QStringLiteral("small"), QStringLiteral("bigger")};
    QByteArray list;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // The first and third pages hold 2501 images each and the middle one a single image, so a
        // small page and then another big one follow the first big page.
        const QString dots = i == 1 ? QString() : QStringLiteral("<img src=\"dot.png\">").repeated(2500);
        m_server.serve(QLatin1Char('/') + name + QStringLiteral(".html"),
                       page(dots + QStringLiteral("<img src=\"%1.png\">").arg(name)), QStringLiteral("text/html"));
        // Widths of 100, 110 and 120 and three successive colours give each page its own bytes, so
        // a picture saved under the wrong page is noticed.
        m_server.serve(QLatin1Char('/') + name + QStringLiteral(".png"),
                       FilledPicture(100 + 10 * i, 50, "PNG", Qt::GlobalColor(Qt::red + i)));
        list += m_server.url(QLatin1Char('/') + name + QStringLiteral(".html")).toUtf8() + '\n';
    }
    const BatchProcessResult result = runFrom(list, {QStringLiteral("--min-width"), QStringLiteral("2")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << text(result.out);
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject summary = QJsonDocument::fromJson(lines.at(i)).object();
        // Of the 2501 images of a big page, the 2500 dots fall to the width limit and one is kept,
        // which then takes the number 1.
        EXPECT_EQ(summary.value(QStringLiteral("kept")).toInt(), 1) << text(lines.at(i));
        // The expected picture is made again from the same arguments, so this relies on
        // FilledPicture giving the same bytes each time.
        EXPECT_EQ(readFile(summary.value(QStringLiteral("folder")).toString() + QStringLiteral("/1.png")),
                  FilledPicture(100 + 10 * i, 50, "PNG", Qt::GlobalColor(Qt::red + i)));
    }
    // 5000 uses of the dot lead to two answers: repeated addresses within a page share one fetch,
    // and the small page has no dot.
    EXPECT_EQ(m_server.answerOrder().count(QStringLiteral("/dot.png")), 2) << "once for each big page";
}

// The next page loads while the pictures of the page before it download, and no third page starts meanwhile.
TEST_F(BatchManyPicturesRunTest, FromLoadsTheNextPageWhileThePicturesOfThisOneDownload)
{
    const QStringList names{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    QByteArray list;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        m_server.serve(QLatin1Char('/') + name + QStringLiteral(".html"),
                       page(QStringLiteral("<img src=\"%1/a.png\">").arg(name)), QStringLiteral("text/html"));
        // Each page has a picture path of its own, so the server's record shows which page an
        // answer belongs to.
        m_server.serve(QLatin1Char('/') + name + QStringLiteral("/a.png"),
                       FilledPicture(100 + 10 * i, 50, "PNG", Qt::GlobalColor(Qt::red + i)));
        // Long enough for the next page to load meanwhile.
        m_server.delay(QLatin1Char('/') + name + QStringLiteral("/a.png"), 1500);
        list += m_server.url(QLatin1Char('/') + name + QStringLiteral(".html")).toUtf8() + '\n';
    }
    const BatchProcessResult result = runFrom(list);

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << text(result.out);
    // Although pages overlap, the summaries come out in the order of the list, so line i belongs
    // to names.at(i).
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject summary = QJsonDocument::fromJson(lines.at(i)).object();
        EXPECT_EQ(summary.value(QStringLiteral("url")).toString(),
                  m_server.url(QLatin1Char('/') + names.at(i) + QStringLiteral(".html")));
        EXPECT_EQ(readFile(summary.value(QStringLiteral("folder")).toString() + QStringLiteral("/1.png")),
                  FilledPicture(100 + 10 * i, 50, "PNG", Qt::GlobalColor(Qt::red + i)));
    }
    // The expected order is one.html, two.html, one/a.png, three.html, two/a.png. indexOf() gives
    // -1 for a path that was never answered, so the comparisons mean something only because the
    // checks above show that the pages and pictures arrived.
    const QStringList answers = m_server.answerOrder();
    EXPECT_LT(answers.indexOf(QStringLiteral("/two.html")), answers.indexOf(QStringLiteral("/one/a.png")))
        << text(answers.join(QLatin1Char(' ')).toUtf8());
    // This is the limit on working ahead: the third page waits until the first page's picture is
    // done.
    EXPECT_LT(answers.indexOf(QStringLiteral("/one/a.png")), answers.indexOf(QStringLiteral("/three.html")))
        << text(answers.join(QLatin1Char(' ')).toUtf8());
    // The same overlap holds for the next pair, so it is not special to the start of a run.
    EXPECT_LT(answers.indexOf(QStringLiteral("/three.html")), answers.indexOf(QStringLiteral("/two/a.png")))
        << text(answers.join(QLatin1Char(' ')).toUtf8());
}

TEST_F(BatchManyPicturesRunTest, FromStandardInputWithThePageTwice)
{
    m_server.serve(QStringLiteral("/one.html"), page(QStringLiteral("<img src=\"a.png\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.png"), m_plain);
    const QString one = m_server.url(QStringLiteral("/one.html"));
    const QString list = m_work.filePath(QStringLiteral("pages.txt"));
    {
        // The inner block ends the file's life, which closes it and writes it out before the
        // process opens it as its input.
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((one + "\n" + one + "\n").toUtf8());
    }

    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments({QStringLiteral("--batch"), QStringLiteral("--from"), QStringLiteral("-"),
                          QStringLiteral("--min-kb"), QStringLiteral("0"), QStringLiteral("--out"), m_out.path()});
    process.setWorkingDirectory(m_work.path());
    // A file as input ends by itself, so no write channel has to be closed here.
    process.setStandardInputFile(list);
    process.start();
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << text(process.readAllStandardError());

    // Text summaries, each after the page it is about.
    EXPECT_EQ(out.count(QByteArray("page:             " + one.toUtf8() + "\n")), 2) << text(out);
    // Both runs of the page save their picture: a repeated address is not skipped.
    EXPECT_EQ(out.count("saved:            1\n"), 2) << text(out);
    const QString base = QStringLiteral("127.0.0.1_") + QString::number(m_server.port()) + QStringLiteral("_one.html");
    // The second run gets a folder with -2 added instead of writing into the first one.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{base, base + QStringLiteral("-2")}));
}

// A script that finds its pages one at a time writes each address when it has it: the page runs as its line comes,
// long before the input ends, and the run ends with the input.
TEST_F(BatchManyPicturesRunTest, FromStandardInputRunsEachPageAsItsLineComes)
{
    m_server.serve(QStringLiteral("/one.html"), page(QStringLiteral("<img src=\"a.png\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/two.html"), page(QStringLiteral("<img src=\"b.jpg\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.png"), m_plain);
    m_server.serve(QStringLiteral("/b.jpg"), m_large);
    const QString one = m_server.url(QStringLiteral("/one.html"));
    const QString two = m_server.url(QStringLiteral("/two.html"));

    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments({QStringLiteral("--batch"), QStringLiteral("--from"), QStringLiteral("-"),
                          QStringLiteral("--min-kb"), QStringLiteral("0"), QStringLiteral("--json"),
                          QStringLiteral("--out"), m_out.path()});
    process.setWorkingDirectory(m_work.path());
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    // The first address, then a line cut in two, written as a script writes as it goes.
    process.write(("# pages as they are found\n" + one + "\n").toUtf8());
    QByteArray out;
    // Moves whatever has arrived into `out` and counts complete lines. A summary is one line, so
    // one that has arrived in part is not counted yet.
    const auto summaries = [&process, &out] {
        out += process.readAllStandardOutput();
        return out.count('\n');
    };
    // The wait also passes the written address on to the process, as no event loop runs here. A
    // process that has ended leaves the loop as well, and the assertion below then shows its
    // errors.
    while (summaries() < 1 && process.state() == QProcess::Running)
        process.waitForReadyRead(1000);
    // The write channel is still open, so this summary cannot have been set off by the end of the
    // input.
    ASSERT_EQ(summaries(), 1) << "the first page was not done while the input stayed open:\n"
                              << text(process.readAllStandardError());
    EXPECT_EQ(QJsonDocument::fromJson(out.trimmed()).object().value(QStringLiteral("url")).toString(), one);
    process.write(two.left(10).toUtf8());
    process.write(two.mid(10).toUtf8()); // no line break: the end of the input ends the line
    // Ends the input once the pending bytes are written. Without it the program would go on
    // waiting for lines and the next wait would run out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    // Called for its effect: it collects the second summary, which arrived during the wait and is
    // not yet in `out`.
    summaries();
    EXPECT_EQ(process.exitCode(), 0) << text(process.readAllStandardError());

    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << text(out);
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1)).object();
    EXPECT_EQ(second.value(QStringLiteral("url")).toString(), two);
    EXPECT_EQ(readFile(second.value(QStringLiteral("folder")).toString() + QStringLiteral("/1.jpg")), m_large);
}

// An input that ends without a single address is an error, as an empty --from file is.
TEST_F(BatchManyPicturesRunTest, FromStandardInputThatEndsWithoutAnAddressFails)
{
    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments({QStringLiteral("--batch"), QStringLiteral("--from"), QStringLiteral("-"),
                          QStringLiteral("--out"), m_out.path()});
    process.setWorkingDirectory(m_work.path());
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    // A comment and a blank line do not count as addresses, so this input is as good as empty.
    process.write("# nothing today\n\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 2);
    // The message names the input as it was given to --from, here "-".
    EXPECT_THAT(text(process.readAllStandardError()), HasSubstr("- lists no page address"));
}

} // namespace
