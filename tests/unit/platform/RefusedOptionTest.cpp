/*
 * Checks that CurlMultiDownloader reports a limit which curl will not accept. For each case one
 * field of the default limits is spoiled, a download is started through a DownloadGroup, and the
 * result from its finished signal is compared with the expected error text. The target folder must
 * then still be empty.
 */
#include "platform/DownloadGroup.h"
#include "platform/downloads/CurlMultiDownloader.h"
#include "support/ClosedPort.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <optional>

// Limits that curl refuses as an option of the download: the download ends at once with a reason that names the
// option, before any connection, and leaves no file. Those that cannot be checked before curl sees them are checked
// by curl.
TEST(RefusedOptionTest, ADownloadWhoseOptionCurlRefusesEndsWithTheReason)
{
    // Each case spoils a single field, so the reason can only name that one. The redirect limit is
    // set to -2 because curl takes -1 to mean any number of redirects and would accept it.
    const struct
    {
        const char* name;
        void (*spoil)(DownloadLimits&);
        const char* what;
    } cases[] = {
        {"redirects", [](DownloadLimits& limits) { limits.maxRedirects = -2; }, "the redirect limit"},
        {"connect", [](DownloadLimits& limits) { limits.connectTimeoutSeconds = -1; }, "the time to connect"},
        {"speed", [](DownloadLimits& limits) { limits.lowSpeedBytesPerSecond = -1; }, "the lowest speed"},
        {"slow time", [](DownloadLimits& limits) { limits.lowSpeedSeconds = -1; }, "the time below the lowest speed"},
        {"total", [](DownloadLimits& limits) { limits.totalTimeoutSeconds = -1; }, "the time a download may take"},
    };
    // Taken from the curl library in use, so the expected text does not depend on how a given
    // release words it.
    const QString refused = QString::fromUtf8(curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT));
    const ClosedPort nobody;
    ASSERT_NE(nobody.port(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        DownloadLimits limits;
        c.spoil(limits);
        CurlMultiDownloader downloader(limits);
        DownloadGroup group(downloader);
        std::optional<DownloadResult> answer;
        const Download* download =
            group.start(nobody.url(QStringLiteral("/1.jpg")), folder.filePath(QStringLiteral("1.jpg")));
        // Connected only after start() has returned, so the result must be delivered later from
        // the event loop, even though the download fails at once. A signal sent from within
        // start() would be missed, and the wait below would run out.
        QObject::connect(download, &Download::finished, [&answer](const DownloadResult& result) { answer = result; });

        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 30'000));
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->error, QStringLiteral("the download could not be set up: curl refused %1 (%2)")
                                     .arg(QString::fromUtf8(c.what), refused));
        // Hidden entries are counted too, so a leftover temporary file whose name starts with a
        // dot would also fail the test.
        EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}
