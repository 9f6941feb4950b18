/*
 * Checks how the user's stored settings become download limits. MaxPictureBytes() reads the
 * largest picture size in megabytes, and UserDownloadLimits() puts it into a DownloadLimits whose
 * other checked fields keep their defaults. The tests keep their settings in temporary folders.
 */
#include "platform/desktop/UserSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UserSettingsTest, MaxPictureBytesComesFromTheSettingOrItsDefault)
{
    // 64 bits wide because 4096 MiB is 4294967296 bytes, more than a 32-bit number holds.
    constexpr qint64 MiB = 1024 * 1024;
    const struct
    {
        const char* value; // nullptr: not set
        qint64 bytes;
    } cases[] = {
        {nullptr, 1024 * MiB}, {"5", 5 * MiB},     {"4096", 4096 * MiB},
        {"0", 1024 * MiB},     {"-3", 1024 * MiB}, {"lots", 1024 * MiB},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "not set");
        QSettings settings(folder.filePath(QStringLiteral("webpix.conf")), QSettings::IniFormat);
        // All cases share one file, so the value of the case before has to go; otherwise the cases
        // would depend on their order. Zero, negative and non-numeric values fall back to the same
        // 1024 MiB as a missing one.
        settings.clear();
        if (c.value)
            settings.setValue(QStringLiteral("downloads/maxMegabytes"), QString::fromLatin1(c.value));
        EXPECT_EQ(MaxPictureBytes(settings), c.bytes);
        EXPECT_EQ(UserDownloadLimits(settings).maxBytes, c.bytes);
    }
}

// The window's downloader (and the real-engine tests') is built with these: the user's largest picture, the rest as
// every download has them.
TEST(UserSettingsTest, TheWindowsDownloadLimitsTakeTheLargestPictureFromTheUsersSettings)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Must come before the first UserSettings(), because QSettings uses the path only for objects
    // created afterwards. It holds for the whole process, not just for this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    UserSettings().setValue(QStringLiteral("downloads/maxMegabytes"), 5);

    const DownloadLimits limits = UserDownloadLimits(UserSettings());
    EXPECT_EQ(limits.maxBytes, 5 * 1024 * 1024);
    const DownloadLimits defaults;
    EXPECT_EQ(limits.connectionsPerHost, defaults.connectionsPerHost);
    EXPECT_EQ(limits.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
}

TEST(UserSettingsTest, TheWindowTriesAgainAsBatchModeDoesByDefault)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Nothing has been written to this file, so the limits below are what a user gets who has
    // never changed a setting.
    const QSettings settings(folder.filePath(QStringLiteral("webpix.conf")), QSettings::IniFormat);
    const DownloadLimits limits = UserDownloadLimits(settings);
    EXPECT_EQ(limits.retries, 3);
    EXPECT_EQ(limits.retryAfterMaxMs, 60'000);
}
