/*
 * Runs SaveCommand from start to end in a temporary folder, with a scripted downloader in place of
 * the network, and compares the result with what is then on disk. The usual path is: serve bytes
 * for an address, call the fixture's save(), then check the returned outcome, m_lastStart and the
 * folder's entries. Tests that need the skip or failure signals, or control over when downloads
 * finish, build the command themselves and wait for its finished signal. Results arrive through
 * the Qt event loop, so signals are connected before start() and waited for afterwards.
 */
#include "save/PictureFolderLock.h"
#include "save/SaveCommand.h"

#include "fakes/FakeDownloader.h"
#include "store/PictureStore.h"
#include "support/Files.h"
#include "unit/save/SamplePictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixed so that the expected folder name is known beforehand: with this date a save goes into
// QxImg20240105 below the chosen folder.
const QString kDate = QStringLiteral("20240105");

// Truncates an existing file, and the QFile destructor closes it on return, so the bytes are on
// disk when the caller goes on. A failed ASSERT_TRUE leaves only this helper: the test is marked
// as failed but its body continues.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Writes a few bytes to the path, then reports failure, as a careless download cut off halfway might.
class CutOffDownloader final : public Downloader
{
public:
    std::shared_ptr<DownloadSession> openSession(const DownloadContext& context) override
    {
        return std::make_shared<DownloadSession>(context);
    }
    Download* start(const std::shared_ptr<DownloadSession>& /*session*/, const DownloadItem& item,
                    QObject* parent) override
    {
        // Opened at the path the command handed out and closed when start() returns, so the
        // partial file already exists when the failure is reported. Its first three bytes are
        // those of SamplePictures::jpeg(), so the start of the content alone would not give it
        // away.
        QFile file(item.path);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xFF\xD8\xFF partial");
        Download* download = newDownload(
            item, [] {}, parent);
        // A zero timer runs from the event loop, after start() has returned the pointer, so the
        // caller can connect to the download before it fails. With the download as context object,
        // the timer's call is dropped if the download is destroyed first.
        QTimer::singleShot(
            0, download, [download] { finish(download, DownloadResult::failure(QStringLiteral("connection reset"))); });
        return download;
    }
    void setPace(const DownloadPace&) override {}
};

