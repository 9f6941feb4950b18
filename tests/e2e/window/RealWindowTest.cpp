// The main window with the real browser engine and the real download service against a page served on 127.0.0.1;
// only the folder chooser and the message boxes are scripted.
#include "app/Tfrmimgurl.h"
#include "extract/ScratchFile.h"
#include "fakes/FakeMessageBoxes.h"
#include "fakes/FakeShell.h"
#include "platform/CurlDownloader.h"
#include "platform/WebEnginePane.h"
#include "support/QtPrinters.h"
#include "support/Eventually.h"
#include "support/TestHttpServer.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A picture of `size` bytes that starts like a real file of its type, so its content decides its file name.
QByteArray pictureBytes(const char* type, int size, char fill)
{
    QByteArray head = QByteArray(type) == "png" ? QByteArray::fromHex("89504E470D0A1A0A")
                      : QByteArray(type) == "gif" ? QByteArray("GIF89a")
                                                  : QByteArray::fromHex("FFD8FFE000104A464946");
    return head + QByteArray(size - head.size(), fill);
}

struct ServedPicture
{
    QString path;
    QByteArray bytes;
    QString name;
};

class RealWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(workDir.isValid());
        ASSERT_TRUE(saveDir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());

        // A dozen pictures of known sizes: six above 50 KB, one of them twice, one that is missing.
        pictures = {
            {"/img/a.jpg", pictureBytes("jpg", 60 * 1024, 'a'), {}},
            {"/img/b.jpg", pictureBytes("jpg", 10 * 1024, 'b'), QStringLiteral("logo")},
            {"/img/c.png", pictureBytes("png", 51200, 'c'), {}},
            {"/img/d.png", pictureBytes("png", 51201, 'd'), {}},
            {"/img/e.gif", pictureBytes("gif", 200 * 1024, 'e'), {}},
            {"/img/f.jpg", pictureBytes("jpg", 3 * 1024, 'f'), {}},
            {"/img/g.jpeg", pictureBytes("jpg", 1536 * 1024, 'g'), {}},
            {"/img/h.jpg", pictureBytes("jpg", 1024, 'h'), {}},
            {"/img/i.jpg", pictureBytes("jpg", 99 * 1024, 'i'), {}},
            {"/img/a.jpg", pictureBytes("jpg", 60 * 1024, 'a'), {}},
            {"/img/missing.jpg", {}, {}},
            {"/img/k.png", pictureBytes("png", 40 * 1024, 'k'), {}},
        };
        QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>店铺</title></head><body>";
        for (const ServedPicture& picture : pictures) {
            if (!picture.bytes.isEmpty())
                server.serve(picture.path, picture.bytes, QStringLiteral("image/jpeg"));
            page += "<img " + (picture.name.isEmpty() ? QByteArray() : "name=\"" + picture.name.toUtf8() + "\" ") +
                    "src=\"" + picture.path.toUtf8() + "\" width=\"40\" height=\"40\">";
        }
        page += "</body></html>";
        server.serve(QStringLiteral("/shop.html"), page, QStringLiteral("text/html; charset=utf-8"));

        platform.createBrowserPane = [this](QWidget* parent) {
            auto* pane = new WebEnginePane(parent);
            panes.append(pane);
            return pane;
        };
        platform.downloader = &downloader;
        platform.shell = &shell;
        platform.messages = &messages;
        platform.scratchFilePath = scratch.path();
        platform.applicationTitle = QStringLiteral("Webpix");
        platform.locale = QLocale(QLocale::Chinese, QLocale::China);
        platform.today = [] { return QDate(2024, 1, 5); };
        settings = AppSettings{QStringLiteral("WebPix 网页图片采集"), QStringLiteral("V5.0"),
                               server.url(QStringLiteral("/shop.html")), server.url(QStringLiteral("/shop.html")),
                               server.url(QStringLiteral("/download.html")), server.url(QStringLiteral("/help.html"))};
        shell.folderToChoose = saveDir.path();

        window = std::make_unique<Tfrmimgurl>(settings, platform);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(panes.size(), 3);
        ASSERT_TRUE(wb1()->waitForLoad(30000));
    }

    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(previousDir);
    }

    WebEnginePane* wb1() const { return panes.at(0); }
    WebEnginePane* wb2() const { return panes.at(1); }
    WebEnginePane* wb3() const { return panes.at(2); }

    template <typename T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    QStringList column(const char* list, int column) const
    {
        const QAbstractItemModel* model = find<QTableView>(list)->model();
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    QString url(const char* path) const { return server.url(QString::fromLatin1(path)); }

    TestHttpServer server;
    QTemporaryDir workDir;
    QTemporaryDir saveDir;
    QString previousDir;
    QList<ServedPicture> pictures;
    ScratchFile scratch;
    CurlDownloader downloader{[] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }};
    FakeShell shell;
    FakeMessageBoxes messages;
    QList<WebEnginePane*> panes;
    Platform platform;
    AppSettings settings;
    std::unique_ptr<Tfrmimgurl> window;
};

} // namespace

