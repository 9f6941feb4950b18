#include "extract/SizeProbe.h"
#include "extract/ScratchFile.h"
#include "extract/SizeText.h"
#include "fakes/FakeDownloader.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QString kFailed = QStringLiteral("下载失败");

class SizeProbeTest : public testing::Test
{
protected:
    ScratchFile m_scratch;
    FakeDownloader m_downloader;
    SizeProbe m_probe{m_downloader, m_scratch.path(), kUnitedStates};
};

TEST_F(SizeProbeTest, EveryProbeDownloadsIntoScratchAndMeasuresIt)
{
    const QString first = QStringLiteral("https://pics.example/a.jpg");
    const QString second = QStringLiteral("https://pics.example/b.png");
    m_downloader.serveSize(first, 2000);
    m_downloader.serveSize(second, 60000);

    EXPECT_EQ(m_probe.ProbeSize(first), 2000);
    EXPECT_EQ(m_probe.ProbeSize(second), 60000);
    // The scratch file holds the picture probed last.
    EXPECT_EQ(FileSizeText(m_probe.ScratchFilePath(), kUnitedStates), QStringLiteral("59K"));
    EXPECT_EQ(m_probe.ProbeSizeText(first), QStringLiteral("2K"));
    EXPECT_EQ(m_probe.ProbeSizeText(first), QStringLiteral("2K"));

    // Nothing is remembered: the same address is downloaded again each time.
    EXPECT_EQ(m_downloader.requestedAddresses(), (QStringList{first, second, first, first}));
    for (const QString& path : m_downloader.requestedPaths())
        EXPECT_EQ(path, m_scratch.path());
    EXPECT_EQ(m_probe.ScratchFilePath(), m_scratch.path());
}

TEST_F(SizeProbeTest, EmptyDownloadIsZeroBytes)
{
    const QString address = QStringLiteral("https://pics.example/empty.gif");
    m_downloader.serve(address, QByteArray());
    EXPECT_EQ(m_probe.ProbeSize(address), 0);
    EXPECT_EQ(m_probe.ProbeSizeText(address), QStringLiteral("0B"));
}

TEST_F(SizeProbeTest, FailedDownloadNeverReportsEarlierPicture)
{
    const QString good = QStringLiteral("https://pics.example/good.jpg");
    const QString bad = QStringLiteral("https://pics.example/gone.jpg");
    m_downloader.serveSize(good, 70000);

    // Failing with no scratch file yet is a failed probe, not an error.
    EXPECT_EQ(m_probe.ProbeSize(bad), std::nullopt);
    EXPECT_EQ(m_probe.ProbeSizeText(bad), kFailed);

    EXPECT_EQ(m_probe.ProbeSize(good), 70000);
    EXPECT_EQ(m_probe.ProbeSize(bad), std::nullopt);
    EXPECT_EQ(m_probe.ProbeSizeText(good), QStringLiteral("68K"));
    EXPECT_EQ(m_probe.ProbeSizeText(bad), kFailed);
}

// Reports success without writing anything, as a broken download service might.
class SilentDownloader final : public UrlDownloader
{
public:
    DownloadResult downloadUrlToFile(const QString&, const QString&) override { return DownloadResult::success(); }
    void setContext(const DownloadContext&) override {}
};

TEST_F(SizeProbeTest, ReportedSuccessWithoutFileIsFailedProbe)
{
    QFile earlier(m_scratch.path());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(90000, 'e'));
    earlier.close();

    SilentDownloader silent;
    SizeProbe probe(silent, m_scratch.path(), kUnitedStates);
    EXPECT_EQ(probe.ProbeSize(QStringLiteral("https://pics.example/x.jpg")), std::nullopt);
    EXPECT_EQ(probe.ProbeSizeText(QStringLiteral("https://pics.example/x.jpg")), kFailed);
}

TEST_F(SizeProbeTest, UnwritableScratchIsFailedProbe)
{
    const QString address = QStringLiteral("https://pics.example/a.jpg");
    m_downloader.serveSize(address, 10);
    SizeProbe probe(m_downloader, m_scratch.path() + QStringLiteral("/no/such/folder/probe.bin"), kUnitedStates);
    EXPECT_EQ(probe.ProbeSize(address), std::nullopt);
    EXPECT_EQ(probe.ProbeSizeText(address), kFailed);
}

class SizeProbeLocalFiles : public SizeProbeTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(SizeProbeLocalFiles, RefusedWithoutDownloadUnlessAllowed)
{
    const QString address = QString::fromLatin1(GetParam());
    m_downloader.serveSize(address, 4096);
    ASSERT_FALSE(m_probe.allowsLocalFiles());

    EXPECT_EQ(m_probe.ProbeSize(address), std::nullopt);
    EXPECT_EQ(m_probe.ProbeSizeText(address), kFailed);
    EXPECT_TRUE(m_downloader.requestedAddresses().isEmpty());

    m_probe.setAllowLocalFiles(true);
    EXPECT_EQ(m_probe.ProbeSize(address), 4096);
    EXPECT_EQ(m_probe.ProbeSizeText(address), QStringLiteral("4K"));
    EXPECT_EQ(m_downloader.requestedAddresses(), (QStringList{address, address}));
}

INSTANTIATE_TEST_SUITE_P(Schemes, SizeProbeLocalFiles,
                         testing::Values("file:///etc/passwd", "FILE:///etc/hosts", "File://localhost/tmp/pic.jpg",
                                         "file:pic.jpg", "  file:///tmp/pic.jpg"));

TEST_F(SizeProbeTest, AddressesThatOnlyMentionFilesAreDownloaded)
{
    const QStringList addresses{QStringLiteral("https://pics.example/file:///x.jpg"),
                                QStringLiteral("logofile:///x.jpg"), QStringLiteral("files://x/y.jpg")};
    for (const QString& address : addresses) {
        m_downloader.serveSize(address, 1);
        EXPECT_EQ(m_probe.ProbeSize(address), 1) << address.toStdString();
    }
    EXPECT_EQ(m_downloader.requestedAddresses(), addresses);
}

} // namespace
