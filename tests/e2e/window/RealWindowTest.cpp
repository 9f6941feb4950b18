// The main window with the real browser engine and the real download service against a page served on 127.0.0.1;
// only the folder chooser and the message boxes are scripted.
#include "platform/engine/WebEnginePane.h"
#include "support/Eventually.h"
#include "support/QtPrinters.h"
#include "support/RealWindowFixture.h"
#include "support/TestHttpServer.h"
#include "support/TestPictures.h"
#include "window/Gauge.h"
#include "window/Tfrmimgurl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A real picture of `size` bytes: a colourful image encoded as its type, padded after its end.
QByteArray picture(const char* type, qsizetype size, int seed, const QSize& dimensions = QSize(160, 120))
{
    return EncodedPicture(ColourfulImage(dimensions, seed), type, size);
}

struct ServedPicture
{
    QString path;
    QByteArray bytes;
    QString name;
};

// Whether every picture of the pane's document has loaded and decoded; false while any is still loading.
const char* const kEveryPictureDecoded = R"JS(
(function () {
    var images = document.images;
    for (var i = 0; i < images.length; ++i)
        if (!images[i].complete || images[i].naturalWidth === 0)
            return false;
    return images.length;
})()
)JS";

// Each picture's rectangle in the pane, in pixels of the pane.
const char* const kPictureRectangles = R"JS(
(function () {
    return Array.prototype.map.call(document.images, function (image) {
        var box = image.getBoundingClientRect();
        return [box.left, box.top, box.width, box.height];
    });
})()
)JS";

// How many lines each caption cell of the gallery takes: its text boxes' distinct tops.
const char* const kCaptionLines = R"JS(
(function () {
    return Array.prototype.map.call(document.querySelectorAll("td[height='30']"), function (cell) {
        var range = document.createRange();
        range.selectNodeContents(cell);
        var tops = {};
        Array.prototype.forEach.call(range.getClientRects(), function (box) { tops[Math.round(box.top)] = true; });
        return Object.keys(tops).length;
    });
})()
)JS";

// How many colours the picture shows within the area.
int DistinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

std::string ToText(const QList<int>& numbers)
{
    std::string text;
    for (int number : numbers)
        text += std::to_string(number) + ' ';
    return text;
}

