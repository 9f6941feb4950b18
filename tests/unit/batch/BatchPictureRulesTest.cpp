// Batch mode's picture rules, names and manifest on a scripted page whose pictures have known types and sizes.
#include "batch/BatchJob.h"

#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "batch/BatchSummary.h"
#include "common/AppError.h"
#include "fakes/FakeBrowserPane.h"
#include "fakes/FakeDownloader.h"
#include "store/PictureStore.h"
#include "support/Files.h"
#include "support/QtPrinters.h"
#include "support/TestPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The run's date, given to BatchJob::run and repeated as the ending of the picture folder's name,
// so pictureFolder() finds what the job wrote: "QxImg20240105".
const QString kDate = QStringLiteral("20240105");
const QString kHost = QStringLiteral("http://img.example/");

// Writes a one-frame GIF by hand. The size appears twice, for the screen and for the frame, low
// byte first: gif(20, 10) writes 14 00 0A 00 in both places. Two bytes hold a side, so 65535 is
// the largest.
QByteArray gif(int width, int height)
{
    // The declared return type makes the sum a QByteArray at once; where Qt's string builder is
    // switched on, a deduced type would be an unevaluated expression instead.
    const auto le16 = [](int value) -> QByteArray { return QByteArray(1, char(value & 0xFF)) + char(value >> 8); };
    // The byte counts are given because the literals hold zero bytes, at which a plain conversion
    // from a C string would stop.
    return "GIF89a" + le16(width) + le16(height) + QByteArray("\x00\x00\x00", 3) + "," + QByteArray(4, '\0') +
           le16(width) + le16(height) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

// Writes the header of an extended WebP without picture data, enough to read a type and a size but
// no pixels. The format stores each side less one in three bytes, low byte first: 300 x 200
// becomes 2B 01 00 and C7 00 00.
QByteArray webp(int width, int height)
{
    const auto le24 = [](int value) -> QByteArray {
        return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF) + char(value >> 16);
    };
    // The two length fields fit this exact layout: 1E is the 30 bytes after the first eight, 0A
    // the 10 bytes of flags and size in the VP8X chunk. Adding or removing bytes means changing
    // them too.
    return "RIFF" + QByteArray("\x1E\0\0\0", 4) + "WEBPVP8X" + QByteArray("\x0A\0\0\0", 4) + QByteArray(4, '\0') +
           le24(width - 1) + le24(height - 1) + QByteArray(8, '\0');
}

// Lower-case hexadecimal, 64 characters, in the form the manifest uses; the naming cases take its
// first eight for {sha8}.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// At least `size` bytes: decoders ignore what follows the end of a picture.
QByteArray padded(const QByteArray& bytes, int size)
{
    // qMax keeps the count from going negative, so a picture already longer than `size` comes back
    // unchanged.
    return bytes + QByteArray(qMax(0, size - int(bytes.size())), '\0');
}

// The page: positions 1 to 9 in document order, then a CSS background picture. Only the big picture and the photo
// are larger than 1 KB.
const QByteArray kBig = padded(FilledPicture(400, 300, "PNG"), 3000);
const QByteArray kSmall = FilledPicture(40, 30, "PNG", Qt::darkRed);
const QByteArray kPhoto = padded(FilledPicture(640, 480, "JPG"), 3000);
const QByteArray kResponsiveSmall = FilledPicture(100, 50, "JPG", Qt::yellow);
// Shares no size with the small variant at the same position, so a width of 800 in the manifest
// proves which of the two was downloaded.
const QByteArray kResponsiveLarge = FilledPicture(800, 400, "JPG", Qt::blue);
const QByteArray kAnimation = gif(20, 10);
const QByteArray kNoFrame = QByteArray::fromHex("FFD8FFFE0005414243FFD9"); // a JPEG that tells no size
const QByteArray kBackground = webp(300, 200);

