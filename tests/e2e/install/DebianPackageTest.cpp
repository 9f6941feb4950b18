// The Debian package as `make package` builds it (cpack -G DEB), looked at as Debian's tools look at a package.
#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DebianPackageTest : public ::testing::Test
{
protected:
    // Builds the package once for the suite, into a folder of its own, so that a package of `make package` in the
    // build tree stays as it is.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_build =
            RunProgram(QStringLiteral(WEBPIX_CPACK_COMMAND),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(WEBPIX_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), s_folder->path()},
                       s_folder->path(), 600000);
        const QStringList packages = QDir(s_folder->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        s_package = packages.size() == 1 ? QDir(s_folder->path()).filePath(packages.first()) : QString();
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_build.finished && s_build.exitCode == 0) << s_build.describe().toStdString();
        ASSERT_FALSE(s_package.isEmpty()) << s_build.describe().toStdString();
    }

    static QString field(const char* name)
    {
        return RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), s_package, QLatin1String(name)})
            .out.trimmed();
    }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static ProgramRun s_build;
    static QString s_package;
};

std::unique_ptr<QTemporaryDir> DebianPackageTest::s_folder;
ProgramRun DebianPackageTest::s_build;
QString DebianPackageTest::s_package;

TEST_F(DebianPackageTest, IsNamedAndVersionedAsDebianNamesPackages)
{
    const QString architecture = field("Architecture");
    EXPECT_EQ(QFileInfo(s_package).fileName().toStdString(),
              QStringLiteral("webpix_" WEBPIX_PACKAGE_VERSION "_%1.deb").arg(architecture).toStdString());
    EXPECT_EQ(field("Version").toStdString(), WEBPIX_PACKAGE_VERSION);
    EXPECT_EQ(field("Maintainer").toStdString(), WEBPIX_PACKAGE_CONTACT);
}

// Besides the program: the copyright file and the changelog where Debian keeps them, the manual page and the
// completion of the options.
TEST_F(DebianPackageTest, HoldsTheCopyrightTheChangelogTheManualPageAndTheCompletion)
{
    const ProgramRun contents = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), s_package});
    ASSERT_TRUE(contents.finished && contents.exitCode == 0) << contents.describe().toStdString();
    for (const char* file :
         {"./usr/bin/webpix", "./usr/share/doc/webpix/copyright", "./usr/share/doc/webpix/changelog.Debian.gz",
          "./usr/share/man/man1/webpix.1.gz", "./usr/share/bash-completion/completions/webpix"}) {
        EXPECT_TRUE(contents.out.contains(QLatin1Char(' ') + QLatin1String(file) + QLatin1Char('\n'))) << file;
    }
}

TEST_F(DebianPackageTest, LintianFindsNoError)
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (make deps installs it)";
    const ProgramRun run = RunProgram(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error"), s_package},
                                      s_folder->path(), 600000);

    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.describe().toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1String("E: "))) << run.out.toStdString();
}

} // namespace
