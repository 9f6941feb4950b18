/*
 * Drives a PhotoPageQueue over fake pages that answer only when a test tells them to, so the test
 * decides in which order pages come back. start() opens the first pages, an answer frees a place
 * for the next, and finished ends the run; after that the answers are read from the queue by page
 * address. Steps that may come from the event loop are waited for before they are checked.
 */
#include "extract/PhotoPageQueue.h"
#include "fakes/FakePhotoPages.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kGallery = QStringLiteral("https://photos.example/gallery");

QString page(int number)
{
    return QStringLiteral("https://photos.example/photo/%1").arg(number);
}

TEST(PhotoPageQueueTest, OpensAtMostTwoPagesAtOnceEachOnceAndTakesTheirAnswersInAnyOrder)
{
    FakePhotoPages pages;
    PhotoPageQueue queue(pages);
    QSignalSpy finished(&queue, &PhotoPageQueue::finished);
    PictureReading reading;
    reading.lazy = true;
    // Five entries name four distinct pages: page 2 comes twice, so opened and answers() both end
    // with four.
    queue.start({page(1), page(2), page(3), page(2), page(4)}, kGallery, reading);
    EXPECT_EQ(pages.openPages, (QStringList{page(1), page(2)}));
    EXPECT_EQ(pages.lastFrom, kGallery);
    EXPECT_TRUE(pages.lastReading.lazy);

    // The second page answers first; the third opens in its place.
    pages.answer(page(2), QStringLiteral("https://photos.example/2.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&pages] { return pages.opened.size() == 3; }, 5000));
    // An empty picture address is a failure, yet page 1 still gets an entry in answers(), with a
    // reason and no picture.
    pages.answer(page(1), {});
    pages.answer(page(3), QStringLiteral("https://photos.example/3.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&pages] { return pages.opened.size() == 4; }, 5000));
    EXPECT_TRUE(finished.isEmpty());
    pages.answer(page(4), QStringLiteral("https://photos.example/4.jpg"));
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(pages.opened, (QStringList{page(1), page(2), page(3), page(4)}));
    EXPECT_EQ(pages.mostOpenAtOnce, PhotoPages::kMostAtOnce);
    EXPECT_EQ(queue.answers().value(page(2)).picture, QStringLiteral("https://photos.example/2.jpg"));
    EXPECT_TRUE(queue.answers().value(page(1)).picture.isEmpty());
    EXPECT_FALSE(queue.answers().value(page(1)).failure.isEmpty());
    EXPECT_EQ(queue.answers().size(), 4);
}

TEST(PhotoPageQueueTest, ACancelledRunOpensNothingMoreAndEndsWithoutASignal)
{
    FakePhotoPages pages;
    PhotoPageQueue queue(pages);
    QSignalSpy finished(&queue, &PhotoPageQueue::finished);
    QSignalSpy progress(&queue, &PhotoPageQueue::progress);
    queue.start({page(1), page(2), page(3)}, kGallery, {});
    pages.answer(page(1), QStringLiteral("https://photos.example/1.jpg"));
    queue.cancel();
    // Page 2 was still open and is let go by cancel(); page 3 never opens.
    EXPECT_TRUE(pages.openPages.isEmpty());

    // A run after it starts afresh and ends.
    queue.start({page(5)}, kGallery, {});
    pages.answer(page(5), QStringLiteral("https://photos.example/5.jpg"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(pages.opened, (QStringList{page(1), page(2), page(5)}));
    // The one signal belongs to page 5: page 1 was answered, but cancel() came before the event
    // loop ran.
    EXPECT_EQ(progress.size(), 1);
    EXPECT_FALSE(queue.answers().contains(page(1)));
}

TEST(PhotoPageQueueTest, NoPagesEndsFromTheEventLoop)
{
    FakePhotoPages pages;
    PhotoPageQueue queue(pages);
    QSignalSpy finished(&queue, &PhotoPageQueue::finished);
    queue.start({}, kGallery, {});
    // finished must not come from inside start(), so a caller can still prepare for it after the
    // call.
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(pages.opened.isEmpty());
}

} // namespace