// Each test starts from the page built in SetUp, changes m_options or the page, calls run(), then
// compares three results: the files in the picture folder, the manifest inside m_summary's JSON
// and the summary's own fields. Positions count the page's pictures from 1, while file numbers
// count those that were saved, so the two drift apart after a dropped or failed picture.
class BatchPictureRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        m_previousFolder = QDir::currentPath();
        // The temporary folder becomes the current one, so a file written to a relative path would
        // land where a test can see it. TearDown goes back before m_work is destroyed, as some
        // systems refuse to remove a folder that is in use as the current one.
        QDir::setCurrent(m_work.path());
        m_options.action = BatchOptions::Action::Run;
        // At this minimum none of the page's pictures is dropped for its byte size, which leaves
        // the other rules to be seen on their own. Tests of the byte rule set "1".
        m_options.minimum = SizeMinimum::fromText(QStringLiteral("0"));
        m_options.outputFolder = m_work.filePath(QStringLiteral("out"));
        m_pane.setCurrentUrl(QUrl(QStringLiteral("http://shop.example/item.html")));

        add(QStringLiteral("big.png"), kBig);                 // 1
        add(QStringLiteral("small.png"), kSmall);             // 2
        add(QStringLiteral("photo.jpg"), kPhoto);             // 3
        add(QStringLiteral("copy-of-big"), kBig);             // 4: the bytes of 1 at another address
        add(QStringLiteral("photo.jpg"), kPhoto);             // 5: the address of 3 again
        add(QStringLiteral("r-small.jpg"), kResponsiveSmall); // 6: srcset 100w, 400w, 800w
        // Empty bytes tell add() to put the picture on the page without serving its address; the
        // manifest then reports "HTTP 404".
        add(QStringLiteral("gone.png"), {});                  // 7: cannot be downloaded
        add(QStringLiteral("anim.gif"), kAnimation);          // 8
        add(QStringLiteral("noframe.jpg"), kNoFrame);         // 9
        // Served although no test expects it: if the middle candidate were taken for position 6,
        // its width of 400 would show in the manifest or fail the 500 pixel rule.
        m_downloader.serve(kHost + QStringLiteral("r-medium.jpg"), FilledPicture(400, 200, "JPG"));
        m_downloader.serve(kHost + QStringLiteral("r-large.jpg"), kResponsiveLarge);
        // The key is a zero-based index into m_pane.pictures, so 5 means position 6. Inserting a
        // picture before r-small.jpg above would require a new key.
        m_pane.largestCandidates.insert(5, kHost + QStringLiteral("r-large.jpg"));
        // Kept apart from the nine pictures; it becomes position 10 when the backgrounds rule is
        // on and is absent from the manifest otherwise.
        m_pane.backgrounds.append(PictureElement{QString(), kHost + QStringLiteral("bg.webp")});
        m_downloader.serve(kHost + QStringLiteral("bg.webp"), kBackground);
    }
    // gtest calls this before the fixture's members are destroyed, so the current folder is left
    // while m_work still exists.
    void TearDown() override { QDir::setCurrent(m_previousFolder); }

    void add(const QString& name, const QByteArray& bytes)
    {
        // The page entry is added whether or not the address is served, which is how a picture
        // that fails to download is set up.
        m_pane.pictures.append(PictureElement{QString(), kHost + name});
        if (!bytes.isEmpty())
            m_downloader.serve(kHost + name, bytes);
    }

    // Computed from the current options at each call; with the fixture's values it ends in
    // "out/QxImg20240105".
    QString pictureFolder() const { return m_options.outputFolder + QStringLiteral("/QxImg") + kDate; }

    // Builds a new job for each call, but the page, downloader, store and summary are shared
    // between calls. A test that runs twice therefore assigns an empty summary in between. An
    // AppError thrown by the job passes through to the test.
    void run()
    {
        BatchJob job(m_pane, m_downloader, m_store, m_progress);
        job.run(m_options, kDate, m_summary);
    }

    // Sorted by name, so expected lists must be too: "moon-1-2.jpg" comes before "moon-1.txt"
    // because '-' sorts before '.'. A folder that does not exist gives an empty list. Hidden files
    // are not listed, so a picture saved under a hidden name shows up as missing.
    QStringList savedFiles() const { return QDir(pictureFolder()).entryList(QDir::Files, QDir::Name); }

    // The manifest as the summary's JSON gives it.
    QJsonArray pictures() const
    {
        // Parses the summary afresh at each call. A summary without "pictures" yields an empty
        // array rather than an error, so tests assert the size before they look at entries.
        return QJsonDocument::fromJson(m_summary.toJson()).object().value(QStringLiteral("pictures")).toArray();
    }

    QTemporaryDir m_work;
    QTemporaryDir m_scratch;
    // Takes its folder from m_scratch and so must stay declared after it. That folder is separate
    // from m_work, which lets a test list m_work without meeting the store's files.
    PictureStore m_store{m_scratch.path()};
    QString m_previousFolder;
    QWidget m_parent;
    // Receives the address of m_parent, hence the order: the pane is built after the widget and
    // destroyed before it.
    FakeBrowserPane m_pane{&m_parent};
    FakeDownloader m_downloader;
    // Discards what the job reports; BatchRunawayPatternTest uses a progress of its own to read
    // that text.
    BatchProgress m_progress{false, [](const QByteArray&) {}};
    BatchOptions m_options;
    BatchSummary m_summary;
};