// GoogleTest builds a new fixture for each test, so the temporary folder, the served addresses and
// the question counter start fresh and nothing carries over from one test to the next.
class SaveCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a usable temporary folder.
        ASSERT_TRUE(m_root.isValid());
        m_chosenFolder = m_root.path();
    }

    // Shorthand for the common case: the fixture's own downloader and no store of kept pictures.
    std::optional<SaveOutcome> save(const QStringList& addresses, const std::function<void(int, int)>& progress = {})
    {
        return save(m_downloader, addresses, progress);
    }

    // Runs the command to its end, answering its question with m_replaceAnswer as a front end would; nullopt when
    // it ended before the first picture (m_lastStart says why).
    std::optional<SaveOutcome> save(Downloader& downloader, const QStringList& addresses,
                                    const std::function<void(int, int)>& progress = {},
                                    const PictureStore* store = nullptr)
    {
        SaveCommand command(downloader, store);
        // An empty std::function must not be connected, as calling it would throw
        // std::bad_function_call. The connection precedes start() so that a report made during
        // start() is not lost.
        if (progress)
            QObject::connect(&command, &SaveCommand::progress, progress);
        // Set up before start(), so that an emission at the wrong moment is recorded too and fails
        // the checks below.
        QSignalSpy finished(&command, &SaveCommand::finished);
        m_lastStart = command.start(addresses, m_chosenFolder, kDate);
        // The command stops at the question until replaceEarlier() is called. Tests choose the
        // reply through m_replaceAnswer and read from m_questions how often it was put.
        if (m_lastStart.step == SaveStart::Step::AskReplace) {
            ++m_questions;
            command.replaceEarlier(m_replaceAnswer);
        }
        // Reached when start() refused or the answer was no. In both cases the finished signal
        // must stay silent: callers learn of such an end from the start result, not from a signal.
        if (!command.isRunning()) {
            EXPECT_FALSE(command.isAsking()) << "the answer was given";
            EXPECT_TRUE(finished.isEmpty());
            return std::nullopt;
        }
        // Spins the event loop until the signal comes, for at most five seconds. These are EXPECT
        // checks because the ASSERT macros return without a value, which does not compile in a
        // function that returns an optional.
        EXPECT_TRUE(finished.wait(5000));
        EXPECT_FALSE(command.isRunning());
        // Asking for exactly one emission also catches a command that announces its end twice.
        EXPECT_EQ(finished.size(), 1);
        return command.outcome();
    }

    // Built from m_root, not from m_chosenFolder. A test that changes m_chosenFolder has to work
    // out the expected path itself, and pathOf() and folderEntries() do not follow the change
    // either.
    QString folder() const { return PictureFolderPath(m_root.path(), kDate); }
    QString pathOf(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // Everything in the picture folder, hidden files included.
    QStringList folderEntries() const
    {
        // Hidden and system entries are listed so that a leftover partial download shows up under
        // whatever name it has. Sorting is by name as text, which is the order the ElementsAre
        // checks rely on. A folder that does not exist also gives an empty list, so an empty
        // result alone does not prove that the folder was made.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }

    void makeFolderWith(const std::vector<std::pair<QString, QByteArray>>& files)
    {
        // mkpath() also succeeds when the folder is already there, so this can be called on an
        // existing folder; files of the same name are overwritten.
        ASSERT_TRUE(QDir().mkpath(folder()));
        for (const auto& [name, bytes] : files)
            writeFile(pathOf(name), bytes);
    }

    // Deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_root;
    FakeDownloader m_downloader;
    // What is passed to start(). SetUp() points it at m_root; a test may change it before calling
    // save().
    QString m_chosenFolder;
    bool m_replaceAnswer = false; // the answer to the question whether an earlier save's pictures may go
    // Adds up over the calls of save() within one test, so a test that saves in a loop sets it
    // back to zero for each round.
    int m_questions = 0;
    // Replaced by each save() and the only source for why a save returned nullopt.
    SaveStart m_lastStart;
};

// The folder path is the chosen folder, a slash and the dated name, with nothing tidied:
// backslashes stay, and a folder that already ends in a slash gets a second one. Outcomes are
// compared with folder() as plain strings, so cleaning the path in one place only would break
// those comparisons.
TEST(PictureFolderPathTest, JoinsAsPlainText)
{
    EXPECT_EQ(PictureFolderPath(QStringLiteral("C:\\Photos"), kDate), QStringLiteral("C:\\Photos/QxImg20240105"));
    EXPECT_EQ(PictureFolderPath(QStringLiteral("/home/me/"), kDate), QStringLiteral("/home/me//QxImg20240105"));
}

TEST_F(SaveCommandTest, OneRowIsSavedAsNumberOne)
{
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());

    const auto outcome = save({QStringLiteral("http://h.example/a.jpg")});

    ASSERT_TRUE(outcome);
    // The outcome's counts are, in order, saved, failed and skipped, followed by the folder. Here
    // one row was saved and none failed or was skipped.
    EXPECT_EQ(*outcome, (SaveOutcome{1, 0, 0, folder()}));
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("1.jpg")));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), SamplePictures::jpeg());
    EXPECT_EQ(m_lastStart.step, SaveStart::Step::Saving);
    EXPECT_EQ(m_lastStart.folder, folder());
    EXPECT_EQ(m_questions, 0);
}

