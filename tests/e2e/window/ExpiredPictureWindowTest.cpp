// The window's ② with the real engine and downloads: a picture that the browse page showed is gone by the time it is
// downloaded (an address that expired), and the page's error handler puts its placeholder in its place.
#include "support/RealWindowFixture.h"
#include "support/TestPictures.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ExpiredPictureWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        ASSERT_TRUE(saveDir.isValid());
        server.serve(QStringLiteral("/photos/expiring.jpg"),
                     EncodedPicture(ColourfulImage(QSize(640, 480), 3), "jpg", 90 * 1024),
                     QStringLiteral("image/jpeg"));
        server.serve(QStringLiteral("/static/unavailable.png"), placeholder, QStringLiteral("image/png"));
        server.serve(QStringLiteral("/album.html"),
                     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>相册</title></head><body>"
                     "<img src=\"/photos/expiring.jpg\" width=\"640\" height=\"480\" "
                     "onerror=\"this.onerror=null;this.src='/static/unavailable.png'\"></body></html>",
                     QStringLiteral("text/html; charset=utf-8"));
        shell.folderToChoose = saveDir.path();
        openWindow(server.url(QStringLiteral("/album.html")), server.url(QStringLiteral("/download.html")),
                   server.url(QStringLiteral("/help.html")));
    }

    void runCommand(const char* button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000)) << button << " did not end";
    }

    QTemporaryDir saveDir;
    const QByteArray placeholder = EncodedPicture(ColourfulImage(QSize(160, 120), 5), "png", 80 * 1024);
};

} // namespace

TEST_F(ExpiredPictureWindowTest, ThePictureTheErrorHandlerPutsInPlaceIsListedAndSaved)
{
    // The browse page showed the photo; its address has expired since.
    server.serveStatus(QStringLiteral("/photos/expiring.jpg"), 404);

    runCommand("btn2");

    EXPECT_EQ(column("lv1", 1), QStringList{server.url(QStringLiteral("/static/unavailable.png"))});
    EXPECT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("1"));
    EXPECT_EQ(messages.texts(), QStringList{"成功解析大于 50 KB, 的图片为 1 张！"});

    messages.clear();
    runCommand("btn5");
    const QDir folder(saveDir.filePath(QStringLiteral("QxImg202415")));
    ASSERT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{"1.png"});
    QFile file(folder.filePath(QStringLiteral("1.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), placeholder);
}