// Compares whole JSON objects, so a missing, extra or differently typed key fails. Position 7
// cannot be downloaded and takes no file number: the GIF at position 8 is number 7 and is saved as
// "7.gif".
TEST_F(BatchPictureRulesTest, TheManifestDescribesEveryPictureInDocumentOrder)
{
    m_options.json = true;
    m_options.minimum = SizeMinimum::fromText(QStringLiteral("-1")); // every measured picture is listed
    run();

    // Builds the expected entry of a saved picture. A default QSize is invalid and turns into null
    // for both width and height, as for noframe.jpg: the keys are still there, and the type is
    // still known.
    const auto measured = [](int position, const char* name, const QByteArray& bytes, const char* type, QSize size,
                             int number, const char* file) {
        return QJsonObject{
            {QStringLiteral("position"), position},
            {QStringLiteral("address"), QString(kHost + QString::fromLatin1(name))},
            {QStringLiteral("bytes"), double(bytes.size())},
            {QStringLiteral("kept"), true},
            {QStringLiteral("status"), QStringLiteral("saved")},
            {QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("width"), size.isValid() ? QJsonValue(size.width()) : QJsonValue()},
            {QStringLiteral("height"), size.isValid() ? QJsonValue(size.height()) : QJsonValue()},
            {QStringLiteral("sha256"), sha256(bytes)},
            {QStringLiteral("number"), number},
            {QStringLiteral("file"), QString::fromLatin1(file)},
        };
    };
    // The fourth entry has type "png" and file "4.png" though its address has no extension, so
    // both come from the bytes. The failed entry has null bytes and a reason, and lacks the keys
    // that need the content, such as type and sha256.
    const QJsonArray expected{
        measured(1, "big.png", kBig, "png", QSize(400, 300), 1, "1.png"),
        measured(2, "small.png", kSmall, "png", QSize(40, 30), 2, "2.png"),
        measured(3, "photo.jpg", kPhoto, "jpg", QSize(640, 480), 3, "3.jpg"),
        measured(4, "copy-of-big", kBig, "png", QSize(400, 300), 4, "4.png"),
        measured(5, "photo.jpg", kPhoto, "jpg", QSize(640, 480), 5, "5.jpg"),
        measured(6, "r-small.jpg", kResponsiveSmall, "jpg", QSize(100, 50), 6, "6.jpg"),
        QJsonObject{
            {QStringLiteral("position"), 7},
            {QStringLiteral("address"), QString(kHost + QStringLiteral("gone.png"))},
            {QStringLiteral("bytes"), QJsonValue()},
            {QStringLiteral("kept"), false},
            {QStringLiteral("status"), QStringLiteral("failed")},
            {QStringLiteral("reason"), QStringLiteral("HTTP 404")},
        },
        measured(8, "anim.gif", kAnimation, "gif", QSize(20, 10), 7, "7.gif"),
        measured(9, "noframe.jpg", kNoFrame, "jpg", QSize(), 8, "8.jpg"),
    };
    ASSERT_TRUE(m_summary.hasPictures);
    // Stops the test on a different length, so that the loop below does not read past the end of
    // the shorter array.
    ASSERT_EQ(pictures().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pictures().at(i).toObject(), expected.at(i).toObject()) << "position " << i + 1;
    // Without a rule the files are named as always.
    EXPECT_EQ(savedFiles(), (QStringList{"1.png", "2.png", "3.jpg", "4.png", "5.jpg", "6.jpg", "7.gif", "8.jpg"}));
    // Counts in the raw text, because a parsed object would hide a key that was written twice.
    EXPECT_EQ(m_summary.toJson().count("\"pictures\":["), 1);
}

// A picture dropped for its byte size has been downloaded and measured, so its entry still tells
// type, size and hash. Positions 1, 3, 4 and 5 remain and are numbered 1 to 4 without gaps.
TEST_F(BatchPictureRulesTest, TheManifestDescribesThePicturesBelowTheMinimumToo)
{
    m_options.json = true;
    m_options.minimum = SizeMinimum::fromText(QStringLiteral("1")); // only the big picture and the photo are larger
    run();

    const QJsonArray manifest = pictures();
    ASSERT_EQ(manifest.size(), 9);
    // Index 1 is position 2, small.png; index 7 further down is position 8, the GIF.
    const QJsonObject small = manifest.at(1).toObject();
    EXPECT_EQ(small.value(QStringLiteral("status")).toString(), QStringLiteral("dropped"));
    EXPECT_EQ(small.value(QStringLiteral("dropped")).toString(), QStringLiteral("size"));
    EXPECT_EQ(small.value(QStringLiteral("type")).toString(), QStringLiteral("png"));
    EXPECT_EQ(small.value(QStringLiteral("width")).toInt(), 40);
    EXPECT_EQ(small.value(QStringLiteral("sha256")).toString(), sha256(kSmall));
    const QJsonObject animation = manifest.at(7).toObject();
    EXPECT_EQ(animation.value(QStringLiteral("type")).toString(), QStringLiteral("gif"));
    EXPECT_EQ(animation.value(QStringLiteral("height")).toInt(), 10);
    EXPECT_EQ(savedFiles(), (QStringList{"1.png", "2.jpg", "3.png", "4.jpg"}));
}

