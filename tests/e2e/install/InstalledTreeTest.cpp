/*
 * Checks what `cmake --install` puts into a prefix: the exact set of files, the program's
 * permissions, the bundled pages, the desktop entry and the page paths in the built-in settings.
 * The tests read one shared tree, installed before the first of them. The expected pages are
 * listed from the source tree, so adding a page there needs no change here, whereas another kind
 * of installed file must be added to the list by hand.
 */
#include "InstalledTree.h"
#include "ProgramRun.h"

#include "app/AppSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Relative to the prefix, as the paths from InstalledTree::files() are.
const QString kPagesDir = QStringLiteral(WEBPIX_DATA_DIR "/webpix/pages");

// GoogleTest prints std::string as readable text when a comparison fails, which it does not do for
// QString.
std::vector<std::string> ToStd(const QStringList& texts)
{
    std::vector<std::string> result;
    for (const QString& text : texts)
        result.push_back(text.toStdString());
    return result;
}

// The bundled pages as they lie in the source tree, relative to their folder; the notes on the samples stay there.
QStringList SourcePages()
{
    const QDir pages(QStringLiteral(WEBPIX_RESOURCES_DIR "/pages"));
    QStringList files;
    // Hidden files count here as they do in InstalledTree::files(), so a dot file among the source
    // pages is expected in the installed tree too.
    QDirIterator it(pages.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = pages.relativeFilePath(it.next());
        if (file != QLatin1String("samples/README.md"))
            files << file;
    }
    return files;
}

// A file that cannot be opened gives an empty text; the desktop entry test then fails at its first
// key.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class InstalledTreeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_tree = std::make_unique<InstalledTree>(); }
    static void TearDownTestSuite() { s_tree.reset(); }
    void SetUp() override { ASSERT_TRUE(s_tree->installed()) << s_tree->log().toStdString(); }

    static std::unique_ptr<InstalledTree> s_tree;
};

std::unique_ptr<InstalledTree> InstalledTreeTest::s_tree;

TEST_F(InstalledTreeTest, HoldsOnlyTheProgramThePagesTheDesktopEntryTheIconsAndTheDocuments)
{
    QStringList expected = {
        QStringLiteral(WEBPIX_BIN_DIR "/webpix"),
        QStringLiteral(WEBPIX_DATA_DIR "/applications/webpix.desktop"),
        QStringLiteral(WEBPIX_DATA_DIR "/icons/hicolor/scalable/apps/webpix.svg"),
        QStringLiteral(WEBPIX_DATA_DIR "/icons/hicolor/256x256/apps/webpix.png"),
        QStringLiteral(WEBPIX_MAN_DIR "/man1/webpix.1.gz"),
        QStringLiteral(WEBPIX_DATA_DIR "/bash-completion/completions/webpix"),
        QStringLiteral(WEBPIX_DATA_DIR "/doc/webpix/copyright"),
        QStringLiteral(WEBPIX_DATA_DIR "/doc/webpix/changelog.Debian.gz"),
    };
    for (const QString& page : SourcePages())
        expected << kPagesDir + QLatin1Char('/') + page;
    // The directory iterator promises no order, and files() returns a sorted list, so both sides
    // must be sorted the same way before they are compared.
    expected.sort();

    // Comparing the whole lists catches an extra file as well as a missing one.
    EXPECT_EQ(ToStd(s_tree->files()), ToStd(expected));
}

TEST_F(InstalledTreeTest, ProgramRunsForEveryUser)
{
    const QFileInfo program(s_tree->programPath());
    ASSERT_TRUE(program.isFile());
    const auto everyone =
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The mask leaves other bits open, such as the owner's right to write: 0755 passes, while 0750
    // fails because others can neither read nor run the program.
    EXPECT_EQ(program.permissions() & everyone, everyone);
}

// The program starts on home.html and links to the other two; home.html shows the sample pictures, so a first
// extraction works without a network.
TEST_F(InstalledTreeTest, HoldsTheThreePagesAndEverySamplePictureOfTheHomePage)
{
    const QDir pages(s_tree->pagesDirectory());
    for (const char* page : {"home.html", "help.html", "download.html"})
        EXPECT_TRUE(QFileInfo(pages.filePath(QLatin1String(page))).isFile()) << page;

    const QStringList pictures = s_tree->homePagePictures();
    // An empty list would let the loop below pass without checking a single picture.
    EXPECT_FALSE(pictures.isEmpty());
    for (const QString& path : pictures) {
        const QFileInfo picture(path);
        EXPECT_TRUE(picture.isFile()) << path.toStdString();
        EXPECT_GT(picture.size(), 0) << path.toStdString();
    }
}

TEST_F(InstalledTreeTest, DesktopEntryStartsTheInstalledProgramWithTheInstalledIcon)
{
    const QString entry = ReadText(s_tree->filePath(QStringLiteral(WEBPIX_DATA_DIR "/applications/webpix.desktop")));
    // MultilineOption lets ^ and $ match at each line, so the key must start its line. The first
    // match wins, and an absent key gives an empty string.
    const auto value = [&entry](const char* key) {
        const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        return line.match(entry).captured(1).trimmed();
    };

    EXPECT_EQ(value("Type").toStdString(), "Application");
    // Only the first word names the program; an entry such as "webpix %U" would give "webpix",
    // which is compared without any folder.
    const QString command = value("Exec").section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(command.toStdString(), QFileInfo(s_tree->programPath()).fileName().toStdString());
    const QString icon = value("Icon");
    // The entry gives the icon as a bare name, so the same name has to exist in both the scalable
    // and the 256x256 folder: "webpix" leads to webpix.svg and webpix.png.
    EXPECT_TRUE(QFileInfo::exists(
        s_tree->filePath(QStringLiteral(WEBPIX_DATA_DIR "/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
    EXPECT_TRUE(QFileInfo::exists(
        s_tree->filePath(QStringLiteral(WEBPIX_DATA_DIR "/icons/hicolor/256x256/apps/%1.png").arg(icon))));
}

// Desktops read the entry by the Desktop Entry Specification; its validator has nothing to say about it.
TEST_F(InstalledTreeTest, DesktopEntryPassesTheValidatorWithoutAHint)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils, which make deps installs)";
    const ProgramRun run =
        RunProgram(validator, {s_tree->filePath(QStringLiteral(WEBPIX_DATA_DIR "/applications/webpix.desktop"))});

    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.describe().toStdString();
    // The validator can print hints and still exit with 0, so the exit code alone would not show
    // them.
    EXPECT_EQ(run.out.toStdString() + run.err.toStdString(), "");
}

// The installed program looks for its pages from its own folder, <prefix>/bin.
TEST_F(InstalledTreeTest, SettingsOfTheInstalledProgramNameTheInstalledPages)
{
    // The paths are compared as text, so builtIn() has to return them in plain form; a path that
    // still held "bin/.." would fail even though it led to the same file.
    const AppSettings settings = AppSettings::builtIn(s_tree->filePath(QStringLiteral(WEBPIX_BIN_DIR)));
    const QString pages = s_tree->pagesDirectory() + QLatin1Char('/');

    EXPECT_EQ(settings.homePage.toStdString(), QString(pages + QStringLiteral("home.html")).toStdString());
    EXPECT_EQ(settings.helpPage.toStdString(), QString(pages + QStringLiteral("help.html")).toStdString());
    EXPECT_EQ(settings.downloadPage.toStdString(), QString(pages + QStringLiteral("download.html")).toStdString());
}

} // namespace
