/*
 * Checks on a real disk how the preview page is written and later removed. The fixture gives each
 * test an empty temporary current directory, where the tests plant or read Preview.html directly,
 * without the functions under test. Writing must end lines with CR LF, replace what stood there
 * and report failures as AppError. Removal is seen through a FakeShell that records requests, and
 * it depends on an earlier WritePreviewFile whose file still stands under the name.
 */
#include "preview/PreviewFile.h"

#include "common/AppError.h"
#include "fakes/FakeShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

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
    // Runs before m_dir is destroyed, so the temporary directory is no longer the current one when
    // it gets deleted.
    void TearDown() override { QDir::setCurrent(m_previousDir); }

    QString previewPath() const { return QDir(m_dir.path()).absoluteFilePath(QStringLiteral("Preview.html")); }

    QByteArray previewBytes() const
    {
        QFile file(previewPath());
        // The marker keeps a file that cannot be opened apart from an empty one; both would
        // otherwise read as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // A failed ASSERT_TRUE leaves only this helper, not the calling test.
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
    // The first entry is not valid UTF-8, so a detour through text conversion would change its
    // bytes.
    WritePreviewFile(PreviewFilePath(), {"\xB5\xDA", "", "b"});
    EXPECT_EQ(previewBytes(), QByteArray("\xB5\xDA\r\n\r\nb\r\n"));
}

TEST_F(PreviewFileTest, EmptyListGivesZeroBytes)
{
    WritePreviewFile(PreviewFilePath(), {});
    // Asserted first because QFile::size() gives 0 for a missing file as well.
    ASSERT_TRUE(QFile::exists(previewPath()));
    EXPECT_EQ(QFile(previewPath()).size(), 0);
}

TEST_F(PreviewFileTest, ReplacesWholeEarlierContent)
{
    // Far longer than the five bytes that follow, so a write that did not truncate would leave x's
    // behind.
    putFile(QByteArray(4096, 'x'));
    WritePreviewFile(PreviewFilePath(), {"new"});
    EXPECT_EQ(previewBytes(), QByteArray("new\r\n"));

    WritePreviewFile(PreviewFilePath(), {});
    EXPECT_EQ(previewBytes(), QByteArray());
}

// A file size limit makes the system accept the open and refuse the bytes past the limit, as a full disk does.
TEST_F(PreviewFileTest, ShortWriteIsStreamWriteError)
{
    struct rlimit previous = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process; ignored, the write call fails with an error
    // instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    struct rlimit small = previous;
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays empty if nothing is thrown, which then fails the comparison below.
    QString message;
    try {
        WritePreviewFile(PreviewFilePath(), {"a page longer than four bytes"});
    } catch (const AppError& error) {
        message = error.message();
    }
    // The limit covers the whole process, so it is lifted before a failed check might report to a
    // file.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, QStringLiteral("Stream write error"));
}

// Whatever stands under the name and is no regular file is refused with the creation error and left as it was.
TEST_F(PreviewFileTest, OnlyARegularFileIsWritten)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    const struct
    {
        const char* kind;
        // Each case plants its entry here, and check later proves that the refused write left it
        // untouched.
        std::function<void()> plant;
        std::function<void()> check;
    } cases[] = {
        {"link to a file",
         [&] {
             QFile precious(target);
             ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
             precious.write("keep me");
             precious.close();
             ASSERT_TRUE(QFile::link(target, previewPath()));
         },
         [&] {
             EXPECT_TRUE(QFileInfo(previewPath()).isSymLink());
             QFile precious(target);
             ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
             EXPECT_EQ(precious.readAll(), QByteArray("keep me"));
         }},
        {"dangling link",
         [&] { ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("new.txt")), previewPath())); },
         [&] { EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("new.txt")))); }},
        {"named pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(previewPath()).constData(), 0600), 0); },
         [&] {
             // lstat examines the entry without opening it; opening a pipe for reading would wait
             // for a writer.
             struct stat status = {};
             ASSERT_EQ(lstat(QFile::encodeName(previewPath()).constData(), &status), 0);
             EXPECT_TRUE(S_ISFIFO(status.st_mode));
         }},
        {"directory", [&] { ASSERT_TRUE(QDir().mkdir(QStringLiteral("Preview.html"))); },
         [&] { EXPECT_TRUE(QFileInfo(previewPath()).isDir()); }},
    };
    const QString prefix = QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(previewPath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        c.plant();
        try {
            WritePreviewFile(PreviewFilePath(), {"a"});
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
            // The text must go on after the fixed prefix, which shows that a reason follows.
            EXPECT_GT(error.message().size(), prefix.size()) << "the reason is missing";
        }
        c.check();
        // After a refused write the entry is not the program's own, so removal must request no
        // deletion.
        FakeShell shell;
        RemovePreviewFile(shell);
        EXPECT_TRUE(shell.deletedFiles.isEmpty());
        // Clears the name for the next case. The first call takes links and pipes, the second the
        // directory; results are ignored because just one of them can succeed.
        QFile::remove(previewPath());
        QDir().rmdir(QStringLiteral("Preview.html"));
        QFile::remove(target);
    }
}

TEST_F(PreviewFileTest, RemovalDeletesTheFileTheProgramWroteSilently)
{
    WritePreviewFile(PreviewFilePath(), {"page"});
    FakeShell shell;
    RemovePreviewFile(shell);
    EXPECT_EQ(shell.deletedFiles, QStringList{previewPath()});
}

// A file from an earlier run, or one put in place of the program's own after it was written, is the user's.
TEST_F(PreviewFileTest, RemovalLeavesAFileTheProgramDidNotWriteAlone)
{
    putFile("left from an earlier run");
    FakeShell shell;
    RemovePreviewFile(shell);
    EXPECT_TRUE(shell.deletedFiles.isEmpty());

    // Now the program has written its file, but a link takes its place, so having written under
    // that name is not enough for removal.
    WritePreviewFile(PreviewFilePath(), {"page"});
    ASSERT_TRUE(QFile::remove(previewPath()));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    {
        QFile precious(target);
        ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, previewPath()));
    // The same shell is used again, so the check below covers both removals.
    RemovePreviewFile(shell);
    EXPECT_TRUE(shell.deletedFiles.isEmpty());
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
    // No deletion, no opened folder and no chooser: a missing file is passed over without a word
    // to the user.
    EXPECT_EQ(shell.chooserCalls, 0);
}

} // namespace
