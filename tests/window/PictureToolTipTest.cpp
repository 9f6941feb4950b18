/*
 * Extracts two pictures whose content disagrees with their file extension or is cut short, and
 * checks that the tooltip follows the bytes and not the address.
 */
#include "window/WindowFixture.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTableView>

namespace {

// Encodes a single-coloured picture in memory, so the type and pixel size are real and known.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(ExtractionWindowTest, ARowsTooltipTellsThePicturesTypeAndPixels)
{
    const QString picture = QStringLiteral("https://img.example.com/a.jpg"); // the content says otherwise
    const QString unknown = QStringLiteral("https://img.example.com/b.png");
    // At 0 even these small files pass the size limit and both rows appear.
    find<QLineEdit>("edtdaxiao")->setText(QStringLiteral("0"));
    loadPage({{picture, 0}, {unknown, 0}});
    downloader.serve(picture, png(320, 240));
    // Only the GIF signature is real; the zeros after it give no usable width or height, hence the
    // unknown size.
    downloader.serve(unknown, QByteArray("GIF89a", 6) + QByteArray(100, '\0'));
    click("btn2");
    finishCommand();

    const QAbstractItemModel* rows = find<QTableView>("lv1")->model();
    ASSERT_EQ(rows->rowCount(), 2);
    // The tooltip belongs to the whole row, so each column must give the same text.
    for (int column = 0; column < rows->columnCount(); ++column) {
        EXPECT_EQ(rows->index(0, column).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("类型：PNG\n尺寸：320 × 240 像素"));
    }
    EXPECT_EQ(rows->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("类型：GIF\n尺寸：未知"));
    // The display stays as it was.
    EXPECT_EQ(column("lv1", 1), (QStringList{picture, unknown}));
}
