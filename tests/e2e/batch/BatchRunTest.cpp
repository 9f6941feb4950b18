/*
 * Runs the built program in batch mode as a separate process against a local HTTP server, and
 * checks its exit code, both output streams and the files it leaves. The fixture gives each test
 * its own server, working folder and output folder; a test first registers pages and pictures,
 * then starts the program, then reads the dated picture folder. The server's request log
 * accumulates over a test, so counts after a second run include the first. Exit code 0 stands for
 * a full run, 1 for pictures that failed or were skipped, 2 for a run refused or without a page,
 * and 128 plus the signal number for a stopped one.
 */
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "e2e/batch/FeedPage.h"
#include "support/ClosedPort.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A real picture's opening bytes, padded to the size wanted: the content, not the address, decides the type.
QByteArray jpeg(int size, char fill = 'j')
{
    // The length is given because the literal holds zero bytes: without it the array would end
    // before the fifth byte. These 11 bytes are not cut, so a size below 11 would give a longer
    // result than asked for.
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    return bytes + QByteArray(size - bytes.size(), fill);
}

// The PNG counterpart of jpeg(), with a fixed fill: two calls with the same size give equal bytes,
// so a test can build the expected content anew instead of keeping it.
QByteArray png(int size)
{
    // 8 bytes of signature, 4 of chunk length and 4 of chunk name make the 16; the zeros among
    // them again need the explicit length.
    QByteArray bytes("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
    return bytes + QByteArray(size - bytes.size(), 'p');
}

// Its helpers look below m_out only. A test that passes an --out of its own must read that folder
// itself, as pictureFolder() and savedFiles() will not see it.
class BatchRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_out.isValid());
    }

    // Runs in its own working folder, saving below its own folder unless the arguments say otherwise.
    BatchProcessResult run(QStringList arguments)
    {
        // Only an argument spelled exactly --out counts as the caller's own folder. Without one
        // the program would choose where to save, and the helpers would find nothing.
        if (!arguments.contains(QStringLiteral("--out")))
            arguments << QStringLiteral("--out") << m_out.path();
        BatchProcessResult result = RunWebpix(arguments, m_work.path());
        // EXPECT and not ASSERT, since ASSERT returns without a value and so does not compile in a
        // function that returns one. After a timeout the test goes on with the result of a killed
        // run, whose exit code its own checks then judge.
        EXPECT_TRUE(result.finished) << "webpix did not end in time; stderr:\n" << text(result.err);
        return result;
    }

    // The one dated picture folder below the output folder.
    QString pictureFolder() const
    {
        const QStringList folders = QDir(m_out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
        // No folder and more than one both give an empty string, so a run that made a second dated
        // folder shows up as missing files rather than as a random choice between the two.
        return folders.size() == 1 ? m_out.filePath(folders.first()) : QString();
    }

    QStringList savedFiles() const
    {
        // The empty name has to be caught here: QDir takes an empty path for the current directory
        // and would list the files of the test's own process.
        const QString folder = pictureFolder();
        // Hidden files are listed so that a leftover temporary file fails the comparison. The
        // order is that of names, not numbers: 007-a.jpg comes before 5.jpg, and 10.jpg would come
        // before 2.jpg.
        return folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Four pictures: two above the default 50 KB, one at 20 KB, one of 50 KB exactly.
    void servePlainPage()
    {
        // The third address has no extension, so the .png of its saved file can come only from
        // what the server answers. The addresses are relative and resolve to /pics/ on the same
        // server.
        m_server.serve(QStringLiteral("/shop.html"),
                       page(QStringLiteral("<img src=\"pics/a.jpg\"><img src=\"pics/small.jpg\">"
                                           "<img src=\"pics/photo\"><img src=\"pics/edge.jpg\">")),
                       QStringLiteral("text/html"));
        m_server.serve(QStringLiteral("/pics/a.jpg"), m_big, QStringLiteral("image/jpeg"));
        m_server.serve(QStringLiteral("/pics/small.jpg"), jpeg(20 * 1024), QStringLiteral("image/jpeg"));
        m_server.serve(QStringLiteral("/pics/photo"), m_wide, QStringLiteral("image/png"));
        // Exactly 51200 bytes, the default minimum itself. The tests expect it to be left out, so
        // the minimum is a bound to exceed, not to reach.
        m_server.serve(QStringLiteral("/pics/edge.jpg"), jpeg(50 * 1024), QStringLiteral("image/jpeg"));
    }

    // The program's own requests for a path; the browser engine asks for pictures too, with an Accept of its own.
    int programRequests(const QString& path) const
    {
        // Tells the two clients apart by the Accept header: a request that names an image/ type is
        // the engine's, and the rest are the program's. A request without the header gives an
        // empty value and counts as the program's.
        int count = 0;
        for (const auto& headers : m_server.requestHeaders(path))
            count += headers.value(QStringLiteral("Accept")).contains(QLatin1String("image/")) ? 0 : 1;
        return count;
    }
    // A snapshot for the paths /mixed/p0.jpg up to the number given. As the server's log is not
    // reset between runs, a test takes one before and one after and compares the difference.
    QMap<QString, int> programRequestCounts(int pictures) const
    {
        QMap<QString, int> counts;
        for (int i = 0; i < pictures; ++i) {
            const QString path = QStringLiteral("/mixed/p%1.jpg").arg(i);
            counts.insert(path, programRequests(path));
        }
        return counts;
    }

    TestHttpServer m_server;
    QTemporaryDir m_work;
    QTemporaryDir m_out;
    // 60 KB and 80 KB: both pass the default minimum of 50, while a minimum of 70 separates them.
    // Being constant, they also serve as the expected content of the saved files.
    const QByteArray m_big = jpeg(60 * 1024);
    const QByteArray m_wide = png(80 * 1024);
};

// The basic run, with no options beyond the address: small.jpg at 20 KB and edge.jpg at exactly 50
// KB are measured but not saved.
TEST_F(BatchRunTest, PlainPageSavesThePicturesAboveTheMinimumWithTheirBytes)
{
    servePlainPage();
    const QString address = m_server.url(QStringLiteral("/shop.html"));

    const BatchProcessResult result = run({QStringLiteral("--batch"), address});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // Numbers go to the pictures kept, not to those found: photo is third on the page but becomes
    // 2, because small.jpg before it was left out.
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.png")), m_wide);
    // Each text runs from the label to the line break, so the whole number is compared: a count of
    // 42 would match neither \"4\" nor \"2\" here.
    for (const char* line : {"pictures found:   4\n", "kept:             2\n", "saved:            2\n",
                             "failed:           0\n", "skipped:          0\n"})
        EXPECT_THAT(text(result.out), HasSubstr(line));
    EXPECT_THAT(text(result.out), HasSubstr(text(pictureFolder().toUtf8())));
    // A log is no terminal: one line per probe.
    EXPECT_THAT(text(result.err), HasSubstr("[4/4] probed"));
    EXPECT_THAT(text(result.err), HasSubstr("[2/2] saved"));
    // The gallery file is gone again, and nothing else was left in the working folder.
    EXPECT_TRUE(QDir(m_work.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Picture downloads name the page, as the browser's own requests do; the program asks once for each picture.
    const auto requests = m_server.requestHeaders(QStringLiteral("/pics/a.jpg"));
    // Measuring and saving share one download. A second request would mean that the picture was
    // fetched again to be saved.
    EXPECT_EQ(programRequests(QStringLiteral("/pics/a.jpg")), 1);
    // All requests for the picture are looked at here, the engine's as well as the program's, and
    // each must carry the page's address.
    for (const auto& headers : requests)
        EXPECT_EQ(headers.value(QStringLiteral("Referer")), address);
}

// Runs the same page with one connection and with six, then compares summaries, file names and
// contents. Parallel downloads may finish in another order, but that must not change the numbering
// or the counts.
TEST_F(BatchRunTest, OneConnectionOrSixGiveTheSameFilesAndEachPictureIsFetchedOnce)
{
    // Pictures that take their time, some longer than those after them, so that they come back out of order.
    QString body;
    // The expected content by picture index, needed at the end to tell which picture a saved
    // number holds.
    QList<QByteArray> bytes;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/mixed/p%1.jpg").arg(i);
        // Pictures 0, 3, 6 and 9 have 30 KB and fall below the minimum; the other six have 56 to
        // 63 KB. The fill goes from 'a' to 'j', so no two pictures share their bytes and a swap
        // cannot pass unseen.
        bytes.append(i % 3 == 0 ? jpeg(30 * 1024, char('a' + i)) : jpeg((55 + i) * 1024, char('a' + i)));
        m_server.serve(path, bytes.last(), QStringLiteral("image/jpeg"));
        // The delays run 0, 37, 14, 51, 28, 5, 42, 19, 56, 33: p1 waits longer than p2, and p3
        // longer than p4 and p5, so with six connections later pictures can overtake earlier ones.
        m_server.delay(path, (i * 37) % 60);
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
    }
    // The repeated p1 is a picture of its own in the result but must not cost a second request.
    // Nothing is served for gone.jpg, which is why both runs are expected to end with 1.
    body += QStringLiteral("<img src=\"p1.jpg\"><img src=\"gone.jpg\">"); // again, and one that fails
    m_server.serve(QStringLiteral("/mixed/page.html"), page(body), QStringLiteral("text/html"));
    const QString address = m_server.url(QStringLiteral("/mixed/page.html"));

    QList<QPair<QStringList, QList<QByteArray>>> savedByRun;
    QList<QJsonObject> summaries;
    for (const char* connections : {"1", "6"}) {
        SCOPED_TRACE(connections);
        QTemporaryDir out;
        // Taken inside the loop, so that the second run is not charged with the ten requests of
        // the first.
        const QMap<QString, int> before = programRequestCounts(10);
        const BatchProcessResult result =
            run({QStringLiteral("--batch"), address, QStringLiteral("--json"), QStringLiteral("--connections"),
                 QString::fromLatin1(connections), QStringLiteral("--out"), out.path()});
        ASSERT_EQ(result.exitCode, 1) << text(result.err);
        QJsonObject summary = QJsonDocument::fromJson(result.out).object();
        // Time taken and folder path differ between any two runs; everything else in the summary
        // has to be equal, so these two go before it is stored.
        summary.remove(QStringLiteral("seconds"));
        summary.remove(QStringLiteral("folder"));
        summaries.append(summary);
        // pictureFolder() cannot be used, as this run saves below its own folder. value(0) gives
        // an empty name when no dated folder exists, where first() would need a list that is not
        // empty.
        const QString folder = out.path() + QStringLiteral("/") +
                               QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs).value(0);
        // With seven files the names begin with the single digits 1 to 7, so name order is number
        // order and the index into contents is the number less one.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QList<QByteArray> contents;
        for (const QString& name : names)
            contents.append(readFile(folder + QLatin1Char('/') + name));
        savedByRun.append({names, contents});
        // Extraction and saving together: one request for every distinct picture, the repeated one included.
        const QMap<QString, int> after = programRequestCounts(10);
        for (int i = 0; i < 10; ++i) {
            const QString path = QStringLiteral("/mixed/p%1.jpg").arg(i);
            EXPECT_EQ(after.value(path) - before.value(path), 1) << path.toStdString();
        }
    }
    EXPECT_EQ(summaries.at(0), summaries.at(1));
    // Six pictures above the minimum and the repeated p1 make 7.
    EXPECT_EQ(summaries.at(0).value(QStringLiteral("kept")).toInt(), 7);
    EXPECT_EQ(savedByRun.at(0), savedByRun.at(1));
    // Has to stop the test on failure: the checks below read contents up to index 6, which is out
    // of range in a shorter list.
    ASSERT_EQ(savedByRun.at(0).first.size(), 7);
    // Numbered in document order: p1, p2, p4, p5, p7, p8 and p1 again.
    EXPECT_EQ(savedByRun.at(0).second.at(0), bytes.at(1));
    // The third file is p4 and not p3, which had only 30 KB and took no number.
    EXPECT_EQ(savedByRun.at(0).second.at(2), bytes.at(4));
    EXPECT_EQ(savedByRun.at(0).second.at(6), bytes.at(1));
}

// With 70 in place of the default 50, the 60 KB a.jpg drops out too and only the 80 KB picture is
// left.
TEST_F(BatchRunTest, MinimumFromTheCommandLine)
{
    servePlainPage();

    const BatchProcessResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html")),
                                           QStringLiteral("--min-kb"), QStringLiteral("70")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // The picture that was 2.png under the default minimum is now number 1, as nothing before it
    // is kept.
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.png")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.png")), m_wide);
}