// Only the content tells the type: bytes of no known picture type are skipped with what they are, whatever the
// address, its query or its fragment say.
TEST_F(SaveCommandTest, ContentOfNoKnownPictureTypeIsSkippedWhateverTheAddressSays)
{
    // Each row holds an address, the served content and the expected reason. Arrays with zero
    // bytes are given their length, since QByteArray would otherwise stop at the first zero. The
    // literal before ELF is split because E is a hex digit and would be read as part of the \x7F
    // escape. The MP4 and HEIF rows share their first eight bytes, so only what follows can tell
    // them apart. The last row is a real PNG whose address has no extension, and it has no reason.
    const std::vector<std::tuple<QString, QByteArray, QString>> rows{
        {QStringLiteral("http://h.example/x.zip?fmt=png"), QByteArray("PK\x03\x04\x14\0\0\0", 8) + QByteArray(200, 'z'),
         QStringLiteral("not a picture: ZIP archive")},
        {QStringLiteral("file:///usr/bin/true#.jpg"), QByteArray("\x7F" "ELF\x02\x01\x01", 7) + QByteArray(200, '\0'),
         QStringLiteral("not a picture: ELF program")},
        {QStringLiteral("http://h.example/doc.png"), QByteArrayLiteral("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"),
         QStringLiteral("not a picture: PDF document")},
        {QStringLiteral("http://h.example/clip.jpg"), QByteArray::fromHex("0000001866747970") + "isom" + QByteArray(64, 'm'),
         QStringLiteral("not a picture: MP4 video")},
        {QStringLiteral("http://h.example/photo.jpg"), SamplePictures::unknownPicture(),
         QStringLiteral("not a picture: HEIF image, a type that is not saved")},
        {QStringLiteral("http://png.h.example/gif/a.jpg"), QByteArray("\x01\x02\x03\x04\xFE\xFD", 6) + QByteArray(200, '\x80'),
         QStringLiteral("not a picture: content of an unknown kind")},
        {QStringLiteral("http://h.example/real"), SamplePictures::png(), {}},
    };
    QStringList addresses;
    for (const auto& [address, bytes, reason] : rows) {
        addresses.append(address);
        m_downloader.serve(address, bytes);
    }
    SaveCommand command(m_downloader);
    QMap<int, QString> reasons;
    // Rows in this signal count from zero while file names count from one: the PNG is row 6 and is
    // saved as 7.png.
    QObject::connect(&command, &SaveCommand::pictureSkipped,
                     [&reasons](int row, const QString& reason) { reasons.insert(row, reason); });
    QSignalSpy finished(&command, &SaveCommand::finished);
    ASSERT_EQ(command.start(addresses, m_chosenFolder, kDate).step, SaveStart::Step::Saving);
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(command.outcome(), (SaveOutcome{1, 0, 6, folder()}));
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("7.png")));
    // value() gives an empty string for a row that was never reported, which differs from the
    // expected reason, so a missing signal fails here as well.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(reasons.value(row), std::get<2>(rows.at(size_t(row)))) << row;
}

TEST_F(SaveCommandTest, ContentDecidesBeforeTheAddress)
{
    // The third column is the expected file name: the row's position counted from one, plus the
    // extension belonging to the content. The first address ends in .jpg but delivers a PNG, so it
    // becomes 1.png; the fourth ends in .JPG and becomes 4.jpg in lower case; TIFF content is
    // written as .tif.
    const std::vector<std::tuple<QString, QByteArray, QString>> rows{
        {QStringLiteral("http://h.example/photo.jpg"), SamplePictures::png(), QStringLiteral("1.png")},
        {QStringLiteral("http://h.example/picture"), SamplePictures::gif(), QStringLiteral("2.gif")},
        {QStringLiteral("http://h.example/p.png"), SamplePictures::webp(), QStringLiteral("3.webp")},
        {QStringLiteral("http://h.example/p.JPG"), SamplePictures::jpeg(), QStringLiteral("4.jpg")},
        {QStringLiteral("http://h.example/5"), SamplePictures::bmp(), QStringLiteral("5.bmp")},
        {QStringLiteral("http://h.example/6"), SamplePictures::avif(), QStringLiteral("6.avif")},
        {QStringLiteral("http://h.example/7"), SamplePictures::ico(), QStringLiteral("7.ico")},
        {QStringLiteral("http://h.example/8"), SamplePictures::tiff(), QStringLiteral("8.tif")},
        {QStringLiteral("http://h.example/9.gif"), SamplePictures::svg(), QStringLiteral("9.svg")},
    };
    QStringList addresses;
    for (const auto& [address, bytes, file] : rows) {
        addresses.append(address);
        m_downloader.serve(address, bytes);
    }

    const auto outcome = save(addresses);

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->saved, static_cast<int>(rows.size()));
    for (const auto& [address, bytes, file] : rows)
        EXPECT_EQ(readFile(pathOf(file)), bytes) << file.toStdString();
    // The loop proves that each expected file is there; the equal count proves that nothing else
    // is, such as a second file named after the address.
    EXPECT_EQ(folderEntries().size(), static_cast<qsizetype>(rows.size()));
}