// Leaves the json option at its default. The summary then has neither the "pictures" key nor any
// time spent on the manifest.
TEST_F(BatchPictureRulesTest, WithoutJsonThereIsNoManifest)
{
    run();
    EXPECT_FALSE(m_summary.hasPictures);
    EXPECT_FALSE(m_summary.toJson().contains("pictures"));
    EXPECT_EQ(m_summary.manifestSeconds, 0);
}

// One row of the table below: a change to the fixture's options and the complete outcome expected
// from it. A picture that passes appears in `files`, one that a rule removes in `dropped`;
// gone.png belongs to neither, since it fails instead of being dropped.
struct RuleCase
{
    const char* name;
    // Runs after SetUp and after json is switched on, so it starts from the fixture's options and
    // states just what differs.
    std::function<void(BatchOptions&)> set;
    // What the picture folder holds afterwards, with the bytes each file must hold.
    QList<QPair<QString, QByteArray>> files;
    // Pictures left off the list: "position:why".
    QStringList dropped;
    // Pictures kept although a pixel rule could not read their size, by position.
    QList<int> sizeUnknown = {};
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the namespace of RuleCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to the existing fixture. WithParamInterface is used because TestWithParam
// would bring in a second ::testing::Test base.
class BatchPictureRuleCaseTest : public BatchPictureRulesTest, public ::testing::WithParamInterface<RuleCase>
{
};

// Checks a case from both sides: the folder must hold exactly the listed files with the listed
// bytes, and the manifest must give exactly the listed reasons.
TEST_P(BatchPictureRuleCaseTest, SavesWhatTheRulesLetThroughUnderItsName)
{
    const RuleCase& c = GetParam();
    m_options.json = true;
    c.set(m_options);
    run();

    QStringList expectedFiles;
    for (const auto& [file, bytes] : c.files) {
        expectedFiles.append(file);
        EXPECT_EQ(readFile(pictureFolder() + QLatin1Char('/') + file), bytes) << file.toStdString();
    }
    // Cases list files in page order while savedFiles() sorts by name; "img.example-2.png" goes
    // before "img.example.png", for example.
    expectedFiles.sort();
    EXPECT_EQ(savedFiles(), expectedFiles);
    // Both counts must equal the number of files: what the rules kept was also written.
    EXPECT_EQ(m_summary.kept, c.files.size());
    EXPECT_EQ(m_summary.saved, c.files.size());

    QStringList dropped;
    QList<int> sizeUnknown;
    const QJsonArray manifest = pictures();
    for (const QJsonValue& value : manifest) {
        const QJsonObject picture = value.toObject();
        const int position = picture.value(QStringLiteral("position")).toInt();
        // A failed picture has no "dropped" key, which is why no case mentions position 7.
        if (picture.contains(QStringLiteral("dropped"))) {
            QString entry =
                QStringLiteral("%1:%2").arg(position).arg(picture.value(QStringLiteral("dropped")).toString());
            // The number is the position of the earlier picture, not its file number: copy-of-big
            // gives "4:duplicate of 1".
            if (picture.contains(QStringLiteral("duplicateOf")))
                entry += QStringLiteral(" of %1").arg(picture.value(QStringLiteral("duplicateOf")).toInt());
            dropped.append(entry);
        }
        // A missing key reads as false, so pictures without the flag are passed over.
        if (picture.value(QStringLiteral("sizeUnknown")).toBool())
            sizeUnknown.append(position);
    }
    // Compared without sorting, as the manifest follows the page; a case must list its positions
    // in rising order.
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(sizeUnknown, c.sizeUnknown);
}

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The pixel minimums include their own value: with minWidth 100 the 100 x 50 picture stays while
// widths 40 and 20 go. The type rule looks at the bytes, so copy-of-big passes as "png". Names
// that clash get a suffix counted per extension: under {host} the first PNG is "img.example.png",
// the second "img.example-2.png", yet the first JPEG is still "img.example.jpg". The function at
// the end names the tests, so a case's name must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Options, BatchPictureRuleCaseTest,
    ::testing::Values(
        RuleCase{"minWidth",
                 [](BatchOptions& o) { o.rules.minWidth = 100; },
                 {{s("1.png"), kBig}, {s("2.jpg"), kPhoto}, {s("3.png"), kBig}, {s("4.jpg"), kPhoto},
                  {s("5.jpg"), kResponsiveSmall}, {s("6.jpg"), kNoFrame}},
                 {s("2:width"), s("8:width")},
                 {9}},
        RuleCase{"minHeight",
                 [](BatchOptions& o) { o.rules.minHeight = 300; },
                 {{s("1.png"), kBig}, {s("2.jpg"), kPhoto}, {s("3.png"), kBig}, {s("4.jpg"), kPhoto},
                  {s("5.jpg"), kNoFrame}},
                 {s("2:height"), s("6:height"), s("8:height")},
                 {9}},
        RuleCase{"minKbComesFirst",
                 [](BatchOptions& o) {
                     // The byte rule decides before the pixel rule. noframe.jpg would otherwise be
                     // kept with its size marked unknown; here it is dropped for "size" and the
                     // list of unknown sizes stays empty.
                     o.minimum = SizeMinimum::fromText(s("1"));
                     o.rules.minWidth = 1;
                 },
                 {{s("1.png"), kBig}, {s("2.jpg"), kPhoto}, {s("3.png"), kBig}, {s("4.jpg"), kPhoto}},
                 {s("2:size"), s("6:size"), s("8:size"), s("9:size")}},
        RuleCase{"typeByContent",
                 [](BatchOptions& o) { o.rules.types = {s("png"), s("gif")}; },
                 {{s("1.png"), kBig}, {s("2.png"), kSmall}, {s("3.png"), kBig}, {s("4.gif"), kAnimation}},
                 {s("3:type"), s("5:type"), s("6:type"), s("9:type")}},
        RuleCase{"unique",
                 [](BatchOptions& o) { o.rules.unique = true; },
                 {{s("1.png"), kBig}, {s("2.png"), kSmall}, {s("3.jpg"), kPhoto}, {s("4.jpg"), kResponsiveSmall},
                  {s("5.gif"), kAnimation}, {s("6.jpg"), kNoFrame}},
                 {s("4:duplicate of 1"), s("5:duplicate of 3")}},
        RuleCase{"nameByStem",
                 [](BatchOptions& o) { o.nameTemplate = s("{stem}"); },
                 {{s("big.png"), kBig}, {s("small.png"), kSmall}, {s("photo.jpg"), kPhoto},
                  {s("copy-of-big.png"), kBig}, {s("photo-2.jpg"), kPhoto}, {s("r-small.jpg"), kResponsiveSmall},
                  {s("anim.gif"), kAnimation}, {s("noframe.jpg"), kNoFrame}},
                 {}},
        RuleCase{"nameByNumberSizeAndHash",
                 [](BatchOptions& o) {
                     // {n:03} pads the number to three digits and counts kept pictures: positions
                     // 3, 6, 8 and 9 become 001 to 004. An unknown size leaves {w} and {h} empty,
                     // hence "004_x_" for noframe.jpg.
                     o.nameTemplate = s("{n:03}_{w}x{h}_{sha8}");
                     o.rules.types = {s("gif"), s("jpg")};
                     // Position 4 repeats position 1 but is reported as "type", since the type
                     // rule has already removed it; position 5 passes that rule and is reported as
                     // a duplicate of 3.
                     o.rules.unique = true;
                 },
                 {{s("001_640x480_") + sha256(kPhoto).left(8) + s(".jpg"), kPhoto},
                  {s("002_100x50_") + sha256(kResponsiveSmall).left(8) + s(".jpg"), kResponsiveSmall},
                  {s("003_20x10_") + sha256(kAnimation).left(8) + s(".gif"), kAnimation},
                  {s("004_x_") + sha256(kNoFrame).left(8) + s(".jpg"), kNoFrame}},
                 {s("1:type"), s("2:type"), s("4:type"), s("5:duplicate of 3")}},
        RuleCase{"nameByHost",
                 [](BatchOptions& o) { o.nameTemplate = s("{host}"); },
                 {{s("img.example.png"), kBig}, {s("img.example-2.png"), kSmall}, {s("img.example.jpg"), kPhoto},
                  {s("img.example-3.png"), kBig}, {s("img.example-2.jpg"), kPhoto},
                  {s("img.example-3.jpg"), kResponsiveSmall}, {s("img.example.gif"), kAnimation},
                  {s("img.example-4.jpg"), kNoFrame}},
                 {}},
        RuleCase{"largestCandidate",
                 [](BatchOptions& o) {
                     // Position 6 is fetched as the 800 pixel candidate in place of the 100 pixel
                     // one, so it passes the width rule below and is saved as "3.jpg".
                     o.rules.largestCandidates = true;
                     o.rules.minWidth = 500;
                 },
                 {{s("1.jpg"), kPhoto}, {s("2.jpg"), kPhoto}, {s("3.jpg"), kResponsiveLarge}, {s("4.jpg"), kNoFrame}},
                 {s("1:width"), s("2:width"), s("4:width"), s("8:width")},
                 {9}},
        RuleCase{"backgroundsAfterTheImages",
                 [](BatchOptions& o) {
                     // The background follows the images at position 10, but it is the first
                     // picture kept and so gets number 1.
                     o.rules.backgrounds = true;
                     o.rules.types = {s("webp")};
                 },
                 {{s("1.webp"), kBackground}},
                 {s("1:type"), s("2:type"), s("3:type"), s("4:type"), s("5:type"), s("6:type"), s("8:type"),
                  s("9:type")}}),
    [](const ::testing::TestParamInfo<RuleCase>& tested) { return std::string(tested.param.name); });

