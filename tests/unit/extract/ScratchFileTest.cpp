/*
 * Checks a ScratchFile against the real file system: its path names a fixed file in a folder of
 * its own below the temporary directory, closed to other users and removed with the object.
 */
#include "store/ScratchFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

TEST(ScratchFile, LivesInPrivateFolderBelowTemp)
{
    const ScratchFile scratch;
    const QFileInfo file(scratch.path());
    EXPECT_EQ(file.fileName(), QStringLiteral("probe.bin"));
    // The path is settled once per object, not made anew by each call.
    EXPECT_EQ(scratch.path(), scratch.path());

    const QFileInfo folder(file.absolutePath());
    ASSERT_TRUE(folder.isDir());
    // Both sides are made canonical because the temporary directory may itself be reached through
    // a symbolic link.
    EXPECT_EQ(QFileInfo(folder.absolutePath()).canonicalFilePath(), QFileInfo(QDir::tempPath()).canonicalFilePath());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("webpix-"))) << folder.fileName().toStdString();
    EXPECT_GT(folder.fileName().size(), QStringLiteral("webpix-").size());

    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(folder.permissions() & others, QFile::Permissions());
    EXPECT_TRUE(folder.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST(ScratchFile, EachInstanceHasItsOwnPath)
{
    const ScratchFile first;
    const ScratchFile second;
    EXPECT_NE(first.path(), second.path());
    EXPECT_NE(QFileInfo(first.path()).absolutePath(), QFileInfo(second.path()).absolutePath());
}

TEST(ScratchFile, FolderAndContentGoAwayWithIt)
{
    auto scratch = std::make_unique<ScratchFile>();
    const QString folder = QFileInfo(scratch->path()).absolutePath();
    QFile file(scratch->path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("picture");
    file.close();
    // A file the object was never told about: the whole folder has to go, not just path(). Both
    // files are closed first, since Windows does not delete open ones.
    QFile other(folder + QStringLiteral("/left-over.tmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    scratch.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