// A login page or a local text file is no picture, whatever its address says.
TEST_F(SaveCommandTest, PagesAndTextAreSkippedWhateverTheAddressSays)
{
    m_downloader.serve(QStringLiteral("http://h.example/login.jpg"), SamplePictures::notAPicture());
    m_downloader.serve(QStringLiteral("file:///etc/passwd#.png"), QByteArrayLiteral("root:x:0:0:root:/root:/bin/sh\n"));
    m_downloader.serve(QStringLiteral("http://h.example/3.gif"), SamplePictures::gif());

    const auto outcome = save({QStringLiteral("http://h.example/login.jpg"), QStringLiteral("file:///etc/passwd#.png"),
                               QStringLiteral("http://h.example/3.gif")});

    ASSERT_TRUE(outcome);
    // The only picture is in the third row and keeps the number 3, although the two rows before it
    // gave no file.
    EXPECT_EQ(*outcome, (SaveOutcome{1, 0, 2, folder()}));
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("3.gif")));
}

TEST_F(SaveCommandTest, NumbersFollowTheGivenOrderWhateverOrderDownloadsFinishIn)
{
    const QStringList addresses{QStringLiteral("http://h.example/c.jpg"), QStringLiteral("http://h.example/a.jpg"),
                                QStringLiteral("http://h.example/b.jpg")};
    // The address is appended to the JPEG bytes so that the three files differ. The type is still
    // recognised from the start, and a file stored under the wrong number would be noticed.
    for (const auto& address : addresses)
        m_downloader.serve(address, SamplePictures::jpeg() + address.toUtf8());

    // While held, a download stays pending until finishNext() releases it, which lets the test
    // choose the order.
    m_downloader.hold(true);
    SaveCommand command(m_downloader);
    QSignalSpy finished(&command, &SaveCommand::finished);
    ASSERT_EQ(command.start(addresses, m_chosenFolder, kDate).step, SaveStart::Step::Saving);
    // Every download is under way at once; they come back last first.
    ASSERT_EQ(m_downloader.pendingCount(), 3);
    // Releases the last pending download each time: index 2, then 1, then 0. With none left the
    // index is -1, and the loop ends when finishNext() returns false.
    while (m_downloader.finishNext(m_downloader.pendingCount() - 1))
        ;
    // wait() accepts only an emission that comes after it is called, so the save must end from the
    // event loop and not inside the last finishNext().
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(m_downloader.requestedAddresses(), addresses);
    for (int i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(readFile(pathOf(QStringLiteral("%1.jpg").arg(i + 1))),
                  SamplePictures::jpeg() + addresses[i].toUtf8());
    // Each download lands beside its target, never on it, so a picture is only ever replaced by a complete file.
    for (const auto& path : m_downloader.requestedPaths()) {
        // Downloads go into the picture folder itself, under names that do not end in .jpg.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        EXPECT_FALSE(path.endsWith(QStringLiteral(".jpg"))) << path.toStdString();
    }
}

// Left to finish by themselves, last row first, with the disk full while one of them is written: every picture that
// was written whole lands under its row's number, and the one that was not is reported with the system's reason and
// leaves neither a picture nor a part of one.
TEST_F(SaveCommandTest, DownloadsFinishingLastFirstWithAFullDiskKeepRowNumbersAndLeaveNoPartialFile)
{
    const QStringList addresses{QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/b.png"),
                                QStringLiteral("http://h.example/c.gif"), QStringLiteral("http://h.example/d.jpg")};
    // The added letter tells the two JPEG rows apart, so mixing up rows 1 and 4 would fail the
    // content checks at the end.
    m_downloader.serve(addresses[0], SamplePictures::jpeg() + "a");
    m_downloader.serve(addresses[1], SamplePictures::png());
    m_downloader.serve(addresses[2], SamplePictures::gif());
    m_downloader.serve(addresses[3], SamplePictures::jpeg() + "d");
    // The third address has valid GIF content, so the row can only fail because of the write
    // error, not because of its type.
    m_downloader.failWrite(addresses[2], QStringLiteral("no space left on device"));
    const QStringList lastFirst{addresses[3], addresses[2], addresses[1], addresses[0]};
    m_downloader.finishInOrder(lastFirst);
    QStringList finished;
    QObject::connect(&m_downloader, &FakeDownloader::delivered,
                     [&finished](const QString& address) { finished.append(address); });
    SaveCommand command(m_downloader);
    QMap<int, QString> failures;
    QObject::connect(&command, &SaveCommand::pictureFailed,
                     [&failures](int row, const QString& reason) { failures.insert(row, reason); });
    QSignalSpy ended(&command, &SaveCommand::finished);

    ASSERT_EQ(command.start(addresses, m_chosenFolder, kDate).step, SaveStart::Step::Saving);
    ASSERT_TRUE(ended.wait(5000));

    // Confirms that the downloads really came back in reverse; otherwise the numbering checks
    // below would show nothing about order.
    EXPECT_EQ(finished, lastFirst);
    EXPECT_EQ(command.outcome(), (SaveOutcome{3, 1, 0, folder()}));
    // The failed row is index 2 in the signal, which is file number 3. That number stays unused:
    // the folder goes from 2.png to 4.jpg.
    EXPECT_EQ(failures, (QMap<int, QString>{{2, QStringLiteral("no space left on device")}}));
    EXPECT_THAT(folderEntries(),
                ElementsAre(QStringLiteral("1.jpg"), QStringLiteral("2.png"), QStringLiteral("4.jpg")));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), SamplePictures::jpeg() + "a");
    EXPECT_EQ(readFile(pathOf(QStringLiteral("2.png"))), SamplePictures::png());
    EXPECT_EQ(readFile(pathOf(QStringLiteral("4.jpg"))), SamplePictures::jpeg() + "d");
}