TEST_F(BatchPictureRulesTest, TheBackgroundPictureIsTheLastOfThePage)
{
    m_options.json = true;
    m_options.rules.backgrounds = true;
    m_options.rules.largestCandidates = true;
    run();
    const QJsonArray manifest = pictures();
    ASSERT_EQ(manifest.size(), 10);
    const QJsonObject last = manifest.last().toObject();
    EXPECT_EQ(last.value(QStringLiteral("address")).toString(), kHost + QStringLiteral("bg.webp"));
    EXPECT_EQ(last.value(QStringLiteral("type")).toString(), QStringLiteral("webp"));
    EXPECT_EQ(last.value(QStringLiteral("width")).toInt(), 300);
    EXPECT_EQ(last.value(QStringLiteral("height")).toInt(), 200);
    // Index 5 is position 6, where the largest candidate has replaced the 100 pixel picture. The
    // background rule and the candidate rule work in the same run.
    EXPECT_EQ(manifest.at(5).toObject().value(QStringLiteral("width")).toInt(), 800);
}

// The stem is taken from the percent-decoded address, so separators, leading dots and control
// characters can reach the name template. The test pins the resulting names and then checks that
// nothing was written outside the picture folder.
TEST_F(BatchPictureRulesTest, HostileStemsAreSavedInsideThePictureFolder)
{
    m_pane.pictures.clear();
    const QStringList hostile{
        s("%2E%2E%2F%2E%2E%2Fescape.png"), // ../../escape: the address itself climbs
        s("..%5C..%5Cwin.png"),            // ..\..\win
        s("%2Ehidden.png"),                // .hidden
        s("line%0Abreak.png"),             // a control character
        s("%2E%2E.png"),                   // ..: nothing is left
        s("x") + QString(300, QLatin1Char('y')) + s(".png"),
    };
    for (int i = 0; i < hostile.size(); ++i)
        add(hostile.at(i), FilledPicture(10 + i, 10, "PNG"));
    m_options.nameTemplate = s("{stem}");
    run();

    // The count also covers the leading dot: a file saved as ".hidden.png" would not be listed on
    // systems where a dot hides it, leaving five names instead of six.
    const QStringList files = savedFiles();
    EXPECT_EQ(files.size(), hostile.size());
    EXPECT_TRUE(files.contains(s("escape.png")));
    EXPECT_TRUE(files.contains(s("_._win.png")));
    EXPECT_TRUE(files.contains(s("hidden.png")));
    EXPECT_TRUE(files.contains(s("line_break.png")));
    // A stem with nothing left falls back to the picture's number, here 5.
    EXPECT_TRUE(files.contains(s("5.png")));
    // The limit is on UTF-8 bytes and includes the extension; the last address has a stem of 301
    // characters and must be shortened to meet it.
    for (const QString& file : files)
        EXPECT_LE(file.toUtf8().size(), 200) << file.toStdString();
    // Nothing landed beside the picture folder or above it.
    EXPECT_EQ(QDir(m_options.outputFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{s("QxImg") + kDate});
    // m_work is also the current folder, so a file written to a relative path would appear here
    // beside "out".
    EXPECT_EQ(QDir(m_work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{s("out")});
}

} // namespace

namespace {

// Three runs over the same folder: the first saves sun.png, the second must throw and leave it
// alone, the third has `overwrite` set and replaces it.
TEST_F(BatchPictureRulesTest, NamedPicturesOfAnEarlierSaveStayUnlessTheCommandLineConsents)
{
    m_pane.pictures.clear();
    add(QStringLiteral("sun.png"), kBig);
    m_options.nameTemplate = QStringLiteral("{stem}");
    run();
    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("sun.png")});

    // The same address now gives other bytes, so reading the file afterwards tells whether the old
    // or the new picture is there.
    m_downloader.serve(kHost + QStringLiteral("sun.png"), kSmall);
    // run() fills the shared summary, so the results of the previous run are cleared first.
    m_summary = {};
    EXPECT_THROW(run(), AppError);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/sun.png")), kBig);

    m_options.overwrite = true;
    m_summary = {};
    run();
    EXPECT_EQ(savedFiles(), QStringList{QStringLiteral("sun.png")});
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/sun.png")), kSmall);
}

