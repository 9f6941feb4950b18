/*
 * Runs whole batch jobs against a fake browser pane and a fake downloader, with real files in
 * temporary folders. A test lists the page's pictures, adjusts the options and calls run(), which
 * takes them through extraction and saving and fills the summary; the checks then look at counts,
 * files, the JSON manifest or the progress text. The fixture's objects outlive a single run, so a
 * test that runs more than once resets what it compares. The minimum is 50 KB unless a test sets
 * its own, hence the many pictures of 60 KB.
 */
#include "batch/BatchJob.h"

#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "batch/BatchSummary.h"
#include "common/AppError.h"
#include "fakes/FakeBrowserPane.h"
#include "fakes/FakeDownloader.h"
#include "store/PictureStore.h"
#include "support/Files.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Passed to the job as the date, so the folder name is known beforehand: QxImg20240105.
const QString kDate = QStringLiteral("20240105");
const QString kPage = QStringLiteral("http://shop.example/item.html");

// Only the leading signature is real, enough for the type to be told; filler brings the total to
// exactly `size`, which must be at least 4. Equal sizes give equal bytes, so pictures that a test
// must tell apart need different sizes.
QByteArray jpeg(int size)
{
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    bytes.append(QByteArray(size - bytes.size(), 'j'));
    return bytes;
}

// Like jpeg(), with the eight-byte PNG signature, so `size` must be at least 8.
QByteArray png(int size)
{
    QByteArray bytes("\x89PNG\r\n\x1A\n", 8);
    bytes.append(QByteArray(size - bytes.size(), 'p'));
    return bytes;
}

// The members are declared in the order they need each other: the store takes the scratch folder's
// path, the pane its parent widget, and the progress callback appends to the text declared before
// it. Destruction runs the other way round.
class BatchJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        // The gallery file lands in the current folder, as the window's preview does.
        m_previousFolder = QDir::currentPath();
        // The current folder belongs to the whole process, so TearDown must put the old one back,
        // for later tests and before the temporary folder is deleted.
        QDir::setCurrent(m_work.path());
        m_options.action = BatchOptions::Action::Run;
        m_options.url = kPage;
        m_options.outputFolder = m_work.filePath(QStringLiteral("out"));
        m_pane.setCurrentUrl(QUrl(kPage));
        m_pane.context.referer = kPage;
        m_pane.context.userAgent = QStringLiteral("Engine/1.0");
    }
    void TearDown() override { QDir::setCurrent(m_previousFolder); }

    // Adds the picture at the end of the page. Without bytes the downloader is given nothing to
    // serve at that address, so the download fails, reported as HTTP 404. Repeating a name adds a
    // second element with the same address.
    void addPicture(const QString& name, const QByteArray& bytes)
    {
        const QString address = QStringLiteral("http://img.example/") + name;
        m_pane.pictures.append(PictureElement{QString(), address});
        if (!bytes.isEmpty())
            m_downloader.serve(address, bytes);
    }

    QString pictureFolder() const { return m_options.outputFolder + QStringLiteral("/QxImg") + kDate; }

    void run()
    {
        BatchJob job(m_pane, m_downloader, m_store, m_progress);
        if (cancelAfterDownloads >= 0) {
            // The lambda refers to the local job, so the connection is cut below before the job
            // goes out of scope; m_parent is the receiver by which disconnect finds it.
            QObject::connect(&m_downloader, &FakeDownloader::delivered, &m_parent, [this, &job] {
                if (--cancelAfterDownloads == 0)
                    job.cancel();
            });
        }
        job.run(m_options, kDate, m_summary);
        QObject::disconnect(&m_downloader, &FakeDownloader::delivered, &m_parent, nullptr);
    }

    // Deliveries until the job is cancelled; negative means never.
    int cancelAfterDownloads = -1;

    // `m_work` is the user's side: current folder and output. `m_scratch` holds the store's
    // temporary files, so leftovers there can be searched for separately.
    QTemporaryDir m_work;
    QTemporaryDir m_scratch;
    PictureStore m_store{m_scratch.path()};
    QString m_previousFolder;
    QWidget m_parent;
    FakeBrowserPane m_pane{&m_parent};
    FakeDownloader m_downloader;
    QByteArray m_progressText;
    BatchProgress m_progress{false, [this](const QByteArray& text) { m_progressText += text; }};
    BatchOptions m_options;
    BatchSummary m_summary;
};

