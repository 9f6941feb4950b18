// The window's extraction options with the real engine and downloads: thumbnails linked to their full-size
// pictures, extracted with "只提取链接指向的图片" and saved.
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

// Serves a gallery with an unlinked logo, three thumbnails that each link to a larger picture, and
// a text link to an ordinary page, then opens the window on it. The test switches the rules to
// linked pictures only, extracts, saves, and compares the files with the bytes kept while serving.
class LinkedPicturesWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        ASSERT_TRUE(saveDir.isValid());
        // The logo has no link around it, so it must stay out of the list although it is a picture
        // itself.
        QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>相册</title></head><body>"
                          "<img src=\"/logo.png\" width=\"40\" height=\"40\">";
        server.serve(QStringLiteral("/logo.png"), EncodedPicture(ColourfulImage(QSize(100, 80), 9), "png", 90 * 1024),
                     QStringLiteral("image/png"));
        for (int number = 1; number <= 3; ++number) {
            const QByteArray thumbnail = EncodedPicture(ColourfulImage(QSize(60, 45), number), "jpg", 8 * 1024);
            // Each size differs, so the size column tells the pictures apart: number 2 gives 102 *
            // 1024 bytes, shown as 102K.
            const QByteArray full =
                EncodedPicture(ColourfulImage(QSize(320, 240), 10 + number), "jpg", (100 + number) * 1024);
            fullSize.append(full);
            server.serve(QStringLiteral("/thumbs/%1.jpg").arg(number), thumbnail, QStringLiteral("image/jpeg"));
            // Served without an extension and as a file download: only the bytes tell a picture.
            server.serve(QStringLiteral("/photo/%1").arg(number), full, QStringLiteral("application/octet-stream"));
            page += "<a href=\"/photo/" + QByteArray::number(number) + "\"><img src=\"/thumbs/" +
                    QByteArray::number(number) + ".jpg\" width=\"60\" height=\"45\"></a>";
        }
        // A link that leads to a page and not to a picture; it must not add a fourth row.
        page += "<a href=\"/about.html\">关于</a></body></html>";
        server.serve(QStringLiteral("/about.html"), "<html><body>about</body></html>", QStringLiteral("text/html"));
        server.serve(QStringLiteral("/gallery.html"), page, QStringLiteral("text/html; charset=utf-8"));
        shell.folderToChoose = saveDir.path();
        openWindow(server.url(QStringLiteral("/gallery.html")), server.url(QStringLiteral("/download.html")),
                   server.url(QStringLiteral("/help.html")));
    }

    void runCommand(const char* button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        // The wait ends as soon as the window is not busy, so the click must have made it busy by
        // the time it returns. A timeout is recorded but does not stop the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000)) << button << " did not end";
    }

    QTemporaryDir saveDir;
    QList<QByteArray> fullSize;
};

} // namespace

TEST_F(LinkedPicturesWindowTest, LinksOnlyListsTheFullSizePicturesAndSavesTheirBytes)
{
    PictureRules linksOnly;
    linksOnly.links = LinkedPictures::Only;
    // The rules must be in place before the action is triggered, and both come before the
    // extraction that runs under them.
    platformRules = linksOnly;
    find<QAction>("N16")->trigger();

    runCommand("btn2");
    ASSERT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("3"));
    EXPECT_EQ(column("lv1", 1),
              (QStringList{server.url(QStringLiteral("/photo/1")), server.url(QStringLiteral("/photo/2")),
                           server.url(QStringLiteral("/photo/3"))}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"101K", "102K", "103K"}));

    // Drops what the extraction said, so the last check sees the messages of saving alone.
    messages.clear();
    runCommand("btn5");
    const QDir folder(saveDir.filePath(QStringLiteral("QxImg202415")));
    // The addresses carry no extension, so .jpg has to come from the content. Hidden files are
    // listed too, so a leftover partial download would fail here.
    ASSERT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
    for (int number = 1; number <= 3; ++number) {
        QFile file(folder.filePath(QStringLiteral("%1.jpg").arg(number)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Files count from 1 and the list from 0: 3.jpg is compared with entry 2, which also
        // proves the order was kept.
        EXPECT_EQ(file.readAll(), fullSize.at(number - 1)) << number;
    }
    EXPECT_EQ(messages.texts(), QStringList{"图片下载完成！"});
}