// A nightly re-run of a page that gained pictures: the archive skips what earlier runs saved (recorded addresses are
// not even downloaded; other addresses with recorded bytes are dropped once measured), and --continue numbers the
// new pictures after the folder's highest number, leaving the earlier ones as they are.
TEST_F(BatchPictureRulesTest, ArchiveAndContinueSaveOnlyWhatIsNew)
{
    m_pane.pictures.clear();
    add(QStringLiteral("big.png"), kBig);
    add(QStringLiteral("photo.jpg"), kPhoto);
    // The archive lies beside the output folder and outlives the first run, which is how the
    // second run knows the addresses and bytes already saved.
    m_options.archiveFile = m_work.filePath(QStringLiteral("archive.jsonl"));
    m_options.json = true;
    run();
    ASSERT_EQ(savedFiles(), (QStringList{QStringLiteral("1.png"), QStringLiteral("2.jpg")}));

    // The page gains two pictures, one of them the bytes of the first at another address.
    add(QStringLiteral("anim.gif"), kAnimation);
    add(QStringLiteral("copy-of-big"), kBig);
    // Forgets the first run's requests, so that the list checked below shows what the second run
    // asked for.
    m_downloader.clearLog();
    m_summary = {};
    m_options.continueSave = true;
    run();

    // copy-of-big is requested because its address is new; its bytes must be there before they can
    // be recognised as recorded.
    EXPECT_EQ(m_downloader.requestedAddresses(),
              (QStringList{kHost + QStringLiteral("anim.gif"), kHost + QStringLiteral("copy-of-big")}));
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.png"), QStringLiteral("2.jpg"), QStringLiteral("3.gif")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/1.png")), kBig);
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/3.gif")), kAnimation);
    const QJsonArray manifest = pictures();
    ASSERT_EQ(manifest.size(), 4);
    // These are array indexes from 0: big.png, photo.jpg and copy-of-big. The new GIF is at index
    // 2 and continues the folder's numbers as 3.
    for (int position : {0, 1, 3}) {
        EXPECT_EQ(manifest.at(position).toObject().value(QStringLiteral("status")).toString(),
                  QStringLiteral("dropped"))
            << position;
        EXPECT_EQ(manifest.at(position).toObject().value(QStringLiteral("dropped")).toString(),
                  QStringLiteral("archived"))
            << position;
    }
    EXPECT_EQ(manifest.at(2).toObject().value(QStringLiteral("file")).toString(), QStringLiteral("3.gif"));
    EXPECT_EQ(m_summary.exitCode, 0);

    // Three lines, one per saved picture, whole JSON objects.
    const QList<QByteArray> lines = readFile(m_options.archiveFile).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(2)).object().value(QStringLiteral("sha256")).toString(),
              sha256(kAnimation));
}