// Five elements give three kept: big.jpg twice and the one without an extension. The repeated
// picture counts as two, though its address is fetched once, and the failed probe sets the exit
// code to 1.
TEST_F(BatchJobTest, SavesThePicturesAboveTheMinimumAndCountsTheFailures)
{
    addPicture(QStringLiteral("big.jpg"), jpeg(60 * 1024));
    addPicture(QStringLiteral("small.jpg"), jpeg(50 * 1024)); // exactly the minimum: dropped
    addPicture(QStringLiteral("gone.jpg"), {});               // the probe fails
    addPicture(QStringLiteral("wide"), png(51 * 1024));       // the content tells the type
    addPicture(QStringLiteral("big.jpg"), jpeg(60 * 1024));   // the same picture again
    // The user's own file of the gallery's name stays as it is: the run writes its gallery elsewhere.
    {
        QFile own(m_work.filePath(QStringLiteral("Preview.html")));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("mine");
    }

    run();

    EXPECT_EQ(m_summary.found, 5);
    EXPECT_EQ(m_summary.kept, 3);
    EXPECT_EQ(m_summary.saved, 3);
    EXPECT_EQ(m_summary.failed, 1);
    EXPECT_EQ(m_summary.skipped, 0);
    EXPECT_EQ(m_summary.exitCode, 1);
    EXPECT_EQ(m_summary.folder, pictureFolder());
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), jpeg(60 * 1024));
    // Numbers run over the kept pictures, so the dropped and failed ones leave no gap, and the
    // extension comes from the PNG signature since the address has none.
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.png")), png(51 * 1024));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/3.jpg")), jpeg(60 * 1024));
    EXPECT_EQ(readFile(m_work.filePath(QStringLiteral("Preview.html"))), "mine");
    // Extraction and saving together download every distinct picture once.
    EXPECT_EQ(m_downloader.requestedAddresses().size(), 4);
    // A list of four and a set of four together mean that no address was asked for twice.
    EXPECT_EQ(
        QSet<QString>(m_downloader.requestedAddresses().cbegin(), m_downloader.requestedAddresses().cend()).size(), 4);
    // Probes and saves alike look like the page's own requests.
    ASSERT_FALSE(m_downloader.requestedContexts().isEmpty());
    for (const DownloadContext& context : m_downloader.requestedContexts())
        EXPECT_EQ(context, m_pane.context);
}

// The earlier file is 1.png and the new picture would be 1.jpg, so the names do not collide; the
// run must refuse all the same, and before it writes a picture or the gallery.
TEST_F(BatchJobTest, EarlierPicturesStayUnlessTheCommandLineConsents)
{
    addPicture(QStringLiteral("a.jpg"), jpeg(80 * 1024));
    ASSERT_TRUE(QDir().mkpath(pictureFolder()));
    const QString earlier = pictureFolder() + QStringLiteral("/1.png");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(100));
    }

    try {
        run();
        FAIL() << "the save went on without consent";
    } catch (const AppError& error) {
        EXPECT_THAT(error.message().toStdString(), HasSubstr(pictureFolder().toStdString()));
        EXPECT_THAT(error.message().toStdString(), HasSubstr("--overwrite"));
    }
    EXPECT_EQ(readFile(earlier), png(100));
    EXPECT_FALSE(QFile::exists(pictureFolder() + QStringLiteral("/1.jpg")));
    EXPECT_FALSE(QFile::exists(m_work.filePath(QStringLiteral("Preview.html"))));

    m_options.overwrite = true;
    // Cleared so that the counts below belong to this second run alone.
    m_summary = {};
    run();
    EXPECT_EQ(m_summary.saved, 1);
    EXPECT_EQ(m_summary.exitCode, 0);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), jpeg(80 * 1024));
}