TEST_F(RealWindowTest, TheBrowsePaneReportsThePicturesInDocumentOrderWithAbsoluteAddresses)
{
    const QList<PictureElement> found = wb1()->documentPictures();
    ASSERT_EQ(found.size(), pictures.size());
    for (int index = 0; index < found.size(); ++index) {
        EXPECT_EQ(found.at(index).src, server.url(pictures.at(index).path)) << index;
        EXPECT_EQ(found.at(index).name, pictures.at(index).name) << index;
    }
}

TEST_F(RealWindowTest, ExtractionFillsTheListAndShowsTheGalleryThenARowClickShowsAStyledPicture)
{
    QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);

    EXPECT_EQ(column("lv1", 0), (QStringList{"第 01 张", "第 02 张", "第 03 张", "第 04 张", "第 05 张", "第 06 张"}));
    EXPECT_EQ(column("lv1", 1), (QStringList{url("/img/a.jpg"), url("/img/d.png"), url("/img/e.gif"),
                                             url("/img/g.jpeg"), url("/img/i.jpg"), url("/img/a.jpg")}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"60K", "50K", "200K", "1.50M", "99K", "60K"}));
    EXPECT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("6"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 6 张！\n另有 1 张图片无法下载。"));

    QFile gallery(QDir::current().filePath(QStringLiteral("Preview.html")));
    ASSERT_TRUE(gallery.open(QIODevice::ReadOnly));
    const QByteArray galleryBytes = gallery.readAll();
    EXPECT_EQ(galleryBytes.count("\r\n"), 6);
    EXPECT_TRUE(galleryBytes.contains(url("/img/e.gif").toLatin1() + "\" height=100/>"));

    // The preview pane shows the six thumbnails of the gallery.
    ASSERT_TRUE(wb2()->waitForLoad(30000));
    EXPECT_EQ(wb2()->currentUrl(), QUrl::fromLocalFile(gallery.fileName()));
    EXPECT_EVENTUALLY_EQ(wb2()->evaluate(QStringLiteral("document.images.length")).toInt(), 6);

    // A row click shows its picture in the single-image pane, which is then styled.
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* list = find<QTableView>("lv1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());
    ASSERT_TRUE(wb3()->waitForLoad(30000));
    EXPECT_EVENTUALLY_EQ(wb3()->evaluate(QStringLiteral("document.body.style.overflow")).toString(),
                         QStringLiteral("hidden"));
    EXPECT_EQ(wb3()->evaluate(QStringLiteral("document.body.getAttribute('scroll')")).toString(), QStringLiteral("no"));
    EXPECT_EQ(wb3()->evaluate(QStringLiteral("document.images[0].src")).toString(), url("/img/e.gif"));
    EXPECT_EQ(messages.shown().size(), 1); // no error box along the way
}

TEST_F(RealWindowTest, ExtractDeleteARowAndSaveGivesTheServedBytesUnderTheirNumbers)
{
    QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
    ASSERT_EQ(column("lv1", 1).size(), 6);
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* list = find<QTableView>("lv1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    messages.answerNext(true);
    QTest::mouseClick(find<QAbstractButton>("btn3"), Qt::LeftButton); // d.png goes to the bin
    ASSERT_EQ(column("lv1", 1).size(), 5);
    messages.clear();

    QTest::mouseClick(find<QAbstractButton>("btn5"), Qt::LeftButton);
    const QDir folder(saveDir.filePath(QStringLiteral("QxImg202415")));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"1.jpg", "2.gif", "3.jpg", "4.jpg", "5.jpg"}));
    const auto savedBytes = [&](const char* name) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(savedBytes("1.jpg"), pictures.at(0).bytes);
    EXPECT_EQ(savedBytes("2.gif"), pictures.at(4).bytes);
    EXPECT_EQ(savedBytes("3.jpg"), pictures.at(6).bytes); // g.jpeg: a JPEG by content, saved as .jpg
    EXPECT_EQ(savedBytes("4.jpg"), pictures.at(8).bytes);
    EXPECT_EQ(messages.texts(), QStringList{"图片下载完成！"});
    EXPECT_EQ(shell.openedFolders, QStringList{folder.path()});
}
