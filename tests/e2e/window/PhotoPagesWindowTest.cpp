// The window's extraction option "打开链接指向的网页，取其中的大图" with the real engine and downloads: thumbnails
// linked to photo pages, each showing its photo among the site's logo, an advertisement and an avatar.
#include "extract/PictureRules.h"
#include "support/RealWindowFixture.h"
#include "support/TestPictures.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Serves a gallery whose three thumbnails link to photo pages, then runs extraction and saving on
// it in the real window. SetUp builds the pages and pictures and keeps each photo's bytes, which
// the test later compares with the saved files. The logo and advertisement stand on the gallery
// and on the photo pages alike, so a correct result has to tell them from the photos. Commands go
// through runCommand, one after the other, since saving works on the list that extraction filled.
class PhotoPagesWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        ASSERT_TRUE(saveDir.isValid());
        // The addresses start at the root, so the same markup works under /gallery.html and under
        // /photo/1.
        const QByteArray furniture = "<img src=\"/logo.png\" width=\"120\" height=\"40\" alt=\"相册\">"
                                     "<img src=\"/ads/banner.jpg\" width=\"300\" height=\"250\">";
        // Logo, advertisement and avatar are 60, 70 and 55 KB, all above 50 KB, so file size alone
        // would not keep them out.
        server.serve(QStringLiteral("/logo.png"), EncodedPicture(ColourfulImage(QSize(120, 40), 7), "png", 60 * 1024),
                     QStringLiteral("image/png"));
        server.serve(QStringLiteral("/ads/banner.jpg"),
                     EncodedPicture(ColourfulImage(QSize(300, 250), 8), "jpg", 70 * 1024),
                     QStringLiteral("image/jpeg"));
        server.serve(QStringLiteral("/avatar.jpg"), EncodedPicture(ColourfulImage(QSize(48, 48), 9), "jpg", 55 * 1024),
                     QStringLiteral("image/jpeg"));
        QByteArray gallery =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>相册</title></head><body>" + furniture;
        for (int number = 1; number <= 3; ++number) {
            const QByteArray n = QByteArray::number(number);
            // Sizes of 101, 102 and 103 KB let the list's size column show which photo each row
            // holds.
            const QByteArray photo =
                EncodedPicture(ColourfulImage(QSize(640, 480), 20 + number), "jpg", (100 + number) * 1024);
            photos.append(photo);
            server.serve(QStringLiteral("/photos/%1.jpg").arg(number), photo, QStringLiteral("image/jpeg"));
            server.serve(QStringLiteral("/thumbs/%1.jpg").arg(number),
                         EncodedPicture(ColourfulImage(QSize(80, 60), number), "jpg", 8 * 1024),
                         QStringLiteral("image/jpeg"));
            // The linked address has no picture extension; the photo is found only by reading the
            // page. Each page also links to the next in a ring, 1 to 2, 2 to 3 and 3 back to 1, so
            // every such link leads to a page the gallery already names.
            server.serve(QStringLiteral("/photo/") + QString::number(number),
                         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>照片</title></head><body>" +
                             furniture + "<main><img src=\"/photos/" + n +
                             ".jpg\" width=\"640\" height=\"480\" alt=\"照片 " + n +
                             "\"><p><img src=\"/avatar.jpg\" width=\"48\" height=\"48\"> 作者</p>"
                             "<a href=\"/photo/" +
                             QByteArray::number(number % 3 + 1) + "\">下一张</a></main></body></html>",
                         QStringLiteral("text/html; charset=utf-8"));
            gallery +=
                "<a href=\"/photo/" + n + "\"><img src=\"/thumbs/" + n + ".jpg\" width=\"80\" height=\"60\"></a>";
        }
        gallery += "</body></html>";
        server.serve(QStringLiteral("/gallery.html"), gallery, QStringLiteral("text/html; charset=utf-8"));
        shell.folderToChoose = saveDir.path();
        // Comes last, because the gallery and its pictures must be served before the window goes
        // there.
        openWindow(server.url(QStringLiteral("/gallery.html")), server.url(QStringLiteral("/download.html")),
                   server.url(QStringLiteral("/help.html")));
    }

    void runCommand(const char* button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        // The wait ends at once if the window is not busy, so it relies on the click having
        // started the command. A timeout is recorded but does not stop the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000)) << button << " did not end";
    }

    QTemporaryDir saveDir;
    QList<QByteArray> photos;
};

} // namespace

TEST_F(PhotoPagesWindowTest, TheLinkedPhotoPagesGiveTheirPhotosAndSaveTheirBytes)
{
    PictureRules rules;
    rules.links = LinkedPictures::Only;
    rules.followPages = true;
    platformRules = rules;
    find<QAction>("N16")->trigger();

    runCommand("btn2");
    ASSERT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("3"));
    EXPECT_EQ(column("lv1", 1),
              (QStringList{server.url(QStringLiteral("/photos/1.jpg")), server.url(QStringLiteral("/photos/2.jpg")),
                           server.url(QStringLiteral("/photos/3.jpg"))}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"101K", "102K", "103K"}));
    // The photo pages were read without their pictures.
    EXPECT_EQ(server.requestCount(QStringLiteral("/avatar.jpg")), 0);

    // Drops the extraction's message, so that the last check sees only what saving reports.
    messages.clear();
    runCommand("btn5");
    const QDir folder(saveDir.filePath(QStringLiteral("QxImg202415")));
    // Hidden files are listed too, so a leftover of that kind would fail the check.
    ASSERT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
    for (int number = 1; number <= 3; ++number) {
        QFile file(folder.filePath(QStringLiteral("%1.jpg").arg(number)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing bytes rather than decoded images also catches a photo that was encoded again.
        EXPECT_EQ(file.readAll(), photos.at(number - 1)) << number;
    }
    EXPECT_EQ(messages.texts(), QStringList{"图片下载完成！"});
}
