/*
 * Checks the length of a file as a number and as short text, and the error for what cannot be
 * measured. Each test works in its own temporary folder, with files made to an exact length.
 */
#include "common/AppError.h"
#include "extract/SizeText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A fixed locale keeps the decimal point in "7.50G" independent of the machine's settings.
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);

class FileSizeTest : public testing::Test
{
protected:
    // The file is closed when the function returns, so its bytes are written out before the caller
    // measures it.
    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'p'));
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(FileSizeTest, MeasuresFileLength)
{
    EXPECT_EQ(FileSizeOf(writeFile(QStringLiteral("empty.bin"), 0)), 0);
    EXPECT_EQ(FileSizeOf(writeFile(QStringLiteral("big.bin"), 1048577)), 1048577);
    EXPECT_EQ(FileSizeText(writeFile(QStringLiteral("k.bin"), 51200), kUnitedStates), QStringLiteral("50K"));
}

TEST_F(FileSizeTest, MeasuresFilesBeyondFourGigabytes)
{
    // A sparse file costs no disk space but reports its full length.
    const QString path = m_dir.filePath(QStringLiteral("sparse.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sum is 8053063680 bytes, or 7.5 times 1024 cubed. Cut to 32 bits it would read as
    // 3758096384, which is 3.5G, so a narrow type anywhere on the way fails the test.
    if (!file.resize(3758096384LL + 4294967296LL))
        GTEST_SKIP() << "file system refuses large sparse files";
    file.close();
    EXPECT_EQ(FileSizeOf(path), 8053063680LL);
    EXPECT_EQ(FileSizeText(path, kUnitedStates), QStringLiteral("7.50G"));
}

TEST_F(FileSizeTest, MissingFileThrowsWithFullPathAndReason)
{
    const QString path = m_dir.filePath(QStringLiteral("missing.bin"));
    try {
        FileSizeOf(path);
        FAIL() << "no error for a missing file";
    } catch (const AppError& error) {
        const QString prefix = QStringLiteral("Cannot open file \"%1\". ")
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
        // Being longer than the prefix shows that a reason follows; its wording is left open
        // because it comes from the system.
        EXPECT_GT(error.message().size(), prefix.size()) << "the system's reason is missing";
    }
    EXPECT_THROW(FileSizeText(path, kUnitedStates), AppError);
}

TEST_F(FileSizeTest, RelativePathIsReportedAbsolute)
{
    const QString previous = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    try {
        FileSizeOf(QStringLiteral("nowhere.bin"));
        // Unlike FAIL, this does not return from the test, so the working folder is still
        // restored.
        ADD_FAILURE() << "no error for a missing file";
    } catch (const AppError& error) {
        const QString expected = QDir::toNativeSeparators(QDir(m_dir.path()).absoluteFilePath("nowhere.bin"));
        EXPECT_TRUE(error.message().contains(QLatin1Char('"') + expected + QLatin1Char('"')))
            << error.message().toStdString();
    }
    QDir::setCurrent(previous);
}

TEST_F(FileSizeTest, DirectoryIsNotAFile)
{
    // The path exists, so this differs from the missing file: being a folder is reason enough for
    // the error.
    EXPECT_THROW(FileSizeOf(m_dir.path()), AppError);
}

} // namespace