// The pictures are saved, but the archive cannot record them (here a folder has taken its place meanwhile): the run
// ends with 1 and names each picture a later run would save again.
TEST_F(BatchPictureRulesTest, PicturesTheArchiveCouldNotRecordAreNamedAndTheRunEndsWithOne)
{
    m_pane.pictures.clear();
    add(QStringLiteral("big.png"), kBig);
    add(QStringLiteral("photo.jpg"), kPhoto);
    m_options.archiveFile = m_work.filePath(QStringLiteral("archive.jsonl"));
    // Queued instead of done at once, so it takes effect when run() first processes events. The
    // run thus starts with a usable archive path and meets a folder there when it comes to record
    // the pictures.
    QTimer::singleShot(0, [this] {
        QFile::remove(m_options.archiveFile);
        QDir().mkdir(m_options.archiveFile);
    });

    run();

    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("1.png"), QStringLiteral("2.jpg")}));
    EXPECT_EQ(m_summary.exitCode, 1);
    EXPECT_EQ(m_summary.unrecorded,
              (QStringList{kHost + QStringLiteral("big.png"), kHost + QStringLiteral("photo.jpg")}));
    // arg() replaces both %1 markers with the host in one call. The lines must be the last of the
    // text, in page order.
    EXPECT_TRUE(m_summary.toText().endsWith(
        QStringLiteral("not recorded:     %1big.png\nnot recorded:     %1photo.jpg\n").arg(kHost)))
        << m_summary.toText().toStdString();
}