TEST_F(BatchJobTest, NothingAboveTheMinimumIsNothingToDo)
{
    // An empty page and a page with only a 2 KB icon must end alike: exit code 0, no folder named
    // and none created.
    for (bool withPicture : {false, true}) {
        m_pane.pictures.clear();
        if (withPicture)
            addPicture(QStringLiteral("icon.png"), png(2 * 1024));
        m_summary = {};

        run();

        EXPECT_EQ(m_summary.found, withPicture ? 1 : 0);
        EXPECT_EQ(m_summary.kept, 0);
        EXPECT_EQ(m_summary.saved, 0);
        EXPECT_EQ(m_summary.exitCode, 0);
        EXPECT_TRUE(m_summary.folder.isEmpty());
        EXPECT_FALSE(QFile::exists(m_options.outputFolder));
        EXPECT_FALSE(QFile::exists(m_work.filePath(QStringLiteral("Preview.html"))));
    }
}

// A run that saves nothing says why: no pictures, none large enough, or none that could be downloaded at all.
TEST_F(BatchJobTest, ARunThatSavesNothingSaysWhy)
{
    // The message and the exit code are separate: in the second row the minimum is named, yet the
    // exit code is 1 because gone.jpg failed.
    const struct
    {
        const char* name;
        QList<std::pair<const char*, QByteArray>> pictures; // no bytes: the download fails
        const char* said;
        int exitCode;
    } cases[] = {
        {"none", {}, "webpix: the page holds no pictures\n", 0},
        {"small",
         {{"icon.png", png(2 * 1024)}, {"gone.jpg", {}}},
         "webpix: no picture is larger than the minimum\n",
         1},
        {"all failed",
         {{"gone.jpg", {}}, {"lost.png", {}}},
         "webpix: every picture failed: none of the 2 could be downloaded\n",
         1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_pane.pictures.clear();
        for (const auto& [name, bytes] : row.pictures)
            addPicture(QString::fromLatin1(name), bytes);
        m_summary = {};
        // Progress text piles up in the fixture; without this a message from an earlier row could
        // satisfy the check.
        m_progressText.clear();

        run();

        EXPECT_THAT(m_progressText.toStdString(), HasSubstr(row.said));
        EXPECT_EQ(m_summary.exitCode, row.exitCode);
        EXPECT_EQ(m_summary.saved, 0);
    }
}

// All six pictures are over the minimum, so their size cannot explain an empty result. The
// cancelling happens within the second delivery, which leaves 6 - 2 = 4 downloads to be cancelled.
TEST_F(BatchJobTest, ACancelledRunStopsItsDownloadsAndSavesNothing)
{
    for (int i = 0; i < 6; ++i)
        addPicture(QStringLiteral("p%1.jpg").arg(i), jpeg(60 * 1024));
    cancelAfterDownloads = 2;

    run();

    EXPECT_TRUE(m_summary.cancelled);
    EXPECT_EQ(m_summary.saved, 0);
    EXPECT_EQ(m_downloader.cancelledCount(), 4);
    EXPECT_FALSE(QFile::exists(m_options.outputFolder));
}

} // namespace