// The missing address is never served, so its row fails, while the HTML page arrives whole and is
// skipped. The outcome is therefore 2 saved, 1 failed and 1 skipped, with a gap at numbers 2 and
// 3.
TEST_F(SaveCommandTest, FailedAndSkippedRowsAreCountedAndKeepTheirNumbers)
{
    m_downloader.serve(QStringLiteral("http://h.example/1.jpg"), SamplePictures::jpeg());
    m_downloader.serve(QStringLiteral("http://h.example/3"), SamplePictures::notAPicture());
    m_downloader.serve(QStringLiteral("http://h.example/4.gif"), SamplePictures::gif());

    const auto outcome = save({QStringLiteral("http://h.example/1.jpg"), QStringLiteral("http://h.example/missing.jpg"),
                               QStringLiteral("http://h.example/3"), QStringLiteral("http://h.example/4.gif")});

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (SaveOutcome{2, 1, 1, folder()}));
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("1.jpg"), QStringLiteral("4.gif")));
}

// The downloader has already written part of a file for each row when it reports failure, so the
// empty folder shows that the command removes what a failed download left at its path.
TEST_F(SaveCommandTest, CutOffDownloadsLeaveNoFilesBehind)
{
    CutOffDownloader downloader;

    const auto outcome =
        save(downloader, {QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/b.jpg")});

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (SaveOutcome{0, 2, 0, folder()}));
    EXPECT_THAT(folderEntries(), IsEmpty());
}

TEST_F(SaveCommandTest, ReportsProgressBeforeTheFirstRowAndAfterEachRow)
{
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());
    m_downloader.serve(QStringLiteral("http://h.example/c.png"), SamplePictures::png());
    std::vector<std::pair<int, int>> calls;

    // The second address is not served and fails, yet the count still moves on: the first number
    // passed is the rows that have ended, not the pictures saved. The leading call with 0 of 3
    // lets a front end show the total at once.
    save({QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/missing.jpg"),
          QStringLiteral("http://h.example/c.png")},
         [&calls](int done, int total) { calls.emplace_back(done, total); });

    EXPECT_THAT(calls, ElementsAre(std::pair(0, 3), std::pair(1, 3), std::pair(2, 3), std::pair(3, 3)));
}

