/*
 * Checks that extraction rules survive a trip through an INI file and that unusable stored values
 * fall back to defaults. The fixture gives each test its own temporary folder. A test writes the
 * file through WriteExtractionRules or as raw text, or leaves it absent, then reads it with a new
 * QSettings and compares whole PictureRules values.
 */
#include "window/ExtractionSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class ExtractionSettingsTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("webpix.conf")); }

    QByteArray fileText() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFileText(const QByteArray& text) const
    {
        QFile file(path());
        // A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ExtractionSettingsTest, NothingStoredReadsAsTheDefaults)
{
    const QSettings settings(path(), QSettings::IniFormat);
    EXPECT_EQ(ReadExtractionRules(settings), PictureRules());
}

TEST_F(ExtractionSettingsTest, StoredRulesReadBackUnderTheBatchOptionsNames)
{
    // A field left at its default could be lost on the way without failing the comparison, so give
    // any new rule another value here.
    PictureRules rules;
    rules.lazy = true;
    rules.links = LinkedPictures::Only;
    rules.followPages = true;
    rules.frames = true;
    rules.largestCandidates = true;
    rules.backgrounds = true;
    rules.minWidth = 640;
    rules.minHeight = 480;
    rules.types = {QStringLiteral("jpg"), QStringLiteral("webp")};
    rules.unique = true;
    rules.addresses.match.setPattern(QStringLiteral("\\.(jpe?g|webp)$"));
    rules.addresses.exclude.setPattern(QStringLiteral("logo|,"));
    rules.retries = 5;
    rules.connections = 2;
    {
        // The destructor writes pending changes to disk, so this object must be gone before the
        // file is read below.
        QSettings settings(path(), QSettings::IniFormat);
        WriteExtractionRules(settings, rules);
    }
    const QByteArray text = fileText();
    // The comma makes QSettings quote the types; unquoted, they would read back as a list.
    for (const char* line : {"[extraction]", "lazy=true", "links=only", "followPages=true", "frames=true",
                             "srcset=largest", "backgrounds=true", "minWidth=640", "minHeight=480",
                             "types=\"jpg,webp\"", "unique=true", "retries=5", "connections=2"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();

    const QSettings settings(path(), QSettings::IniFormat);
    const PictureRules read = ReadExtractionRules(settings);
    EXPECT_EQ(read.addresses.match.pattern(), rules.addresses.match.pattern());
    EXPECT_EQ(read.addresses.exclude.pattern(), rules.addresses.exclude.pattern());
    EXPECT_EQ(read, rules);
}

TEST_F(ExtractionSettingsTest, AValueAKeyDoesNotTakeReadsAsThatKeysDefault)
{
    // Numbers out of range are not pulled to the nearest bound: 99 retries and 0 connections read
    // as the defaults.
    writeFileText("[extraction]\n"
                  "lazy=perhaps\n"
                  "links=sometimes\n"
                  "srcset=smallest\n"
                  "minWidth=-3\n"
                  "minHeight=wide\n"
                  "types=jpg,heic,PNG\n"
                  "match=(unclosed\n"
                  "retries=99\n"
                  "connections=0\n"
                  "unique=1\n");
    const QSettings settings(path(), QSettings::IniFormat);
    const PictureRules read = ReadExtractionRules(settings);
    PictureRules expected;
    // The list is judged entry by entry: heic goes, PNG is lowered to png, and jpg stays.
    expected.types = {QStringLiteral("jpg"), QStringLiteral("png")};
    expected.unique = true;
    EXPECT_EQ(read, expected);
}