class RealWindowTest : public RealWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RealWindowFixture::SetUp());
        ASSERT_TRUE(saveDir.isValid());

        // A dozen real pictures of known sizes: six above 50 KB, one of them twice, one that is missing. One is
        // upright, so its thumbnail is narrower than its caption's cell.
        pictures = {
            {"/img/a.jpg", picture("jpg", 60 * 1024, 0), {}},
            {"/img/b.jpg", picture("jpg", 10 * 1024, 1), QStringLiteral("logo")},
            {"/img/c.png", picture("png", 51200, 2, QSize(120, 90)), {}},
            {"/img/d.png", picture("png", 51201, 3, QSize(120, 90)), {}},
            {"/img/e.gif", picture("gif", 200 * 1024, 4), {}},
            {"/img/f.jpg", picture("jpg", 3 * 1024, 5, QSize(24, 18)), {}},
            {"/img/g.jpeg", picture("jpg", 1536 * 1024, 6, QSize(640, 480)), {}},
            {"/img/h.jpg", picture("jpg", 1024, 7, QSize(8, 8)), {}},
            {"/img/i.jpg", picture("jpg", 1600 * 1024, 8, QSize(90, 160)), {}},
            {"/img/a.jpg", picture("jpg", 60 * 1024, 0), {}},
            {"/img/missing.jpg", {}, {}},
            {"/img/k.png", picture("png", 40 * 1024, 9, QSize(120, 90)), {}},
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

        shell.folderToChoose = saveDir.path();
        openWindow(server.url(QStringLiteral("/shop.html")), server.url(QStringLiteral("/download.html")),
                   server.url(QStringLiteral("/help.html")));
    }

    QString url(const char* path) const { return server.url(QString::fromLatin1(path)); }

    // Clicks a command's button and lets the event loop run until the command has ended.
    void runCommand(const char* button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000)) << button << " did not end";
    }

    // Clicks "② 解析图片" and waits until the count shows.
    void extract(const QString& expectedCount)
    {
        runCommand("btn2");
        ASSERT_EQ(find<QLabel>("lbl1")->text(), expectedCount);
    }

    // Waits until the pane holds the page written to the preview file and has finished loading it.
    static void waitForPreviewPage(WebEnginePane* pane)
    {
        const QUrl previewFile = QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("Preview.html")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->currentUrl() == previewFile && !pane->isLoading(); }, 30000));
    }

    // What the user sees of the pane's pictures: every one loaded and decoded, and the pane painting each one's own
    // many colours where it stands (a placeholder or a broken-picture icon has a handful).
    static void expectPicturesShown(WebEnginePane* pane, int count)
    {
        int decoded = -1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (decoded = pane->evaluate(QString::fromLatin1(kEveryPictureDecoded)).toInt()) == count; },
            30000))
            << "pictures decoded: " << decoded << " of " << count;

        const QVariantList rectangles = pane->evaluate(QString::fromLatin1(kPictureRectangles)).toList();
        ASSERT_EQ(rectangles.size(), count);
        QList<int> colours;
        const auto look = [&] {
            const QImage grab = pane->view()->grab().toImage();
            colours.clear();
            for (const QVariant& rectangle : rectangles) {
                const QVariantList box = rectangle.toList();
                const QRectF area(box.value(0).toDouble(), box.value(1).toDouble(), box.value(2).toDouble(),
                                  box.value(3).toDouble());
                const qreal scale = grab.devicePixelRatio();
                colours.append(
                    DistinctColours(grab, QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect()));
            }
            return std::ranges::all_of(colours, [](int distinct) { return distinct >= 100; });
        };
        EXPECT_TRUE(QTest::qWaitFor(look, 10000)) << "distinct colours per picture: " << ToText(colours);
    }

    // How many lines each caption of the gallery in the pane takes.
    static QList<int> captionLines(WebEnginePane* pane)
    {
        QList<int> lines;
        for (const QVariant& count : pane->evaluate(QString::fromLatin1(kCaptionLines)).toList())
            lines.append(count.toInt());
        return lines;
    }

    QTemporaryDir saveDir;
    QList<ServedPicture> pictures;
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

// The preview file is a local page whose pictures are on the web: the preview panes load them, the browse pane keeps
// the engine's rule that a local page loads nothing from the web.
TEST_F(RealWindowTest, ExtractionShowsEveryPictureInTheGalleryOfBothFormsAndAtFullSize)
{
    extract(QStringLiteral("6"));
    EXPECT_EQ(column("lv1", 0), (QStringList{"第 01 张", "第 02 张", "第 03 张", "第 04 张", "第 05 张", "第 06 张"}));
    EXPECT_EQ(column("lv1", 1), (QStringList{url("/img/a.jpg"), url("/img/d.png"), url("/img/e.gif"),
                                             url("/img/g.jpeg"), url("/img/i.jpg"), url("/img/a.jpg")}));
    EXPECT_EQ(column("lv1", 2), (QStringList{"60K", "50K", "200K", "1.50M", "1.56M", "60K"}));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().text,
              QStringLiteral("成功解析大于 50 KB, 的图片为 6 张！\n另有 1 张图片无法下载。"));

    // The gallery of the extraction: six thumbnails, each captioned on one line, the upright one too.
    waitForPreviewPage(wb2());
    EXPECT_EQ(find<QTabWidget>("pgc1")->currentWidget()->objectName(), QStringLiteral("ts2"));
    expectPicturesShown(wb2(), 6);
    EXPECT_EQ(captionLines(wb2()), QList<int>(6, 1));
    EXPECT_EQ(wb2()->evaluate(QStringLiteral("document.images[4].height")).toInt(), 100);

    // The preview form, with the list's captions.
    QTest::mouseClick(find<QAbstractButton>("btn10"), Qt::LeftButton);
    waitForPreviewPage(wb2());
    expectPicturesShown(wb2(), 6);
    EXPECT_EQ(captionLines(wb2()), QList<int>(6, 1));
    EXPECT_EQ(wb2()->evaluate(QStringLiteral("document.querySelectorAll('td')[7].textContent")).toString(),
              QStringLiteral("第 04 张 [ 1.50M ] "));

    // The full-size page: each picture at its own size.
    QTest::mouseClick(find<QAbstractButton>("btn9"), Qt::LeftButton);
    waitForPreviewPage(wb2());
    expectPicturesShown(wb2(), 6);
    EXPECT_EQ(wb2()->evaluate(QStringLiteral("document.images[3].width")).toInt(), 640);

    EXPECT_FALSE(wb1()->view()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    EXPECT_EQ(messages.shown().size(), 1); // no error box along the way
}

