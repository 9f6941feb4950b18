// The numbers a picture folder holds already, whatever template named its pictures, for a save that numbers on.
#include "save/FolderNumbers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A number counts if it opens the name, is followed by something other than a letter, and the name
// has a picture extension. Leading zeros do not matter: "012-front.png" gives 12. No number gives
// 0, as does one too large for an int.
TEST(FolderNumbersTest, TheNumberAPictureNameStartsWith)
{
    const struct
    {
        const char* name;
        int number;
    } cases[] = {
        {"12.jpg", 12},    {"012-front.png", 12}, {"7_shop.example.gif", 7}, {"3.jpg", 3},       {"0010.webp", 10},
        {"5 copy.jpg", 5}, {"2-2.svg", 2},        {"front.jpg", 0},          {"12front.jpg", 0}, {"12.txt", 0},
        {"12", 0},         {".12.jpg", 0},        {"99999999999.jpg", 0},    {"1a2.png", 0},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(LeadingPictureNumber(QString::fromUtf8(entry.name)), entry.number) << entry.name;
}

TEST(FolderNumbersTest, EveryEntryCountsAndThoseThatAreNoPictureFileAreNamed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The highest number among the picture files is 10, from "010-front.jpg"; "20.txt" must not
    // count.
    for (const char* name : {"1.jpg", "2.png", "010-front.jpg", "notes.txt", "20.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("11.jpg")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("4.gif"))); // below the files' highest: no note
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("12.png"))).constData(), 0600), 0);

    const FolderNumbers numbers = NumbersInFolder(folder.path());

    EXPECT_EQ(numbers.highest, 12);
    // The directory 11.jpg and the pipe 12.png lie above 10, so they raise the highest number and
    // are named.
    EXPECT_EQ(numbers.passedOver, (QStringList{QStringLiteral("11.jpg"), QStringLiteral("12.png")}));
}

TEST(FolderNumbersTest, AMissingOrEmptyFolderHoldsNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(NumbersInFolder(folder.path()).highest, 0);
    // A folder that does not exist is treated like an empty one, without an error.
    EXPECT_EQ(NumbersInFolder(folder.filePath(QStringLiteral("missing"))).highest, 0);
}

} // namespace