// Refusing the question must end the save before it has any effect: no address is requested, no
// progress is reported, and both old files keep their content.
TEST_F(SaveCommandTest, EarlierPicturesAskOnceAndCancelChangesNothing)
{
    makeFolderWith({{QStringLiteral("1.jpg"), "old one"}, {QStringLiteral("2.gif"), "old two"}});
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());
    m_downloader.serve(QStringLiteral("http://h.example/b.gif"), SamplePictures::gif());
    m_replaceAnswer = false;
    int progressCalls = 0;

    const auto outcome = save({QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/b.gif")},
                              [&progressCalls](int, int) { ++progressCalls; });

    EXPECT_FALSE(outcome);
    EXPECT_EQ(m_lastStart.step, SaveStart::Step::AskReplace);
    EXPECT_EQ(m_questions, 1);
    EXPECT_THAT(m_downloader.requestedAddresses(), IsEmpty());
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("1.jpg"), QStringLiteral("2.gif")));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), "old one");
    EXPECT_EQ(readFile(pathOf(QStringLiteral("2.gif"))), "old two");
    EXPECT_EQ(progressCalls, 0);
}

// Agreeing to replace does not clear the folder up front. The second address is not served, so its
// download fails and 2.jpg must still hold the old bytes, while 1.jpg has the new ones.
TEST_F(SaveCommandTest, OkReplacesEarlierPicturesButAFailedDownloadKeepsItsOldFile)
{
    makeFolderWith({{QStringLiteral("1.jpg"), "old one"}, {QStringLiteral("2.jpg"), "old two"}});
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());
    m_replaceAnswer = true;

    const auto outcome = save({QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/gone.jpg")});

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (SaveOutcome{1, 1, 0, folder()}));
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), SamplePictures::jpeg());
    EXPECT_EQ(readFile(pathOf(QStringLiteral("2.jpg"))), "old two");
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("1.jpg"), QStringLiteral("2.jpg")));
}

// A file counts as an earlier picture when its name is a number from 1 up, without sign or leading
// zero, followed by an extension in the exact form a save writes. So 1.jpeg and 1.JPG do not
// count, since JPEG content is written as .jpg. The number need not be among the rows being saved:
// 17.jpg asks although only two rows are given.
TEST_F(SaveCommandTest, OnlyASavedPictureCountsAsAClash)
{
    // File already in the picture folder, and whether a save of two rows must ask about it.
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("1.jpg"), true},      {QStringLiteral("2.webp"), true}, {QStringLiteral("1.svg"), true},
        {QStringLiteral("2.tif"), true},      {QStringLiteral("17.jpg"), true}, {QStringLiteral("01.jpg"), false},
        {QStringLiteral("1.jpeg"), false},    {QStringLiteral("1.JPG"), false}, {QStringLiteral("notes.txt"), false},
        {QStringLiteral("1.jpg.bak"), false}, {QStringLiteral("0.jpg"), false}, {QStringLiteral("-1.jpg"), false},
    };
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());
    m_downloader.serve(QStringLiteral("http://h.example/b.jpg"), SamplePictures::jpeg());
    for (const auto& [existing, asks] : cases) {
        // Needed because a case without a question goes on to save. After the 01.jpg case the
        // folder holds 1.jpg and 2.jpg, which would make the 1.jpeg case ask wrongly. On the first
        // round the folder does not exist yet, and removeRecursively() returns true for that.
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        makeFolderWith({{existing, "earlier"}});
        m_questions = 0;
        m_replaceAnswer = false;

        const auto outcome = save({QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/b.jpg")});

        // The answer is always no here, so a question means no outcome, and no question means the
        // save ran to its end.
        EXPECT_EQ(m_questions == 1, asks) << existing.toStdString();
        EXPECT_EQ(outcome.has_value(), !asks) << existing.toStdString();
    }
}

// An earlier save of 32 pictures in other types, replaced by a save of two: each number has the new save's one file.
TEST_F(SaveCommandTest, AnAcceptedOverwriteLeavesOneFilePerNumberAndNothingPastTheLast)
{
    std::vector<std::pair<QString, QByteArray>> earlier{{QStringLiteral("1.png"), "old png"},
                                                        {QStringLiteral("2.gif"), "old gif"},
                                                        {QStringLiteral("notes.txt"), "the user's"}};
    // Adds 30 files, numbers 3 to 32, none of which the new save of two rows writes to. They have
    // to go, or the folder would mix pictures of two saves.
    for (int number = 3; number <= 32; ++number)
        earlier.emplace_back(QStringLiteral("%1.jpg").arg(number), "old jpg");
    makeFolderWith(earlier);
    m_downloader.serve(QStringLiteral("http://h.example/a.png"), SamplePictures::jpeg());
    m_downloader.serve(QStringLiteral("http://h.example/b.gif"), SamplePictures::webp());
    m_replaceAnswer = true;

    const auto outcome = save({QStringLiteral("http://h.example/a.png"), QStringLiteral("http://h.example/b.gif")});

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (SaveOutcome{2, 0, 0, folder()}));
    // The new types differ from the old ones, so 1.jpg and 2.webp overwrite nothing by name: 1.png
    // and 2.gif must be removed explicitly. The text file is not a numbered picture and stays.
    EXPECT_THAT(folderEntries(),
                ElementsAre(QStringLiteral("1.jpg"), QStringLiteral("2.webp"), QStringLiteral("notes.txt")));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), SamplePictures::jpeg());
    EXPECT_EQ(readFile(pathOf(QStringLiteral("2.webp"))), SamplePictures::webp());
}