TEST_F(RealWindowTest, ARowClickShowsItsPictureAloneInTheStyledSingleImagePane)
{
    extract(QStringLiteral("6"));
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* list = find<QTableView>("lv1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());

    waitForPreviewPage(wb3());
    EXPECT_EQ(wb3()->evaluate(QStringLiteral("document.images[0].src")).toString(), url("/img/e.gif"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return wb3()->evaluate(QStringLiteral("document.body.style.overflow")).toString() == "hidden"; }, 10000));
    EXPECT_EQ(wb3()->evaluate(QStringLiteral("document.body.getAttribute('scroll')")).toString(), QStringLiteral("no"));
    expectPicturesShown(wb3(), 1);
    EXPECT_EQ(wb3()
                  ->evaluate(QStringLiteral("[document.images[0].x, document.images[0].y, document.images[0].width]"
                                            ".join(' ')"))
                  .toString(),
              QStringLiteral("0 0 350"));
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(RealWindowTest, ExtractDeleteARowAndSaveGivesTheServedBytesUnderTheirNumbers)
{
    extract(QStringLiteral("6"));
    find<QTabWidget>("pgc1")->setCurrentIndex(2);
    auto* list = find<QTableView>("lv1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    messages.answerNext(true);
    QTest::mouseClick(find<QAbstractButton>("btn3"), Qt::LeftButton); // d.png goes to the bin
    ASSERT_EQ(column("lv1", 1).size(), 5);
    messages.clear();

    runCommand("btn5");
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

// A long extraction runs while the window goes on: the gauge moves, and Esc, wherever the focus is, stops it with the
// list as it was.
TEST_F(RealWindowTest, EscStopsALongExtractionAndTheListStaysAsItWas)
{
    constexpr int kPictures = 120;
    QByteArray page = "<!DOCTYPE html><html><body>";
    for (int i = 0; i < kPictures; ++i) {
        const QString path = QStringLiteral("/slow/%1.jpg").arg(i);
        server.serve(path, pictures.at(0).bytes, QStringLiteral("image/jpeg"));
        server.delay(path, 60);
        page += "<img src=\"" + path.toUtf8() + "\" width=\"20\" height=\"20\">";
    }
    server.serve(QStringLiteral("/slow.html"), page + "</body></html>", QStringLiteral("text/html"));
    wb1()->navigate(url("/slow.html"));
    ASSERT_TRUE(wb1()->waitForLoad(60000));

    QTest::mouseClick(find<QAbstractButton>("btn2"), Qt::LeftButton);
    auto* gauge = find<Gauge>("g1");
    ASSERT_EVENTUALLY(window->isBusy() && gauge->text() != QStringLiteral("0%"));
    // Esc reaches the command even with the focus in the browser pane.
    wb1()->view()->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);

    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(column("lv1", 1).isEmpty());
    EXPECT_EQ(find<QLabel>("lbl1")->text(), QStringLiteral("0"));
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(find<QLabel>("pnl10")->text().contains(QStringLiteral("已取消")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("Preview.html"))));
}