namespace {

// Every picture of the page ends with one status, and the ones that were not saved say why, in the manifest and
// in the text summary.
TEST_F(BatchJobTest, EveryPictureIsAccountedForWithAReason)
{
    addPicture(QStringLiteral("big.jpg"), jpeg(60 * 1024));
    addPicture(QStringLiteral("gone.jpg"), {}); // the server answers 404
    addPicture(QStringLiteral("icon.png"), png(2 * 1024));
    // The blanks bring the page above 50 KB, so the size rule does not apply and its content has
    // to be the reason.
    const QByteArray login = "<!DOCTYPE html><html><body><form>Sign in</form>" + QByteArray(60 * 1024, ' ') + "</html>";
    addPicture(QStringLiteral("login.jpg"), login);
    m_options.json = true;

    run();

    const QJsonArray pictures =
        QJsonDocument::fromJson(m_summary.toJson()).object().value(QStringLiteral("pictures")).toArray();
    // A missing key reads as an empty string, so "saved|" also states that no reason was given.
    const auto status = [&pictures](int index) -> QString {
        const QJsonObject picture = pictures.at(index).toObject();
        return picture.value(QStringLiteral("status")).toString() + QLatin1Char('|') +
               picture.value(QStringLiteral("reason")).toString();
    };
    ASSERT_EQ(pictures.size(), 4);
    EXPECT_EQ(status(0), "saved|");
    EXPECT_EQ(status(1), "failed|HTTP 404");
    EXPECT_EQ(status(2), "dropped|");
    EXPECT_EQ(status(3), "skipped|not a picture: HTML page");
    // The failed picture causes the 1; a skipped one alone leaves 0, as the test of an element
    // without an address shows.
    EXPECT_EQ(m_summary.exitCode, 1);
    const QString text = m_summary.toText();
    EXPECT_THAT(text.toStdString(), HasSubstr("failed picture:   http://img.example/gone.jpg (HTTP 404)\n"));
    EXPECT_THAT(text.toStdString(),
                HasSubstr("skipped picture:  http://img.example/login.jpg (not a picture: HTML page)\n"));
}

// The pictures come back last first, and the disk fills up while one of them is written: the pictures are numbered
// by their place on the page all the same, and the one that could not be written fails with the system's reason and
// the folder, and leaves no part of itself, neither among the run's kept pictures nor in the picture folder.
TEST_F(BatchJobTest, PicturesFinishingLastFirstWithAFullDiskKeepTheirPlacesAndTheFailureSaysWhy)
{
    addPicture(QStringLiteral("a.jpg"), jpeg(60 * 1024));
    addPicture(QStringLiteral("b.png"), png(70 * 1024));
    addPicture(QStringLiteral("c.jpg"), jpeg(80 * 1024));
    addPicture(QStringLiteral("d.png"), png(90 * 1024));
    QStringList lastFirst;
    for (const PictureElement& picture : std::as_const(m_pane.pictures))
        lastFirst.prepend(picture.src);
    m_downloader.finishInOrder(lastFirst);
    m_downloader.failWrite(QStringLiteral("http://img.example/c.jpg"), QStringLiteral("no space left on device"));
    m_options.json = true;
    QStringList finished;
    QObject::connect(&m_downloader, &FakeDownloader::delivered,
                     [&finished](const QString& address) { finished.append(address); });

    run();

    // Four deliveries, the failed one included, in the order asked for; otherwise the numbering
    // below would prove nothing.
    EXPECT_EQ(finished, lastFirst);
    EXPECT_EQ(m_summary.saved, 3);
    EXPECT_EQ(m_summary.failed, 1);
    EXPECT_EQ(m_summary.exitCode, 1);
    // Hidden files are listed too, so a partial file could not go unseen. d.png is fourth on the
    // page but gets number 3, because the failed c.jpg takes none.
    const QStringList saved = QDir(pictureFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(saved, (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.png"), QStringLiteral("3.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.jpg")), jpeg(60 * 1024));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/2.png")), png(70 * 1024));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/3.png")), png(90 * 1024));
    const QJsonArray pictures =
        QJsonDocument::fromJson(m_summary.toJson()).object().value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 4);
    // The manifest keeps the failed picture at its page position, unlike the numbers of the saved
    // files.
    const QJsonObject failed = pictures.at(2).toObject();
    EXPECT_EQ(failed.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    // The bytes were being written into the run's temporary folder, which the reason names.
    const QString reason = QStringLiteral("no space left on device in the temporary folder ") + m_scratch.path();
    EXPECT_EQ(failed.value(QStringLiteral("reason")).toString(), reason);
    EXPECT_THAT(m_summary.toText().toStdString(),
                HasSubstr(QString("failed picture:   http://img.example/c.jpg (" + reason + ")\n").toStdString()));
    QStringList partial;
    for (QDirIterator it(m_scratch.path(), {QStringLiteral("*.part")}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        partial << it.next();
    EXPECT_TRUE(partial.isEmpty()) << partial.join(QLatin1Char(' ')).toStdString();
}

// With --overwrite, a template leaves exactly this save's pictures of its naming; other names stay.
TEST_F(BatchJobTest, OverwriteWithATemplateLeavesOnlyThisSavesPicturesOfThatNaming)
{
    // What the template could have produced goes: with `{n}`, 1.png, 3.jpg and 4.jpg vanish
    // although this save has only two pictures, while 001-x.jpg stays because it is not a bare
    // number. In the second row 002-old-2.jpg goes, as a stem may contain a dash, and 1.jpg stays
    // for lack of three digits and a stem.
    const struct
    {
        const char* name;
        QStringList earlier;
        QStringList after;
        QString front; // where this save puts front.jpg and back.png
        QString back;
    } cases[] = {
        {"{n}",
         {"1.jpg", "1.png", "2.png", "3.jpg", "4.jpg", "001-x.jpg", "notes.txt"},
         {"001-x.jpg", "1.jpg", "2.png", "notes.txt"},
         "1.jpg",
         "2.png"},
        {"{n:03}-{stem}",
         {"001-old.png", "002-old.jpg", "002-old-2.jpg", "1.jpg", "notes.txt"},
         {"001-front.jpg", "002-back.png", "1.jpg", "notes.txt"},
         "001-front.jpg",
         "002-back.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pane.pictures.clear();
        addPicture(QStringLiteral("front.jpg"), jpeg(60 * 1024));
        addPicture(QStringLiteral("back.png"), png(60 * 1024));
        // Clears what the previous row left, which would otherwise appear in the listing.
        QDir(pictureFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(pictureFolder()));
        for (const QString& name : c.earlier) {
            QFile file(pictureFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Content unlike either picture, so the comparisons below show that a file of the same
            // name was replaced.
            file.write("earlier");
        }
        m_options.nameTemplate = QString::fromLatin1(c.name);
        m_options.overwrite = true;
        m_summary = {};

        run();

        EXPECT_EQ(m_summary.saved, 2);
        // entryList sorts by name here, so the expected lists must be written in that order.
        EXPECT_EQ(QDir(pictureFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.after);
        EXPECT_EQ(readFile(pictureFolder() + QLatin1Char('/') + c.front), jpeg(60 * 1024));
        EXPECT_EQ(readFile(pictureFolder() + QLatin1Char('/') + c.back), png(60 * 1024));
    }
}

} // namespace

namespace {

// An <img> without src holds no picture: skipped with its reason in the manifest and in the summary, and no failure
// of the run.
TEST_F(BatchJobTest, AnElementWithoutAnAddressIsSkippedAlikeInTheManifestTheSummaryAndTheExitCode)
{
    addPicture(QStringLiteral("big.jpg"), jpeg(60 * 1024));
    // Added by hand, since addPicture would give it an address.
    m_pane.pictures.append(PictureElement{QStringLiteral("IMG"), QString()});
    m_options.json = true;

    run();

    const QJsonArray pictures = QJsonDocument::fromJson(m_summary.toJson()).object().value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 2);
    const QJsonObject empty = pictures.at(1).toObject();
    EXPECT_EQ(empty.value(QStringLiteral("status")).toString(), "skipped");
    EXPECT_EQ(empty.value(QStringLiteral("reason")).toString(), "the picture has no address");
    EXPECT_EQ(m_summary.saved, 1);
    EXPECT_EQ(m_summary.failed, 0);
    EXPECT_EQ(m_summary.skipped, 1);
    EXPECT_EQ(m_summary.exitCode, 0);
    EXPECT_THAT(m_summary.toText().toStdString(),
                HasSubstr("skipped picture:  (no address) (the picture has no address)\n"));
    EXPECT_THAT(m_summary.hints.join('\n').toStdString(), HasSubstr("--lazy"));
}

// Each rule's drops are counted under its own name, as many as the manifest names it, and a picture under the
// minimum is measured by the pixel rules too, so that the hint can say how many a lower minimum brings.
TEST_F(BatchJobTest, EachRuleCountsWhatItLeftOutAsTheManifestSays)
{
    // One colour each, so that no two are alike; zeros after the picture's end bring it to its size.
    const auto picture = [](int width, int height, const char* format, int bytes, Qt::GlobalColor colour) {
        // leftJustified pads but does not shorten, so `bytes` must be no less than the encoded
        // length for the size to be exact.
        return FilledPicture(width, height, format, colour).leftJustified(bytes, '\0');
    };
    // Used again under another address below, so only the bytes make that one a duplicate.
    const QByteArray photo = picture(300, 200, "JPG", 20 * 1024, Qt::red);
    addPicture(QStringLiteral("photo.jpg"), photo);
    addPicture(QStringLiteral("small-photo.jpg"), picture(300, 200, "JPG", 5 * 1024, Qt::green)); // size only
    addPicture(QStringLiteral("icon.jpg"), picture(40, 40, "JPG", 5 * 1024, Qt::blue));           // size and width
    addPicture(QStringLiteral("diagram.png"), picture(300, 200, "PNG", 20 * 1024, Qt::cyan));     // type
    addPicture(QStringLiteral("strip.jpg"), picture(60, 200, "JPG", 20 * 1024, Qt::magenta));     // width
    addPicture(QStringLiteral("photo-again.jpg"), photo);                                         // duplicate
    m_options.minimum = SizeMinimum::fromText(QStringLiteral("10"));
    m_options.rules.types = {QStringLiteral("jpg")};
    m_options.rules.minWidth = 100;
    m_options.rules.unique = true;
    m_options.json = true;

    run();

    EXPECT_EQ(m_summary.saved, 1);
    EXPECT_EQ(m_summary.exitCode, 0);
    QHash<QString, int> named;
    const QJsonArray rows = QJsonDocument::fromJson(m_summary.toJson()).object().value(QStringLiteral("pictures")).toArray();
    // A picture that was kept has no `dropped` reason and is counted under the empty name, which
    // the checks do not read.
    for (const QJsonValue& row : rows)
        ++named[row.toObject().value(QStringLiteral("dropped")).toString()];
    const LeftOutPictures& dropped = m_summary.dropped;
    EXPECT_EQ(dropped.size, named.value(QStringLiteral("size")));
    EXPECT_EQ(dropped.type, named.value(QStringLiteral("type")));
    EXPECT_EQ(dropped.width, named.value(QStringLiteral("width")));
    EXPECT_EQ(dropped.duplicate, named.value(QStringLiteral("duplicate")));
    // Both 5 KB pictures count under size alone, though icon.jpg is too narrow as well: 40 against
    // 100. That is why only one of the two is otherwise kept, and why width counts just strip.jpg.
    EXPECT_EQ(dropped.size, 2);
    EXPECT_EQ(dropped.sizeOtherwiseKept, 1);
    EXPECT_EQ(dropped.type, 1);
    EXPECT_EQ(dropped.typesLeftOut, QStringList{QStringLiteral("png")});
    EXPECT_EQ(dropped.width, 1);
    EXPECT_EQ(dropped.duplicate, 1);
    const std::string text = m_summary.toText().toStdString();
    // 2 + 1 + 1 + 1 = 5: each picture left out counts under one rule, so the lines add up to the
    // total.
    for (const char* line : {"left out:         5\n", "  size:           2\n", "  type:           1\n",
                             "  width:          1\n", "  duplicate:      1\n"})
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_THAT(text, HasSubstr("hint:             2 pictures of 10 KB or less left out: --min-kb 0 keeps 1 of them, "
                                "the others fail --type and --min-width\n"));
}

// A gallery of thumbnails keeps nothing above the minimum; the run reads the page's links to say where its pictures
// are.
TEST_F(BatchJobTest, AGalleryThatKeepsNothingNamesItsLinks)
{
    // At 3 KB each the thumbnails fall under the minimum of 50 KB, so nothing is kept, and that is
    // what brings the links into the hints.
    for (int i = 0; i < 3; ++i) {
        addPicture(QStringLiteral("thumb/%1.jpg").arg(i), jpeg(3 * 1024));
        PictureElement link{QString(), QStringLiteral("http://img.example/full/%1.jpg").arg(i), PictureVia::Link, i};
        m_pane.links.append(link);
    }

    run();

    EXPECT_EQ(m_summary.kept, 0);
    EXPECT_EQ(m_summary.exitCode, 0);
    // The order counts as well: first what was left out, then where else to look.
    EXPECT_EQ(m_summary.hints,
              (QStringList{"3 pictures of 50 KB or less left out: --min-kb 0 keeps them",
                           "nothing was kept, but the page links to 3 pictures: --links adds them (--links only: just "
                           "those)"}));
    // Nothing of the links was downloaded to tell.
    for (const QString& address : m_downloader.requestedAddresses())
        EXPECT_FALSE(address.contains(QLatin1String("/full/"))) << address.toStdString();
}

} // namespace
