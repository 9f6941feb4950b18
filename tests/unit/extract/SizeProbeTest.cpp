/*
 * Runs a SizeProbe over a fake downloader and a real PictureStore in a scratch folder. start()
 * takes a list of positions, requests repeated addresses once and reports progress by position;
 * sizes and texts are then read from the probe, the bytes from the store. startEarly() can begin
 * requests before that run, which takes over those it still wants. With hold(true) the downloader
 * keeps its answers until a test releases them, so a test can reorder answers or cancel halfway.
 */
#include "extract/SizeProbe.h"
#include "fakes/FakeDownloader.h"
#include "store/ScratchFile.h"
#include "support/Files.h"
#include "support/PendingEvents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// A fixed locale keeps the size texts the same whatever the machine is set to.
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
// What ProbeSizeText() gives for an address whose download failed or was refused.
const QString kFailed = QStringLiteral("下载失败");

class SizeProbeTest : public testing::Test
{
protected:
    // Measures the addresses and returns the (done, total) of every measured() signal.
    QList<QPair<int, int>> measure(const QStringList& addresses)
    {
        QList<QPair<int, int>> steps;
        const auto connection = QObject::connect(&m_probe, &SizeProbe::measured, [&steps](int done, int total) {
            steps.append({done, total});
        });
        QSignalSpy finished(&m_probe, &SizeProbe::finished);
        m_probe.start(addresses);
        // wait() counts only signals that arrive while it runs, so this also requires finished to
        // come after start() has returned.
        EXPECT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.size(), 1);
        // The lambda refers to this call's steps while m_probe lives on; left connected, the next
        // measure() would write to a list that is gone.
        QObject::disconnect(connection);
        return steps;
    }

    // Built from top to bottom and destroyed in reverse: the probe takes the downloader and the
    // store, so it comes after both, and the store needs the folder of m_scratch.
    ScratchFile m_scratch;
    PictureStore m_store{m_scratch.directoryPath()};
    FakeDownloader m_downloader;
    SizeProbe m_probe{m_downloader, m_store, kUnitedStates};
};