// The patterns choose by address before anything is downloaded: the pictures left out are never asked for.
TEST_F(BatchRunTest, AddressPatternsLeaveOutPicturesBeforeTheyAreDownloaded)
{
    servePlainPage();
    const QString address = m_server.url(QStringLiteral("/shop.html"));

    // --min-kb 0 switches the size rule off, so only the patterns can leave a picture out. \\.jpg$
    // drops photo, which has no extension; /small then drops small.jpg from the three that
    // matched; a.jpg and edge.jpg remain.
    const BatchProcessResult result = run({QStringLiteral("--batch"), address, QStringLiteral("--min-kb"),
                                           QStringLiteral("0"), QStringLiteral("--match"), QStringLiteral("\\.jpg$"),
                                           QStringLiteral("--exclude"), QStringLiteral("/small")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.jpg")), jpeg(50 * 1024));
    // The count of pictures found is taken after the patterns: 2, not the 4 on the page. What they
    // removed is reported on stderr alone.
    EXPECT_THAT(text(result.out), HasSubstr("pictures found:   2\n"));
    EXPECT_THAT(text(result.err), HasSubstr("2 of 4 pictures left out by their address"));
    // A picture left out by size has to be fetched to be measured; one left out by address is not
    // asked for at all, and the zero counts here show the difference.
    EXPECT_EQ(programRequests(QStringLiteral("/pics/small.jpg")), 0);
    EXPECT_EQ(programRequests(QStringLiteral("/pics/photo")), 0);
    EXPECT_EQ(programRequests(QStringLiteral("/pics/a.jpg")), 1);
}

// An address that answers with a picture is a page of that one picture; one that answers with other content that is
// no HTML is refused as before.
TEST_F(BatchRunTest, AnAddressThatIsAPictureSavesThatPicture)
{
    // The path has no extension, so neither the address nor a page around it says that this is a
    // picture.
    m_server.serve(QStringLiteral("/photo"), m_wide, QStringLiteral("image/png"));
    m_server.serve(QStringLiteral("/notes.txt"), QByteArray("plain words\n"), QStringLiteral("text/plain"));

    // No --min-kb is given, so the single picture still has to pass the default minimum, which its
    // 80 KB does.
    const BatchProcessResult picture =
        run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/photo")), QStringLiteral("--json")});
    ASSERT_EQ(picture.exitCode, 0) << text(picture.err);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.png")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.png")), m_wide);
    const QJsonObject summary = QJsonDocument::fromJson(picture.out).object();
    EXPECT_EQ(summary.value(QStringLiteral("found")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 1);

    // Into the same folder, which would be refused before the page loads without --overwrite.
    const BatchProcessResult notes =
        run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/notes.txt")), QStringLiteral("--overwrite")});
    // The picture run above left 1.png in this folder, so without --overwrite the exit code would
    // also be 2, but for the wrong reason. The message checked next tells which refusal it was.
    EXPECT_EQ(notes.exitCode, 2);
    EXPECT_THAT(text(notes.err), HasSubstr("Interface not supported"));
}