// A name counts as taken even when the file in the folder has another extension: moon-1.txt makes
// the new JPEG "moon-1-2.jpg". The second picture has number 2, so "sun-2.png" is free and needs
// no suffix.
TEST_F(BatchPictureRulesTest, ContinuedNamesTakeNoNameTheFolderHas)
{
    m_pane.pictures.clear();
    add(QStringLiteral("sun.png"), kBig);
    m_options.nameTemplate = QStringLiteral("{stem}-{n}");
    run();
    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("sun-1.png")});

    m_pane.pictures.clear();
    add(QStringLiteral("moon.jpg"), kPhoto);
    add(QStringLiteral("sun.png"), kSmall);
    m_options.continueSave = true;
    m_summary = {};
    // Stands for a file that the job did not save. Opening it for writing is enough to create it,
    // empty.
    QFile user(pictureFolder() + QStringLiteral("/moon-1.txt"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.close();
    run();
    // No numbered picture yet ("sun-1" is no number), so {n} starts at 1 again; the names the folder has get -2.
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("moon-1-2.jpg"), QStringLiteral("moon-1.txt"),
                                         QStringLiteral("sun-1.png"), QStringLiteral("sun-2.png")}));
    EXPECT_EQ(readFile(pictureFolder() + QStringLiteral("/sun-1.png")), kBig);
}

// --exclude and --match with a pattern that backtracks without end: an address whose search the regular-expression
// engine gives up is never let through, and the pattern is named once; given up in the first addresses already,
// the pattern is at fault and the run ends before anything is downloaded.
class BatchRunawayPatternTest : public BatchPictureRulesTest
{
protected:
    // Forty letters a followed by a name that must not start with a or b. The nested repeat in
    // m_pattern can divide those letters in a huge number of ways and, finding no b, tries them
    // until the engine's limit ends the search.
    static QString runaway(const char* name) { return kHost + QString(40, QLatin1Char('a')) + QLatin1String(name); }

    // Does what run() does, but with a progress that collects its text, so a test can read the
    // warnings. The text is returned after the job has finished.
    QByteArray runWithProgress()
    {
        QByteArray written;
        BatchProgress progress(false, [&written](const QByteArray& text) { written += text; });
        BatchJob job(m_pane, m_downloader, m_store, progress);
        job.run(m_options, kDate, m_summary);
        return written;
    }

    // The second alternative matches ordinary addresses ending in ".gif", so a test can see that
    // the pattern still works where the engine does not give up.
    const QString m_pattern = QStringLiteral("(a+)+b|\\.gif$");
};

TEST_F(BatchRunawayPatternTest, AnAddressGivenUpIsLeftOutWithOneWarning)
{
    add(QStringLiteral("!1.png"), kBig);
    // Replaces the address that add() built. The picture is the tenth on the page, which is where
    // the "1 of 10 addresses" in the warning comes from.
    m_pane.pictures.last().src = runaway("!1.png");
    // Served so that a request would succeed; its absence from the log then comes from the rule
    // alone.
    m_downloader.serve(runaway("!1.png"), kBig);
    m_options.rules.addresses.exclude = QRegularExpression(m_pattern);

    const QByteArray progress = runWithProgress();

    // The three outcomes side by side: a search given up leaves the address out, no match lets
    // big.png through, and a real match excludes anim.gif.
    EXPECT_FALSE(m_downloader.requestedAddresses().contains(runaway("!1.png")));
    EXPECT_TRUE(m_downloader.requestedAddresses().contains(kHost + QStringLiteral("big.png")));
    EXPECT_FALSE(m_downloader.requestedAddresses().contains(kHost + QStringLiteral("anim.gif")));
    EXPECT_EQ(progress.count("regular-expression engine gave up"), 1) << progress.toStdString();
    EXPECT_TRUE(progress.contains("webpix: --exclude \"(a+)+b|\\.gif$\": the regular-expression engine gave up its "
                                  "search in 1 of 10 addresses (its match limit); they are left out\n"))
        << progress.toStdString();
}

TEST_F(BatchRunawayPatternTest, APatternGivenUpInTheFirstAddressesEndsTheRunBeforeAnyDownload)
{
    // The background goes too, leaving a page whose addresses are solely those added below.
    m_pane.pictures.clear();
    m_pane.backgrounds.clear();
    // Four addresses, while the message speaks of the first 3: the run ends at the third in a row
    // and does not wait for the rest of the page.
    for (const char* name : {"!1.png", "!2.png", "!3.png", "!4.png"}) {
        m_pane.pictures.append(PictureElement{QString(), runaway(name)});
        m_downloader.serve(runaway(name), kBig);
    }
    m_options.rules.addresses.match = QRegularExpression(m_pattern);

    // Caught by hand because the text of the error is checked, which EXPECT_THROW cannot do.
    try {
        run();
        FAIL() << "the run went on";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("--match \"(a+)+b|\\.gif$\": the regular-expression engine gave up its "
                                 "search in the first 3 addresses of the page (its match limit: the "
                                 "pattern backtracks without end, as nested repeats such as (a+)+ "
                                 "do); nothing was downloaded; write the pattern without such "
                                 "repeats"));
    }
    // The pattern is judged before the first request and before the picture folder is created, so
    // a run that ends here leaves nothing behind in the output.
    EXPECT_TRUE(m_downloader.requestedAddresses().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pictureFolder()));
}

} // namespace
