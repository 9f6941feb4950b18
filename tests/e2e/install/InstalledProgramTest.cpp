/*
 * Runs the installed webpix program end to end, from one tree that is installed once for the
 * suite. SetUp stops a test whose install failed and shows cmake's output instead. The batch test
 * derives its expectations from the installed home page itself, then holds the program's JSON
 * summary and the saved files against them.
 */
#include "InstalledTree.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A file that cannot be opened reads as empty. A missing saved picture therefore still differs
// from its source, which has more than 50 KB.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class InstalledProgramTest : public ::testing::Test
{
protected:
    // The tests share this tree, so they must leave it unchanged; reset() removes the temporary
    // prefix once the last test has run.
    static void SetUpTestSuite() { s_tree = std::make_unique<InstalledTree>(); }
    static void TearDownTestSuite() { s_tree.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_tree->installed()) << s_tree->log().toStdString();
    }

    static std::unique_ptr<InstalledTree> s_tree;
};

std::unique_ptr<InstalledTree> InstalledProgramTest::s_tree;

TEST_F(InstalledProgramTest, PrintsItsVersion)
{
    const ProgramRun run = RunProgram(s_tree->programPath(), {QStringLiteral("--version")});
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.describe().toStdString();
    EXPECT_EQ(run.out.trimmed().toStdString(), "webpix " WEBPIX_VERSION);
}

// The installed program collects the pictures of its own home page from the installed tree: the pictures above the
// default minimum of 50 KB, saved in page order as 1.<type>, 2.<type> … with their exact bytes.
TEST_F(InstalledProgramTest, BatchRunSavesTheLargeSamplePicturesOfTheInstalledHomePage)
{
    const QString homePage = QDir(s_tree->pagesDirectory()).filePath(QStringLiteral("home.html"));
    const QStringList pictures = s_tree->homePagePictures();
    QStringList large;
    for (const QString& picture : pictures) {
        // The limit itself does not count as large: a picture of exactly 51200 bytes is left out,
        // one of 51201 bytes is expected to be saved.
        if (QFileInfo(picture).size() > 50 * 1024)
            large << picture;
    }
    // With no large picture the loop at the end would compare nothing and still pass.
    ASSERT_FALSE(large.isEmpty());

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    const ProgramRun run = RunProgram(s_tree->programPath(),
                                      {QStringLiteral("--batch"), QUrl::fromLocalFile(homePage).toString(),
                                       QStringLiteral("--out"), out, QStringLiteral("--json")},
                                      work.path());
    ASSERT_TRUE(run.finished && run.exitCode == 0) << run.describe().toStdString();

    QJsonParseError error;
    // The whole standard output is parsed as one document, so any other text printed there fails
    // the test.
    const QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.describe().toStdString();
    // The default of -1 makes a missing or non-numeric key fail, even where 0 is expected.
    EXPECT_EQ(summary.value(QStringLiteral("found")).toInt(-1), pictures.size());
    EXPECT_EQ(summary.value(QStringLiteral("kept")).toInt(-1), large.size());
    EXPECT_EQ(summary.value(QStringLiteral("saved")).toInt(-1), large.size());
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(-1), 0);
    EXPECT_EQ(summary.value(QStringLiteral("exitCode")).toInt(-1), 0);

    const QDir folder(summary.value(QStringLiteral("folder")).toString());
    EXPECT_EQ(QFileInfo(folder.path()).absolutePath().toStdString(), QDir(out).absolutePath().toStdString());
    EXPECT_TRUE(folder.dirName().startsWith(QLatin1String("QxImg"))) << folder.dirName().toStdString();
    const QStringList saved = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(saved.size(), large.size()) << saved.join(QLatin1Char(' ')).toStdString();
    for (int i = 0; i < large.size(); ++i) {
        const QString suffix = QFileInfo(large[i]).suffix();
        // The number counts the large pictures only: when a small picture comes first and a large
        // .jpg second, the .jpg is expected as 1.jpg.
        const QString name = QStringLiteral("%1.%2").arg(i + 1).arg(suffix);
        EXPECT_EQ(ReadBytes(folder.filePath(name)), ReadBytes(large[i])) << name.toStdString();
    }
}

} // namespace