// A re-run after the page gained two pictures saves just those two, after the earlier ones, and asks the server
// for none of the pictures it saved before.
TEST_F(BatchRunTest, ARerunWithTheArchiveSavesOnlyTheNewPictures)
{
    servePlainPage();
    const QString address = m_server.url(QStringLiteral("/shop.html"));
    // The archive lies in the working folder, outside the picture folder, so it does not turn up
    // in savedFiles().
    const QString archive = m_work.filePath(QStringLiteral("saved.jsonl"));
    // Shared by both runs, so that they use the same archive and, through run(), the same output
    // folder.
    const QStringList arguments{QStringLiteral("--batch"), address, QStringLiteral("--archive"), archive};
    const BatchProcessResult first = run(arguments);
    ASSERT_EQ(first.exitCode, 0) << text(first.err);
    ASSERT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png")}));

    const QByteArray added = jpeg(70 * 1024, 'n');
    // Puts a new page behind the same address. new.jpg stands second on it, between earlier
    // pictures, and new2 last, so the test covers a gain in the middle as well as one at the end.
    m_server.serve(QStringLiteral("/shop.html"),
                   page(QStringLiteral("<img src=\"pics/a.jpg\"><img src=\"pics/new.jpg\"><img src=\"pics/small.jpg\">"
                                       "<img src=\"pics/photo\"><img src=\"pics/edge.jpg\"><img src=\"pics/new2\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/pics/new.jpg"), added, QStringLiteral("image/jpeg"));
    m_server.serve(QStringLiteral("/pics/new2"), png(90 * 1024), QStringLiteral("image/png"));
    // --continue is needed because the folder already holds numbered pictures, which a plain
    // second run refuses. The archive decides which pictures are skipped, and --continue only
    // where the numbers start.
    const BatchProcessResult second = run(arguments + QStringList{QStringLiteral("--continue")});

    ASSERT_EQ(second.exitCode, 0) << text(second.err);
    // new.jpg becomes 3 although it is second on the page: numbers go on after the highest one
    // present, and page order holds only among the new pictures.
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png"), QStringLiteral("3.jpg"),
                                         QStringLiteral("4.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/3.jpg")), added);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/4.png")), png(90 * 1024));
    // The count covers both runs, so 1 means that the second run did not ask for the picture even
    // to measure it.
    EXPECT_EQ(programRequests(QStringLiteral("/pics/a.jpg")), 1);
    EXPECT_EQ(programRequests(QStringLiteral("/pics/photo")), 1);
    // One line per saved picture, two from each run. small.jpg and edge.jpg were measured but
    // never saved, and have no line.
    EXPECT_EQ(readFile(archive).count('\n'), 4);
}

