/*
 * Runs a page extraction over two pictures, one that downloads and one that fails and has an error
 * handler. start() hands both to the extraction, which measures them through the fake downloader,
 * asks the handlers for another address for the failed one and ends with finished. The tests then
 * read the listed rows, the outcome's counts and the manifest. Handlers and signal spies are set
 * up before start().
 */
#include "extract/PageImageExtraction.h"
#include "fakes/FakeDownloader.h"
#include "fakes/FakePictureFallbacks.h"
#include "lists/ImageListModel.h"
#include "store/ScratchFile.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

const QString kKept = QStringLiteral("https://forum.example/avatars/lin.jpg");
const QString kGone = QStringLiteral("https://forum.example/avatars/gone.jpg");
const QString kDefault = QStringLiteral("https://forum.example/static/default-avatar.png");

// The extraction's stage that runs the error handlers of failed pictures, against handlers that answer late.
class PictureFallbackStageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // kGone is the only address that fails, and kDefault is in no request, so it can reach the
        // list only through a handler.
        m_downloader.serveSize(kKept, 70000);
        m_downloader.fail(kGone);
        m_downloader.serveSize(kDefault, 80000);
    }

    void start()
    {
        PictureElement kept{QString(), kKept};
        PictureElement gone{QString(), kGone};
        // The tests register handler addresses under this same index, 0.
        gone.fallback = 0;
        ExtractionRequest request;
        request.pictures = {kept, gone};
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m_extraction.start(request, m_images));
    }

    QStringList listed() const
    {
        QStringList addresses;
        for (const ImageEntry& row : m_images.rows())
            addresses.append(row.address);
        return addresses;
    }

    // The order matters: the store needs the scratch folder's path and the extraction takes
    // downloader and store, so it is built last and destroyed first.
    ScratchFile m_scratch;
    PictureStore m_store{m_scratch.directoryPath()};
    FakeDownloader m_downloader;
    ImageListModel m_images{ImageListModel::Kind::ImageList};
    PageImageExtraction m_extraction{m_downloader, m_store};
};

} // namespace

TEST_F(PictureFallbackStageTest, APaneThatGoesWhileItsHandlersRunLeavesThosePicturesFailed)
{
    // On the heap, so that the test can destroy it in the middle of a run.
    auto* fallbacks = new FakePictureFallbacks;
    fallbacks->held = true;
    fallbacks->handlers.insert(0, {kDefault});
    m_extraction.setPictureFallbacks(fallbacks);
    QSignalSpy finished(&m_extraction, &PageImageExtraction::finished);
    start();
    // Deleting before the handlers were asked would test a run without handlers instead.
    ASSERT_EVENTUALLY(fallbacks->isAsked());

    delete fallbacks;

    // The run must not wait for an answer that can no longer come: it ends as Done, with the
    // picture among the failures.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(m_extraction.outcome().status, ExtractionOutcome::Status::Done);
    EXPECT_EQ(listed(), QStringList{kKept});
    ASSERT_EQ(m_extraction.outcome().result.failures.size(), 1);
    EXPECT_EQ(m_extraction.outcome().result.failures.first().address, kGone);
    EXPECT_FALSE(m_downloader.requestedAddresses().contains(kDefault));
}

TEST_F(PictureFallbackStageTest, WithoutHandlersToRunAPictureWithOneFails)
{
    QSignalSpy finished(&m_extraction, &PageImageExtraction::finished);
    start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(listed(), QStringList{kKept});
    EXPECT_EQ(m_extraction.outcome().result.failed, 1);
    EXPECT_EQ(m_extraction.outcome().result.fallbacks, 0);
}

TEST_F(PictureFallbackStageTest, TheManifestNamesTheAddressThatFailedBesideTheOneMeasured)
{
    FakePictureFallbacks fallbacks;
    fallbacks.handlers.insert(0, {kDefault});
    m_extraction.setPictureFallbacks(&fallbacks);
    QSignalSpy finished(&m_extraction, &PageImageExtraction::finished);
    start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(listed(), (QStringList{kKept, kDefault}));
    EXPECT_EQ(m_extraction.outcome().result.failed, 0);
    EXPECT_EQ(m_extraction.outcome().result.fallbacks, 1);
    // Still two entries, not three: the default avatar takes the place of the picture that failed.
    const QList<ManifestPicture>& pictures = m_extraction.manifest()->pictures();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures.at(1).address, kDefault);
    EXPECT_EQ(pictures.at(1).fallbackOf, kGone);
    EXPECT_EQ(pictures.at(1).toJson().value(QStringLiteral("fallbackOf")).toString(), kGone);
    EXPECT_TRUE(pictures.at(1).kept);
}