TEST_F(SaveCommandTest, ASecondSaveIntoAFolderInUseIsRefusedAndChangesNothing)
{
    makeFolderWith({{QStringLiteral("1.jpg"), "being written"}});
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());
    // Set to yes so that a question put by mistake would let the save go ahead and be caught by
    // the checks. The last save needs it as well, since 1.jpg is still there and is asked about.
    m_replaceAnswer = true;
    {
        // Stands in for another running save. The inner block limits its lifetime, so the folder
        // is released before the last save of this test.
        const PictureFolderLock firstSave(folder());
        EXPECT_FALSE(save({QStringLiteral("http://h.example/a.jpg")}));
        EXPECT_EQ(m_lastStart.step, SaveStart::Step::FolderInUse);
        EXPECT_EQ(m_lastStart.folder, folder());
        EXPECT_THAT(m_downloader.requestedAddresses(), IsEmpty());
        // The folder in use is detected before the question about earlier pictures, so nobody is
        // asked about a save that cannot start.
        EXPECT_EQ(m_questions, 0);
        EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), "being written");
    }

    // Once the first save has ended, the folder is free again.
    const auto outcome = save({QStringLiteral("http://h.example/a.jpg")});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.jpg"))), SamplePictures::jpeg());
}

TEST_F(SaveCommandTest, MissingParentFoldersAreMade)
{
    m_chosenFolder = m_root.filePath(QStringLiteral("new/deeper"));
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());

    const auto outcome = save({QStringLiteral("http://h.example/a.jpg")});

    ASSERT_TRUE(outcome);
    // folder() cannot be used here, because it is based on m_root and not on the deeper folder
    // chosen above.
    const auto expected = PictureFolderPath(m_root.filePath(QStringLiteral("new/deeper")), kDate);
    EXPECT_EQ(outcome->folder, expected);
    EXPECT_TRUE(QFileInfo::exists(expected + QStringLiteral("/1.jpg")));
}

TEST_F(SaveCommandTest, AFolderThatCannotBeMadeIsAnErrorAndNothingIsDownloaded)
{
    // An ordinary file under the folder's name makes creating the folder fail without relying on
    // permissions, which would not stop a test run as an administrator.
    writeFile(folder(), "a file where the picture folder belongs");
    m_downloader.serve(QStringLiteral("http://h.example/a.jpg"), SamplePictures::jpeg());

    EXPECT_FALSE(save({QStringLiteral("http://h.example/a.jpg")}));

    EXPECT_EQ(m_lastStart.step, SaveStart::Step::FolderNotMade);
    EXPECT_EQ(m_lastStart.folder, folder());
    // Only its presence is checked, as the text comes from the system and differs between
    // platforms.
    EXPECT_FALSE(m_lastStart.reason.isEmpty()) << "the system's reason is missing";
    EXPECT_THAT(m_downloader.requestedAddresses(), IsEmpty());
    EXPECT_EQ(readFile(folder()), "a file where the picture folder belongs");
}