// --continue numbers on after the highest number of the folder, whatever template named its pictures, and passes
// over a folder or a FIFO named like the next picture, with a note: it never advises --overwrite, which would replace
// the pictures there.
TEST_F(BatchRunTest, ContinueNumbersOnAfterEveryNumberedEntry)
{
    servePlainPage();
    // No archive in this test, so each --continue run saves the same two pictures again under new
    // numbers.
    const QStringList arguments{QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html"))};
    // The template pads the number to three digits and adds the name from the address: number 1 of
    // a.jpg gives 001-a.jpg.
    const BatchProcessResult padded =
        run(arguments + QStringList{QStringLiteral("--name"), QStringLiteral("{n:03}-{stem}")});
    ASSERT_EQ(padded.exitCode, 0) << text(padded.err);
    ASSERT_EQ(savedFiles(), (QStringList{QStringLiteral("001-a.jpg"), QStringLiteral("002-photo.png")}));
    const QString folder = pictureFolder();
    // Occupies the two names that would come next, 3.jpg and 4.png, with things that are no
    // picture files: a folder here and a FIFO below.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("3.jpg")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/4.png")).constData(), 0600), 0);

    const BatchProcessResult numbered = run(arguments + QStringList{QStringLiteral("--continue")});

    ASSERT_EQ(numbered.exitCode, 0) << text(numbered.err);
    EXPECT_THAT(text(numbered.err), HasSubstr("3.jpg in the picture folder is no picture file; the numbers go on "
                                              "after it"));
    EXPECT_THAT(text(numbered.err), HasSubstr("4.png in the picture folder is no picture file"));
    EXPECT_THAT(text(numbered.err), Not(HasSubstr("--overwrite")));
    // 1 and 2 are taken by the padded names, 3 and 4 by the folder and the FIFO, so the pictures
    // get 5 and 6.
    EXPECT_EQ(readFile(folder + QStringLiteral("/5.jpg")), m_big);
    EXPECT_EQ(readFile(folder + QStringLiteral("/6.png")), m_wide);

    // Back to the padded template: the highest number is now 6, from a file named without padding,
    // so this run has to start at 007.
    const BatchProcessResult again = run(arguments + QStringList{QStringLiteral("--continue"), QStringLiteral("--name"),
                                                                 QStringLiteral("{n:03}-{stem}")});

    ASSERT_EQ(again.exitCode, 0) << text(again.err);
    // Neither the folder 3.jpg nor the FIFO 4.png appears in this list, as the filter takes
    // regular files only. The padded names sort before 5.jpg because names are compared as text.
    EXPECT_EQ(savedFiles(),
              (QStringList{QStringLiteral("001-a.jpg"), QStringLiteral("002-photo.png"), QStringLiteral("007-a.jpg"),
                           QStringLiteral("008-photo.png"), QStringLiteral("5.jpg"), QStringLiteral("6.png")}));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/3.jpg")).isDir());
}

// A FIFO or a device given as the archive or the cookies file would hold the run in open() or read() for good, or
// fill its memory: each is refused before the page loads, saying what it is.
TEST_F(BatchRunTest, AnArchiveOrCookiesFileThatIsNoRegularFileIsRefusedBeforeThePageLoads)
{
    servePlainPage();
    const QString fifo = m_work.filePath(QStringLiteral("fifo"));
    // mkfifo() takes the name in the file system's encoding, hence encodeName(). Nothing ever
    // opens the other end, so a program that opened this FIFO for reading in the usual way would
    // wait until the time limit.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Both options with both kinds of special file. The archive message says \"open\" and the
    // cookies message \"read\", so the expected text is spelled out per row.
    const struct
    {
        QString option;
        QString path;
        QString message;
    } cases[] = {
        {QStringLiteral("--archive"), fifo,
         QStringLiteral("--archive: cannot open %1: is not a regular file but a FIFO").arg(fifo)},
        {QStringLiteral("--archive"), QStringLiteral("/dev/zero"),
         QStringLiteral("--archive: cannot open /dev/zero: is not a regular file but a device")},
        {QStringLiteral("--cookies"), fifo,
         QStringLiteral("--cookies: cannot read %1: is not a regular file but a FIFO").arg(fifo)},
        {QStringLiteral("--cookies"), QStringLiteral("/dev/zero"),
         QStringLiteral("--cookies: cannot read /dev/zero: is not a regular file but a device")},
    };
    for (const auto& special : cases) {
        SCOPED_TRACE(special.message.toStdString());
        const BatchProcessResult result =
            run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html")), special.option, special.path});
        EXPECT_EQ(result.exitCode, 2);
        // Program name in front and line break behind: the message has to be a line of its own
        // with nothing added after the kind of file.
        EXPECT_THAT(text(result.err), HasSubstr(text(("webpix: " + special.message + u'\n').toUtf8())));
    }
    // Checked once after the loop, as the log covers all four runs: none of them may have asked
    // for the page, and none may have made a dated folder.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/shop.html")), 0);
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// The same page is run without and with --scroll; the first run shows that the other pictures are
// not there from the start.
TEST_F(BatchRunTest, PicturesAddedOnScrollAreFoundOnlyWithScroll)
{
    const QString address = serveFeedPage(m_server);

    const BatchProcessResult plain = run({QStringLiteral("--batch"), address, QStringLiteral("--json")});
    ASSERT_EQ(plain.exitCode, 0) << text(plain.err);
    EXPECT_EQ(QJsonDocument::fromJson(plain.out).object().value(QStringLiteral("found")).toInt(), 1);

    // The second run needs a folder of its own: the first one left a numbered picture in m_out,
    // and a run there would be refused.
    QTemporaryDir scrolledOut;
    const BatchProcessResult scrolled = run({QStringLiteral("--batch"), address, QStringLiteral("--scroll"),
                                             QStringLiteral("--json"), QStringLiteral("--out"), scrolledOut.path()});
    ASSERT_EQ(scrolled.exitCode, 0) << text(scrolled.err);
    const QJsonObject summary = QJsonDocument::fromJson(scrolled.out).object();
    EXPECT_EQ(summary.value(QStringLiteral("found")).toInt(), 4);
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 4);
    // Page order: the picture added last is saved last.
    EXPECT_EQ(readFile(summary.value(QStringLiteral("folder")).toString() + QStringLiteral("/4.jpg")),
              jpeg(60 * 1024, 'd'));
    // The time spent scrolling is reported as a phase of its own beside loading and extracting.
    EXPECT_GT(summary.value(QStringLiteral("seconds")).toObject().value(QStringLiteral("scroll")).toDouble(), 0.0);
}

// One picture is answered with status 404 and another has nothing registered for its path, so both
// fail while the one between them is saved.
TEST_F(BatchRunTest, FailingPicturesEndWithOneAndJsonCountsThem)
{
    m_server.serve(QStringLiteral("/broken.html"),
                   page(QStringLiteral("<img src=\"gone1.jpg\"><img src=\"ok.jpg\"><img src=\"gone2.png\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/ok.jpg"), m_big, QStringLiteral("image/jpeg"));
    m_server.serveStatus(QStringLiteral("/gone1.jpg"), 404);
    const QString address = m_server.url(QStringLiteral("/broken.html"));

    const BatchProcessResult result = run({QStringLiteral("--batch"), address, QStringLiteral("--json")});

    ASSERT_EQ(result.exitCode, 1) << text(result.err);
    const QJsonDocument document = QJsonDocument::fromJson(result.out);
    // Stops here with the raw output in the message when stdout holds more than the JSON, for
    // instance a text summary as well.
    ASSERT_TRUE(document.isObject()) << text(result.out);
    const QJsonObject summary = document.object();
    EXPECT_EQ(summary.value(QStringLiteral("url")).toString(), address);
    // Failed pictures count as found: 3 found are 1 kept and 2 failed.
    EXPECT_EQ(summary.value(QStringLiteral("found")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("kept")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 2);
    EXPECT_EQ(summary.value(QStringLiteral("skipped")).toInt(), 0);
    EXPECT_EQ(summary.value(QStringLiteral("exitCode")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("folder")).toString(), pictureFolder());
    // The \"error\" key must be absent: failing pictures end the run with 1, but the run as a
    // whole still did its work.
    EXPECT_FALSE(summary.contains(QStringLiteral("error")));
    const QJsonObject seconds = summary.value(QStringLiteral("seconds")).toObject();
    for (const char* phase : {"load", "extract", "save"})
        EXPECT_GT(seconds.value(QLatin1String(phase)).toDouble(), 0.0) << phase;
    // ok.jpg is second on the page but gets number 1: a picture that fails before it is kept takes
    // no number.
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.jpg")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
}

TEST_F(BatchRunTest, APictureWhoseServerFailsForAMomentIsSaved)
{
    servePlainPage();
    // One answer with status 503, after which the path serves its picture as usual.
    m_server.failNext(QStringLiteral("/pics/a.jpg"), 1, {TestHttpServer::Fault::Kind::Status, 503, {}});

    const BatchProcessResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html"))});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    // The failed request and the repeat that succeeded. Exit code 0 above shows that a failure
    // made good this way does not count as one.
    EXPECT_EQ(programRequests(QStringLiteral("/pics/a.jpg")), 2);
}

TEST_F(BatchRunTest, UnreachableAddressEndsWithTwoAndSaysWhy)
{
    // Gives an address whose port nobody listens on, so that connecting fails at once instead of
    // running into the load bound.
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString address = closed.url(QStringLiteral("/shop.html"));

    const BatchProcessResult result = run({QStringLiteral("--batch"), address});

    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(text(result.err), HasSubstr(text((QStringLiteral("webpix: 无法打开网页 ") + address).toUtf8())));
    // Without --json a run that got no page prints no summary; the reason goes to stderr only, and
    // no dated folder is made.
    EXPECT_TRUE(result.out.isEmpty()) << text(result.out);
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// Three runs into one folder: the first fills it, the second is refused without touching it, and
// the third replaces its files.
TEST_F(BatchRunTest, EarlierPicturesAreReplacedOnlyWithOverwrite)
{
    servePlainPage();
    const QStringList arguments{QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html"))};
    ASSERT_EQ(run(arguments).exitCode, 0);
    ASSERT_EQ(savedFiles().size(), 2);

    // Other length and other fill than m_big, so that the file shows clearly which of the two
    // versions it holds.
    const QByteArray newer = jpeg(90 * 1024, 'n');
    m_server.serve(QStringLiteral("/pics/a.jpg"), newer, QStringLiteral("image/jpeg"));

    // Refused before anything is loaded or downloaded, naming both ways out.
    const int pageRequests = m_server.requestCount(QStringLiteral("/shop.html"));
    const BatchProcessResult refused = run(arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(text(refused.err), HasSubstr("already holds numbered pictures; pass --continue to number on after "
                                             "them, or --overwrite to replace them"));
    EXPECT_THAT(text(refused.err), HasSubstr(text(pictureFolder().toUtf8())));
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/shop.html")), pageRequests);
    // Still the single request of the first run. Together with the unchanged files it shows that
    // the refusal came before any download.
    EXPECT_EQ(programRequests(QStringLiteral("/pics/a.jpg")), 1);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.png")), m_wide);

    const BatchProcessResult replaced = run(arguments + QStringList{QStringLiteral("--overwrite")});
    EXPECT_EQ(replaced.exitCode, 0) << text(replaced.err);
    // The same two names as before: --overwrite starts at 1 again instead of numbering on.
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), newer);
}

// Alerts, confirmations and prompts while the page loads, while its pictures are probed and while it scrolls: nobody
// could answer them, so each is answered at once and named on stderr, and the run ends as usual.
TEST_F(BatchRunTest, PageDialogsAreAnsweredAtOnceAndNamed)
{
    // The alert comes while the page is parsed, the confirmation three times at intervals of 100
    // ms, and the prompt at the first scroll. The 3000 pixel block makes the page tall enough to
    // scroll at all.
    m_server.serve(QStringLiteral("/nagging.html"), page(QStringLiteral(R"(
<img src="a.jpg"><div style="height:3000px"></div>
<script>
alert("Welcome\nto the shop");
var asked = 0;
var timer = setInterval(function () {
    if (++asked >= 3)
        clearInterval(timer);
    document.title = String(confirm("Stay?"));
}, 100);
window.addEventListener("scroll", function ask() {
    window.removeEventListener("scroll", ask);
    prompt("Your name?", "guest");
});
</script>)")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.jpg"), m_big, QStringLiteral("image/jpeg"));

    // --scroll is needed for the last dialog, as the page opens its prompt only from a scroll
    // event.
    const BatchProcessResult result =
        run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/nagging.html")), QStringLiteral("--scroll")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    // The page's text has a line break after \"Welcome\", which is printed as a space, so one
    // dialog stays one line on stderr.
    EXPECT_THAT(text(result.err),
                HasSubstr("webpix: the page opened an alert \"Welcome to the shop\"; dismissed it\n"));
    EXPECT_THAT(text(result.err), HasSubstr("webpix: the page opened a confirmation \"Stay?\"; answered Cancel\n"));
    EXPECT_THAT(text(result.err), HasSubstr("webpix: the page opened a prompt \"Your name?\"; answered Cancel\n"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.jpg")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
}

// A pop-up the page opens by itself would take the pane over and give its own pictures for the page's.
TEST_F(BatchRunTest, APopUpThePageOpensByItselfIsRefused)
{
    // Two attempts without a click: one while the page is parsed, the other from a timer with
    // _blank as the target.
    m_server.serve(QStringLiteral("/shop.html"),
                   page(QStringLiteral("<img src=\"a.jpg\"><script>window.open(\"popup.html\");"
                                       "setTimeout(function () { window.open(\"popup.html\", \"_blank\"); }, 0);"
                                       "</script>")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/popup.html"), page(QStringLiteral("<img src=\"ad.jpg\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.jpg"), m_big, QStringLiteral("image/jpeg"));
    // At 70 KB this picture passes the minimum, so it would be counted and saved if the pop-up's
    // page were taken for the one asked for.
    m_server.serve(QStringLiteral("/ad.jpg"), jpeg(70 * 1024, 'x'), QStringLiteral("image/jpeg"));

    const BatchProcessResult result =
        run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html")), QStringLiteral("--json")});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_EQ(QJsonDocument::fromJson(result.out).object().value(QStringLiteral("found")).toInt(), 1);
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.jpg")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
    // Refused before loading: the pop-up's address is not even requested.
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/popup.html")), 0);
}

TEST_F(BatchRunTest, AnOutputFolderThatCannotBeMadeFailsBeforeThePageLoads)
{
    servePlainPage();
    // A regular file where the output path needs a folder, so a-file/pictures cannot be created
    // whatever rights the user has.
    QFile blocker(m_out.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString out = m_out.filePath(QStringLiteral("a-file/pictures"));

    const BatchProcessResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html")),
                                           QStringLiteral("--out"), out, QStringLiteral("--json")});

    EXPECT_EQ(result.exitCode, 2);
    // The text ends at QxImg because the rest of the dated name depends on the time of the run.
    EXPECT_THAT(text(result.err),
                HasSubstr(text(QStringLiteral("webpix: cannot save into %1/QxImg").arg(out).toUtf8())));
    EXPECT_THAT(text(result.err), HasSubstr("a-file is not a folder"));
    // With --json even a run that fails before the page loads prints a summary, with the same exit
    // code as the process.
    EXPECT_EQ(QJsonDocument::fromJson(result.out).object().value(QStringLiteral("exitCode")).toInt(), 2);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/shop.html")), 0);
}

// A frame that never ends keeps the page loading for good; its pictures are there all the same.
TEST_F(BatchRunTest, APageThatNeverFinishesLoadingGivesThePicturesItHolds)
{
    m_server.serve(QStringLiteral("/endless.html"),
                   page(QStringLiteral("<img src=\"a.jpg\"><iframe src=\"never\"></iframe>")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/a.jpg"), m_big, QStringLiteral("image/jpeg"));
    // The frame's address gets no complete answer, so the engine does not report the page as
    // loaded and only the time bound ends the wait.
    m_server.stall(QStringLiteral("/never"));

    const BatchProcessResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/endless.html")),
                                           QStringLiteral("--load-timeout"), QStringLiteral("2")});

    // Reaching the bound is no failure as long as there is a page to read: the run notes it and
    // ends with 0.
    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_THAT(text(result.err), HasSubstr("the page did not finish loading within 2 seconds; extracting the "
                                            "pictures it holds so far"));
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("1.jpg")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), m_big);
}

// A server that takes the connection and never answers leaves no page to read.
TEST_F(BatchRunTest, AServerThatNeverAnswersEndsWithTwoAfterTheLoadBound)
{
    // Listens on a free port, but the test never reads from it or answers. The system still
    // completes the connection, so the program sees an open connection and silence, not a refusal.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/shop.html").arg(silent.serverPort());

    const BatchProcessResult result =
        run({QStringLiteral("--batch"), address, QStringLiteral("--load-timeout"), QStringLiteral("2")});

    EXPECT_EQ(result.exitCode, 2);
    // The line break right after \"2 seconds\" matters: when a page is there to read, the message
    // goes on to say that its pictures are extracted.
    EXPECT_THAT(text(result.err), HasSubstr("the page did not finish loading within 2 seconds\n"));
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

// A login page sent in place of a picture, even labelled as one, and a local text file behind a picture address of
// a local page are no pictures: they are skipped, not saved under a picture's name.
TEST_F(BatchRunTest, PagesAndTextAreSkippedWhateverTheirAddressSays)
{
    // 60 KB of spaces lift the login page over the default minimum. A short one would be left out
    // for its size and would not test the check of its content.
    const QByteArray login = page(QStringLiteral("<form>Sign in</form>") + QString(60 * 1024, QLatin1Char(' ')));
    m_server.serve(QStringLiteral("/shop.html"), page(QStringLiteral("<img src=\"login.jpg\"><img src=\"a.jpg\">")),
                   QStringLiteral("text/html"));
    m_server.serve(QStringLiteral("/login.jpg"), login, QStringLiteral("image/jpeg"));
    m_server.serve(QStringLiteral("/a.jpg"), m_big, QStringLiteral("image/jpeg"));

    const BatchProcessResult web =
        run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html")), QStringLiteral("--json")});

    // A picture that was not saved makes the run end with 1.
    ASSERT_EQ(web.exitCode, 1) << text(web.err);
    const QJsonObject summary = QJsonDocument::fromJson(web.out).object();
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("skipped")).toInt(), 1);
    // The login page was kept by size and took number 1 before its content was looked at, so the
    // real picture is 2.jpg and the gap stays.
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("2.jpg")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.jpg")), m_big);

    QTemporaryDir local;
    QFile secret(local.filePath(QStringLiteral("passwd")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("root:x:0:0:root:/root:/bin/bash\n");
    secret.close();
    QFile localPage(local.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(localPage.open(QIODevice::WriteOnly));
    // The part after # is a fragment and not part of the file name: the address ends in .png but
    // leads to the file passwd.
    localPage.write(page(QStringLiteral("<img src=\"passwd#.png\">")));
    localPage.close();
    QTemporaryDir localOut;

    // The text file has only some 30 bytes, so --min-kb 0 is needed to bring it as far as saving.
    const BatchProcessResult file =
        run({QStringLiteral("--batch"), localPage.fileName(), QStringLiteral("--min-kb"), QStringLiteral("0"),
             QStringLiteral("--out"), localOut.path(), QStringLiteral("--json")});

    ASSERT_EQ(file.exitCode, 1) << text(file.err);
    const QJsonObject fileSummary = QJsonDocument::fromJson(file.out).object();
    // Kept and then skipped: the size rule let it through and the check at saving refused it.
    EXPECT_EQ(fileSummary.value(QStringLiteral("kept")).toInt(), 1);
    EXPECT_EQ(fileSummary.value(QStringLiteral("skipped")).toInt(), 1);
    EXPECT_TRUE(QDir(fileSummary.value(QStringLiteral("folder")).toString()).isEmpty());
}

// Nobody looks at a batch run's gallery: it is written in the run's private folder, so a "Preview.html" of the
// user's in the working folder, even a link to another file, is left as it was.
TEST_F(BatchRunTest, ALocalPageGetsOnlyItsRegularPictureFilesEachAsPrivateAsItsSource)
{
    QTemporaryDir local;
    // chmod() sets the mode after the file is written, as the mode at creation would depend on the
    // umask. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&](const char* name, const QByteArray& bytes, int mode) {
        QFile file(local.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(file.fileName()).constData(), mode_t(mode));
    };
    const QByteArray shared = jpeg(5000, 's');
    // Differs from shared in length and fill, since the loop at the end tells the two by their
    // bytes alone, whatever their numbers are.
    const QByteArray own = jpeg(6000, 'o');
    write("shared.jpg", shared, 0644);
    write("own.jpg", own, 0600);
    // The explicit length 8 keeps the zero bytes of the header. The page adds ?fmt=png to this
    // file's address, so the name suggests a picture while the bytes say ZIP.
    write("x.zip", QByteArray("PK\x03\x04\x14\0\0\0", 8) + QByteArray(5000, 'z'), 0644);
    // Named like a picture, but opening it to read would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(local.filePath(QStringLiteral("pipe.jpg"))).constData(), 0644), 0);
    // Five addresses, of which only the last two lead to regular picture files; the FIFO, the file
    // below /proc and the ZIP archive have to be refused.
    write("page.html",
          page(QStringLiteral("<img src=\"pipe.jpg\"><img src=\"/proc/self/environ#.jpg\"><img src=\"x.zip?fmt=png\">"
                              "<img src=\"shared.jpg\"><img src=\"own.jpg\">")),
          0644);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. The
    // program inherits it, and the expected mode below depends on it.
    const mode_t mask = ::umask(0);
    ::umask(mask);

    const BatchProcessResult result = run({QStringLiteral("--batch"), local.filePath(QStringLiteral("page.html")),
                                           QStringLiteral("--min-kb"), QStringLiteral("0")});

    // The refused pictures make the run end with 1 although both real ones are saved.
    ASSERT_EQ(result.exitCode, 1) << text(result.err);
    EXPECT_THAT(text(result.out), HasSubstr("(not a regular file)"));
    EXPECT_THAT(text(result.out), HasSubstr("(not a picture: ZIP archive)"));
    const QStringList files = savedFiles();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : files) {
        const QString path = pictureFolder() + QLatin1Char('/') + name;
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        const QByteArray bytes = readFile(path);
        EXPECT_TRUE(bytes == shared || bytes == own) << name.toStdString();
        // A source readable by its owner only gives a copy with 0600. The other copy gets the
        // usual mode of a new file: with a umask of 022, 0666 & ~022 is 0644.
        EXPECT_EQ(int(status.st_mode & 0777), bytes == own ? 0600 : int(0666 & ~mask)) << name.toStdString();
    }
}

TEST_F(BatchRunTest, TheGalleryLeavesTheWorkingFolderAlone)
{
    servePlainPage();
    // The link's target lies outside both folders of the run, so a change to it could come only
    // through the link.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("notes.txt"));
    QFile notes(target);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("my notes");
    notes.close();
    const QString link = m_work.filePath(QStringLiteral("Preview.html"));
    ASSERT_TRUE(QFile::link(target, link));

    const BatchProcessResult result = run({QStringLiteral("--batch"), m_server.url(QStringLiteral("/shop.html"))});

    ASSERT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_EQ(savedFiles().size(), 2);
    // Two checks for two ways of doing harm: a file written in place of the link would no longer
    // be a link, and one written through it would change the notes.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("my notes"));
}

// Answers that need no page: the engine never starts, so they come back at once.
TEST_F(BatchRunTest, CommandLineAnswersWithoutAPage)
{
    // One row per command line, with its exit code and a piece of text to look for on each stream.
    // Answers asked for go to stdout with 0, mistakes to stderr with 2.
    const struct
    {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{QStringLiteral("--version")}, 0, "webpix 5.0.0\n", ""},
        {{QStringLiteral("--help")}, 0, "Usage: webpix", ""},
        {{QStringLiteral("--batch")}, 2, "", "webpix: --batch needs the address of a web page\n"},
        {{QStringLiteral("--batch"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("--min-kb"),
          QStringLiteral("abc")},
         2,
         "",
         "webpix: --min-kb takes a whole number of KB, got \"abc\"\n"},
        {{QStringLiteral("--batch"), QStringLiteral("http://127.0.0.1/"), QStringLiteral("--fast")},
         2,
         "",
         "webpix: unknown option --fast\n"},
        // Addresses that no page can come from fail at once, not after the load bound.
        {{QStringLiteral("--batch"), QStringLiteral("http://")},
         2,
         "",
         "webpix: \"http://\" is no web page address: it names no host\n"},
        {{QStringLiteral("--batch"), QStringLiteral("javascript:alert(1)")},
         2,
         "",
         "webpix: \"javascript:alert(1)\" is no web page address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Calls RunWebpix() directly because run() would add --out, and these rows test the
        // command line exactly as given.
        const BatchProcessResult result = RunWebpix(c.arguments, m_work.path());
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_THAT(text(result.out), HasSubstr(c.out));
        EXPECT_THAT(text(result.err), HasSubstr(c.err));
        // An error stays on the screen: one line, and where the options are listed instead of the usage.
        if (c.exitCode == 2) {
            // The hint has to be the very last line, so no further output may follow an error.
            EXPECT_TRUE(text(result.err).ends_with("\nwebpix --help lists the options\n"));
            EXPECT_THAT(text(result.err), Not(HasSubstr("Usage: webpix")));
        }
        // No engine: nothing about a sandbox, nothing from Chromium.
        EXPECT_THAT(text(result.err), Not(HasSubstr("sandbox")));
    }
}

// Runs the same slow page once per signal. As no run gets as far as saving, the three can share
// one output folder without the later ones being refused.
TEST_F(BatchRunTest, AStopSignalEndsTheRunCleanlyWithTheShellsExitCode)
{
    constexpr int kPictures = 12;
    QString body;
    for (int i = 0; i < kPictures; ++i) {
        body += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
        // Slow enough that the run is still measuring when the signal comes.
        m_server.serveSlowly(QStringLiteral("/p%1.jpg").arg(i), jpeg(60 * 1024), 4096, 150);
    }
    m_server.serve(QStringLiteral("/slow.html"), page(body), QStringLiteral("text/html"));
    // The run's temporary folder, to see that it leaves nothing there.
    QTemporaryDir temporary;
    // The folder becomes the program's TMPDIR; if it could not be made, the check for leftovers
    // would look in the wrong place.
    ASSERT_TRUE(temporary.isValid());

    // The exit code is 128 plus the signal number, as shells report it: SIGINT is 2 and gives 130,
    // SIGTERM 15 gives 143, SIGHUP 1 gives 129.
    const struct
    {
        int signalNumber;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signalNumber);
        // The signal goes out once stderr holds \"probed\", that is after at least one picture was
        // measured. Waiting for the output instead of a fixed time keeps the moment right on slow
        // and fast machines alike.
        const BatchProcessResult result = RunWebpixAndSignal(
            {QStringLiteral("--batch"), m_server.url(QStringLiteral("/slow.html")), QStringLiteral("--out"),
             m_out.path()},
            m_work.path(), c.signalNumber, [](const QByteArray& err) { return err.contains("probed"); },
            temporary.path());

        // A run that ignored the signal and was killed at the time limit ends here, before its
        // exit code is compared.
        ASSERT_TRUE(result.finished) << text(result.err);
        EXPECT_EQ(result.exitCode, c.exitCode) << text(result.err);
        EXPECT_THAT(text(result.out), HasSubstr("cancelled:        yes"));
        EXPECT_THAT(text(result.err), HasSubstr("stopped by signal"));
        // Stopped before saving: no picture folder, nothing half-written, no scratch folder left.
        EXPECT_EQ(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(QDir(m_work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Only entries named webpix-* are looked for, as libraries may use TMPDIR too. Joined into
        // one string, the names of any leftovers appear in the failure message.
        EXPECT_EQ(QDir(temporary.path())
                      .entryList({QStringLiteral("webpix-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(QLatin1Char(' '))
                      .toStdString(),
                  "");
    }
}

} // namespace
