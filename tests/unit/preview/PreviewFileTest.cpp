#include "preview/PreviewFile.h"

#include "common/AppError.h"
#include "fakes/FakeShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs each test inside its own empty current directory, as the program's preview file lives there.
class PreviewFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    QString previewPath() const { return QDir(m_dir.path()).absoluteFilePath(QStringLiteral("Preview.html")); }

    QByteArray previewBytes() const
    {
        QFile file(previewPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    void putFile(const QByteArray& content) const
    {
        QFile file(previewPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

TEST_F(PreviewFileTest, PathIsInCurrentDirectory)
{
    EXPECT_EQ(PreviewFilePath(), QDir::currentPath() + QStringLiteral("/Preview.html"));
    EXPECT_EQ(PreviewFilePath(), previewPath());
}

TEST_F(PreviewFileTest, EveryLineEndsWithCrLfAndNothingElseIsWritten)
{
    WritePreviewFile(PreviewFilePath(), {"\xB5\xDA", "", "b"});
    EXPECT_EQ(previewBytes(), QByteArray("\xB5\xDA\r\n\r\nb\r\n"));
}

TEST_F(PreviewFileTest, EmptyListGivesZeroBytes)
{
    WritePreviewFile(PreviewFilePath(), {});
    ASSERT_TRUE(QFile::exists(previewPath()));
    EXPECT_EQ(QFile(previewPath()).size(), 0);
}

TEST_F(PreviewFileTest, ReplacesWholeEarlierContent)
{
    putFile(QByteArray(4096, 'x'));
    WritePreviewFile(PreviewFilePath(), {"new"});
    EXPECT_EQ(previewBytes(), QByteArray("new\r\n"));

    WritePreviewFile(PreviewFilePath(), {});
    EXPECT_EQ(previewBytes(), QByteArray());
}

TEST_F(PreviewFileTest, DirectoryInTheWayCannotBeCreated)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("Preview.html")));
    const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(previewPath()));
    try {
        WritePreviewFile(PreviewFilePath(), {"a"});
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
        EXPECT_GT(error.message().size(), prefix.size()) << "the system's reason is missing";
    }
    EXPECT_TRUE(QFileInfo(previewPath()).isDir());
}

// /dev/full accepts the open and refuses every byte, as a full disk does.
TEST(PreviewFileWrite, ShortWriteIsStreamWriteError)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    try {
        WritePreviewFile(QStringLiteral("/dev/full"), {"a"});
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Stream write error"));
    }
}

TEST_F(PreviewFileTest, RemovalDeletesExistingFileSilently)
{
    putFile("left from an earlier run");
    FakeShell shell;
    RemovePreviewFile(shell);
    EXPECT_EQ(shell.deletedFiles, QStringList{previewPath()});
}

TEST_F(PreviewFileTest, RemovalLeavesDirectoryAlone)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("Preview.html")));
    FakeShell shell;
    RemovePreviewFile(shell);
    EXPECT_TRUE(shell.deletedFiles.isEmpty());
}

TEST_F(PreviewFileTest, RemovalWithoutFileMakesNoShellCall)
{
    FakeShell shell;
    RemovePreviewFile(shell);
    EXPECT_TRUE(shell.deletedFiles.isEmpty());
    EXPECT_TRUE(shell.openedFolders.isEmpty());
    EXPECT_EQ(shell.chooserCalls, 0);
}

} // namespace
