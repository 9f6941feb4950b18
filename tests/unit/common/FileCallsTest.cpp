/*
 * Checks small helpers around system calls, which return 0 for success or the errno value of the
 * failure. Real files, a device that is full and a folder opened twice bring about the outcomes.
 */
#include "common/FileDescriptor.h"
#include "common/FileLock.h"
#include "common/SystemErrorText.h"
#include "common/WriteAll.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace {

// Returns -1 on failure, which callers check through get(). The mode 0600 matters only when
// O_CREAT is among the flags.
int openFile(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

} // namespace

TEST(WriteAllTest, WritesEveryByteOrSaysWhyNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bytes"));
    QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
    // i * 31 alone repeats every 256 bytes; adding i / 4096 makes neighbouring blocks differ, so a
    // block skipped or written twice shows up.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 4096);
    {
        const FileDescriptor file(openFile(path, O_WRONLY | O_CREAT | O_EXCL));
        ASSERT_GE(file.get(), 0);
        EXPECT_EQ(writeAll(file.get(), bytes.constData(), bytes.size()), 0);
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    // This device opens normally, but each write to it fails with ENOSPC.
    const FileDescriptor full(openFile(QStringLiteral("/dev/full"), O_WRONLY));
    ASSERT_GE(full.get(), 0);
    EXPECT_EQ(writeAll(full.get(), bytes.constData(), bytes.size()), ENOSPC);
    EXPECT_EQ(systemErrorText(ENOSPC), QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

TEST(FileLockTest, ASecondHolderIsToldTheLockIsTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // flock locks belong to the open file description, so two separate opens conflict even within
    // one process. A duplicated descriptor would share the lock.
    const FileDescriptor first(openFile(folder.path(), O_RDONLY | O_DIRECTORY));
    const FileDescriptor second(openFile(folder.path(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(first.get(), 0);
    ASSERT_GE(second.get(), 0);
    EXPECT_EQ(lockFile(first.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(lockFile(second.get(), LOCK_EX | LOCK_NB), EWOULDBLOCK);
    EXPECT_EQ(lockFile(second.get(), LOCK_SH | LOCK_NB), EWOULDBLOCK);
    EXPECT_EQ(lockFile(-1, LOCK_EX | LOCK_NB), EBADF);
}