TEST_F(SaveCommandTest, AnEmptyListMakesNoFolder)
{
    const auto outcome = save({});

    EXPECT_FALSE(outcome);
    EXPECT_EQ(m_lastStart.step, SaveStart::Step::NothingToSave);
    // Lists the temporary folder itself rather than the picture folder, so a dated folder made too
    // early would be seen even if it were empty.
    EXPECT_THAT(QDir(m_root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), IsEmpty());
}

} // namespace

TEST_F(SaveCommandTest, KeptPicturesAreWrittenFromTheirBytesAndOnlyTheOthersDownload)
{
    // Separate from m_root, so the store's files never mix with the saved pictures. Declared
    // before the store, so it is destroyed after it.
    QTemporaryDir scratch;
    PictureStore store(scratch.path());
    const QString kept = QStringLiteral("http://h.example/kept.png");
    const QString keptPath = store.newPath();
    writeFile(keptPath, SamplePictures::png());
    // The entry carries both the bytes and the path of their file, and the first field is their
    // size.
    store.put(kept, StoredPicture{SamplePictures::png().size(), {}, keptPath, SamplePictures::png()});
    // Measured, but its bytes were let go: downloaded again.
    const QString dropped = QStringLiteral("http://h.example/dropped.jpg");
    const QString droppedPath = store.newPath();
    writeFile(droppedPath, "old");
    store.put(dropped, StoredPicture{3, {}, droppedPath, "old"});
    store.dropBytes(dropped);
    m_downloader.serve(dropped, SamplePictures::jpeg());
    // The server would now answer differently; the list shows what was measured, so that is what is saved.
    m_downloader.serve(kept, SamplePictures::gif());

    const auto outcome = save(m_downloader, {kept, dropped}, {}, &store);

    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (SaveOutcome{2, 0, 0, folder()}));
    // Only the picture whose bytes were dropped is requested. The kept one is written from the
    // store, which is why 1.png below holds PNG bytes although the downloader would serve a GIF.
    EXPECT_EQ(m_downloader.requestedAddresses(), QStringList{dropped});
    EXPECT_EQ(readFile(pathOf(QStringLiteral("1.png"))), SamplePictures::png());
    EXPECT_EQ(readFile(pathOf(QStringLiteral("2.jpg"))), SamplePictures::jpeg());
    EXPECT_TRUE(QFileInfo::exists(keptPath)) << "the kept bytes serve a later save too";
}

TEST_F(SaveCommandTest, CancelKeepsWhatWasSavedAndLeavesNothingHalfWritten)
{
    const QStringList addresses{QStringLiteral("http://h.example/a.jpg"), QStringLiteral("http://h.example/b.jpg"),
                                QStringLiteral("http://h.example/c.jpg")};
    for (const auto& address : addresses)
        m_downloader.serve(address, SamplePictures::jpeg());
    m_downloader.hold(true);
    SaveCommand command(m_downloader);
    QSignalSpy finished(&command, &SaveCommand::finished);
    ASSERT_EQ(command.start(addresses, m_chosenFolder, kDate).step, SaveStart::Step::Saving);
    // Index 1 is the middle row, so the one finished picture is 2.jpg, with a pending download on
    // either side of it.
    ASSERT_TRUE(m_downloader.finishNext(1));

    command.cancel();

    // Checked without running the event loop: unlike a normal end, cancel() emits finished before
    // it returns.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(command.isRunning());
    // The last field marks the save as cancelled. The two rows stopped halfway count as neither
    // failed nor skipped, so the counts add up to 1 and not to 3.
    EXPECT_EQ(command.outcome(), (SaveOutcome{1, 0, 0, folder(), true}));
    EXPECT_EQ(m_downloader.cancelledCount(), 2);
    EXPECT_EQ(m_downloader.pendingCount(), 0);
    // The picture that arrived before the cancel stays, and since hidden files are listed too,
    // nothing remains of the two stopped downloads.
    EXPECT_THAT(folderEntries(), ElementsAre(QStringLiteral("2.jpg")));
}