TEST_F(SizeProbeTest, EachDistinctPictureIsDownloadedOnceAndKeptForLater)
{
    const QString first = QStringLiteral("https://pics.example/a.jpg");
    const QString second = QStringLiteral("https://pics.example/b.png");
    const QString empty = QStringLiteral("https://pics.example/empty.gif");
    m_downloader.serve(first, QByteArray(2000, 'a'));
    m_downloader.serve(second, QByteArray(60000, 'b'));
    m_downloader.serve(empty, QByteArray());

    const auto steps = measure({first, second, first, empty});

    // One step for every position, the repeated picture included.
    EXPECT_EQ(steps, (QList<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(m_downloader.requestedAddresses(), (QStringList{first, second, empty}));
    EXPECT_EQ(m_probe.ProbeSize(first), 2000);
    // 2000 / 1024 is 1.95 and rounds to 2K; 60000 / 1024 is 58.59 and rounds to 59K.
    EXPECT_EQ(m_probe.ProbeSizeText(first), QStringLiteral("2K"));
    EXPECT_EQ(m_probe.ProbeSizeText(second), QStringLiteral("59K"));
    // An empty body is a successful download of zero bytes, not a failure.
    EXPECT_EQ(m_probe.ProbeSizeText(empty), QStringLiteral("0B"));
    // The bytes stay, each picture in a file of its own, for saving.
    EXPECT_EQ(readFile(m_store.find(first)->path), QByteArray(2000, 'a'));
    EXPECT_EQ(readFile(m_store.find(second)->path), QByteArray(60000, 'b'));
    EXPECT_EQ(m_store.find(second)->head, QByteArray(DownloadResult::headSize, 'b'));
}

TEST_F(SizeProbeTest, PicturesThatComeBackInAnyOrderCountEveryPosition)
{
    QStringList addresses;
    for (int i = 0; i < 5; ++i) {
        addresses.append(QStringLiteral("https://pics.example/%1.jpg").arg(i));
        // The sizes run from 1000 to 5000, all different, so an answer booked under the wrong
        // address would show.
        m_downloader.serveSize(addresses.last(), 1000 * (i + 1));
    }
    m_downloader.hold(true);
    QSignalSpy measured(&m_probe, &SizeProbe::measured);
    QSignalSpy finished(&m_probe, &SizeProbe::finished);
    m_probe.start(addresses);
    ASSERT_EQ(m_downloader.pendingCount(), 5) << "all downloads are under way at once";

    // Taking the last pending download each time answers them in reverse. Once none is left the
    // index is -1 and finishNext() returns false, which ends the loop.
    while (m_downloader.finishNext(m_downloader.pendingCount() - 1))
        ;

    EXPECT_EQ(measured.size(), 5);
    // Expected without a wait: the last answer brings the end of the run with it.
    EXPECT_EQ(finished.size(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_probe.ProbeSize(addresses.at(i)), 1000 * (i + 1));
}

TEST_F(SizeProbeTest, AFailedDownloadIsAFailedProbeThatNeverReportsAnEarlierPicture)
{
    const QString address = QStringLiteral("https://pics.example/gone.jpg");
    m_downloader.serveSize(address, 70000);
    measure({address});
    ASSERT_EQ(m_probe.ProbeSize(address), 70000);
    // Copied now, because the second run replaces the entry it comes from.
    const QString earlierPath = m_store.find(address)->path;

    m_downloader.fail(address);
    measure({address});

    EXPECT_EQ(m_probe.ProbeSize(address), std::nullopt);
    EXPECT_EQ(m_probe.ProbeSizeText(address), kFailed);
    // The entry stays in the store and carries the downloader's own reason, while the text for the
    // list is the general one.
    EXPECT_EQ(m_store.find(address)->failure, QStringLiteral("HTTP 404"));
    EXPECT_FALSE(QFile::exists(earlierPath));
}

TEST_F(SizeProbeTest, CancelStopsEveryDownloadAndNothingFollows)
{
    m_downloader.serveSize(QStringLiteral("https://pics.example/a.jpg"), 10);
    m_downloader.serveSize(QStringLiteral("https://pics.example/b.jpg"), 10);
    m_downloader.hold(true);
    QSignalSpy measured(&m_probe, &SizeProbe::measured);
    QSignalSpy finished(&m_probe, &SizeProbe::finished);
    m_probe.start({QStringLiteral("https://pics.example/a.jpg"), QStringLiteral("https://pics.example/b.jpg")});
    // One of the two is answered before the stop, which leaves one to cancel and one measured
    // signal.
    ASSERT_TRUE(m_downloader.finishNext());

    m_probe.cancel();
    // Gives a queued signal the chance to arrive; without this the checks for absence would prove
    // little.
    ASSERT_TRUE(RunPendingEvents());

    EXPECT_FALSE(m_probe.isRunning());
    EXPECT_EQ(m_downloader.cancelledCount(), 1);
    EXPECT_EQ(measured.size(), 1);
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(SizeProbeTest, AnElementWithoutAddressIsNotDownloaded)
{
    // A null address and one of blanks are both no address. They are still positions of the run,
    // which has to finish although nothing is requested.
    measure({QString(), QStringLiteral("  ")});
    EXPECT_TRUE(m_downloader.requestedAddresses().isEmpty());
    EXPECT_EQ(m_probe.ProbeSize(QString()), std::nullopt);
}

// Adds only the parameter interface, because SizeProbeTest already brings testing::Test;
// TestWithParam would bring it a second time.
class SizeProbeLocalFiles : public SizeProbeTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(SizeProbeLocalFiles, RefusedWithoutDownloadUnlessAllowed)
{
    const QString address = QString::fromLatin1(GetParam());
    // The downloader could serve the address, so the failure below can come only from the probe's
    // refusal.
    m_downloader.serveSize(address, 4096);
    ASSERT_FALSE(m_probe.allowsLocalFiles());

    measure({address});
    EXPECT_EQ(m_probe.ProbeSize(address), std::nullopt);
    EXPECT_EQ(m_probe.ProbeSizeText(address), kFailed);
    EXPECT_TRUE(m_downloader.requestedAddresses().isEmpty());

    // The same probe is used again: the earlier refusal must not stick to the address.
    m_probe.setAllowLocalFiles(true);
    measure({address});
    EXPECT_EQ(m_probe.ProbeSize(address), 4096);
    EXPECT_EQ(m_probe.ProbeSizeText(address), QStringLiteral("4K"));
    // The address is passed on as written; the parameter with leading blanks keeps them.
    EXPECT_EQ(m_downloader.requestedAddresses(), (QStringList{address}));
}

// The scheme has to be recognised in capitals, in mixed case, with a host, without slashes and
// after leading blanks.
INSTANTIATE_TEST_SUITE_P(Schemes, SizeProbeLocalFiles,
                         testing::Values("file:///etc/passwd", "FILE:///etc/hosts", "File://localhost/tmp/pic.jpg",
                                         "file:pic.jpg", "  file:///tmp/pic.jpg"));

TEST_F(SizeProbeTest, AddressesThatOnlyMentionFilesAreDownloaded)
{
    // Only a scheme that is exactly "file" counts. Here the word stands in a path, at the end of a
    // longer scheme, or with a letter after it.
    const QStringList addresses{QStringLiteral("https://pics.example/file:///x.jpg"),
                                QStringLiteral("logofile:///x.jpg"), QStringLiteral("files://x/y.jpg")};
    for (const QString& address : addresses)
        m_downloader.serveSize(address, 1);
    measure(addresses);
    for (const QString& address : addresses)
        EXPECT_EQ(m_probe.ProbeSize(address), 1) << address.toStdString();
    EXPECT_EQ(m_downloader.requestedAddresses(), addresses);
}

// Addresses started while the page loads are taken over by the run that measures them: one request each, their
// answers counted whether they came before the run or after it started. What the run does not measure is stopped
// or its bytes go, and a request that would now carry something else is made again.
TEST_F(SizeProbeTest, EarlyDownloadsAreTakenOverOnceAndTheRestGo)
{
    const QString done = QStringLiteral("https://pics.example/done.jpg");
    const QString running = QStringLiteral("https://pics.example/running.jpg");
    const QString goneAnswered = QStringLiteral("https://pics.example/gone-answered.jpg");
    const QString goneRunning = QStringLiteral("https://pics.example/gone-running.jpg");
    const QString changed = QStringLiteral("https://pics.example/changed.jpg");
    const QString late = QStringLiteral("https://pics.example/late.jpg");
    for (const QString& address : {done, running, goneAnswered, goneRunning, changed, late})
        m_downloader.serveSize(address, 3000);
    DownloadContext early;
    early.referer = QStringLiteral("https://shop.example/item.html");
    m_probe.setDownloadContext(early);
    m_downloader.hold(true);
    // The order matters below: finishNext(0) takes the oldest pending download, and the paths are
    // looked up by request position.
    m_probe.startEarly({done, goneAnswered, running, goneRunning, changed});
    m_probe.startEarly({done, running}); // reported again: nothing new starts
    ASSERT_EQ(m_downloader.pendingCount(), 5);
    ASSERT_TRUE(m_downloader.finishNext(0)); // done
    ASSERT_TRUE(m_downloader.finishNext(0)); // goneAnswered
    // Position 1 is goneAnswered, the second address reported. Its file exists now and must be
    // gone once the run starts without it.
    const QString goneAnsweredPath = m_downloader.requestedPaths().at(1);
    ASSERT_TRUE(QFile::exists(goneAnsweredPath));
    // Answered and running downloads both count: two answered and three still pending.
    EXPECT_EQ(m_probe.earlyCount(), 5);
    EXPECT_EQ(m_store.find(done), nullptr) << "nothing is measured before the run";

    DownloadContext later = early;
    // Only this picture's request changes, so its early download cannot be used although the
    // address is the same.
    later.pictureReferrerPolicies.insert(changed, QStringLiteral("no-referrer"));
    m_probe.setDownloadContext(later);
    QSignalSpy finished(&m_probe, &SizeProbe::finished);
    QSignalSpy measured(&m_probe, &SizeProbe::measured);
    // Each address takes its own way: done was answered early, running is taken over, changed is
    // cancelled and requested again, late is new. The repeated done costs no request but makes a
    // fifth position, hence five measured signals.
    m_probe.start({done, running, changed, late, done});
    EXPECT_EQ(m_probe.earlyCount(), 1) << "the one still running is taken over";
    EXPECT_EQ(m_downloader.cancelledCount(), 2) << "the picture gone from the page and the changed request";
    EXPECT_FALSE(QFile::exists(goneAnsweredPath));
    m_downloader.finishAll();
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(measured.size(), 5);
    // Seven requests: the five early ones, then changed a second time and late.
    EXPECT_EQ(m_downloader.requestedAddresses(),
              (QStringList{done, goneAnswered, running, goneRunning, changed, changed, late}));
    for (const QString& address : {done, running, changed, late}) {
        EXPECT_EQ(m_probe.ProbeSize(address), 3000) << address.toStdString();
        EXPECT_EQ(readFile(m_store.find(address)->path).size(), 3000) << address.toStdString();
    }
    EXPECT_EQ(m_probe.earlyCount(), 0);
}

// A run cancelled, or a probe that goes, before the run takes the early downloads over leaves none of their files.
TEST_F(SizeProbeTest, CancelStopsTheEarlyDownloadsAndTheirFilesGo)
{
    const QString answered = QStringLiteral("https://pics.example/a.jpg");
    const QString running = QStringLiteral("https://pics.example/b.jpg");
    m_downloader.serveSize(answered, 100);
    m_downloader.serveSize(running, 100);
    m_downloader.hold(true);
    m_probe.startEarly({answered, running});
    ASSERT_TRUE(m_downloader.finishNext(0));
    const QString path = m_downloader.requestedPaths().first();
    ASSERT_TRUE(QFile::exists(path));

    // No run was started, so cancel() must reach the early downloads by itself. The answered one
    // has only a file to delete; the running one accounts for the single cancellation.
    m_probe.cancel();
    EXPECT_EQ(m_probe.earlyCount(), 0);
    EXPECT_EQ(m_downloader.cancelledCount(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(m_downloader.pendingCount(), 0);
}

// A page of thousands of pictures is handed to the downloader a window at a time, in document order, the early
// downloads too; those reported early but never started are downloaded by the run.
TEST_F(SizeProbeTest, ThousandsOfPicturesGoToTheDownloaderAWindowAtATime)
{
    const int window = SizeProbe::kDownloadsAhead;
    QStringList addresses;
    // More than two windows, so the addresses could not all be pending even with the early window
    // and the run's own both full.
    for (int i = 0; i < 2 * window + 500; ++i) {
        addresses.append(QStringLiteral("https://pics.example/%1.jpg").arg(i));
        m_downloader.serveSize(addresses.last(), 10);
    }
    m_downloader.hold(true);
    // Reports 200 more than fit in the window; these wait until an answer makes room.
    m_probe.startEarly(addresses.mid(0, window + 200));
    EXPECT_EQ(m_downloader.pendingCount(), window);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m_downloader.finishNext(0));
    EXPECT_EQ(m_downloader.pendingCount(), window) << "each early one that comes lets the next start";

    QSignalSpy finished(&m_probe, &SizeProbe::finished);
    QSignalSpy measured(&m_probe, &SizeProbe::measured);
    // By now window + 10 early addresses were requested and ten of them answered. The other 190
    // never started, among them the one at window + 100 whose size is checked at the end.
    m_probe.start(addresses);
    int mostAtOnce = m_downloader.pendingCount();
    while (m_downloader.finishNext(0))
        mostAtOnce = std::max(mostAtOnce, m_downloader.pendingCount());
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_LE(mostAtOnce, 2 * window) << "the early ones taken over and the run's own window";
    EXPECT_EQ(measured.size(), addresses.size());
    EXPECT_EQ(m_downloader.requestedAddresses(), addresses) << "each once, in document order";
    EXPECT_EQ(m_downloader.cancelledCount(), 0);
    for (const QString& address : {addresses.first(), addresses.at(window + 100), addresses.last()})
        EXPECT_EQ(m_probe.ProbeSize(address), 10) << address.toStdString();
}

// A stop forgets the pictures still waiting for their turn: nothing more starts.
TEST_F(SizeProbeTest, CancelForgetsThePicturesWaitingTheirTurn)
{
    QStringList addresses;
    for (int i = 0; i < SizeProbe::kDownloadsAhead + 50; ++i) {
        addresses.append(QStringLiteral("https://pics.example/%1.jpg").arg(i));
        m_downloader.serveSize(addresses.last(), 10);
    }
    m_downloader.hold(true);
    m_probe.start(addresses);
    ASSERT_TRUE(m_downloader.finishNext(0));
    m_probe.cancel();
    // Releases whatever might still be pending, so that a download wrongly left running could
    // start another.
    while (m_downloader.finishNext(0))
        ;
    ASSERT_TRUE(RunPendingEvents());
    // The one answer let one waiting picture start, hence the window plus one; the remaining 49
    // never do.
    EXPECT_EQ(m_downloader.requestedAddresses().size(), SizeProbe::kDownloadsAhead + 1);
}

} // namespace
