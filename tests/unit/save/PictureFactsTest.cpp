/*
 * Builds small picture files in memory and checks the type, pixel size and SHA-256 read from them.
 * The byte helpers put together GIF, WebP, AVIF, SVG and JPEG data with known dimensions, and
 * FilledPicture supplies the other formats. Each case is examined first by the separate type and
 * size functions, given the head a download would keep, and then by ReadPictureFacts in one go;
 * both ways must agree. Separate tests cover a size that lies beyond the head and the hash of a
 * whole file.
 */
#include "platform/DownloadTypes.h"
#include "save/PictureFacts.h"
#include "support/TestPictures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts the lowest byte first and cuts off what does not fit: 300 in two bytes becomes 2C 01.
QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

QByteArray bigEndian32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    // The length is given because the array has no terminator and may hold zero bytes.
    return QByteArray(bytes, 4);
}

QByteArray gif(int width, int height)
{
    // Header, logical screen, an image descriptor of the same size and a one-pixel image.
    return "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + QByteArray("\x00\x00\x00", 3) + "," +
           littleEndian(0, 4) + littleEndian(width, 2) + littleEndian(height, 2) +
           QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

// The extended header stores each dimension less one in three bytes, so a width of 300 is written
// as 299. The RIFF length of 30 counts everything after the length field itself.
QByteArray webpExtended(int width, int height)
{
    return "RIFF" + littleEndian(30, 4) + "WEBPVP8X" + littleEndian(10, 4) + littleEndian(0, 4) +
           littleEndian(width - 1, 3) + littleEndian(height - 1, 3) + QByteArray(8, '\0');
}

// After the signature byte 0x2F, the width less one fills the low 14 bits and the height less one
// the next 14. For 640 by 480 that is 639 + 479 * 16384 = 7848575.
QByteArray webpLossless(int width, int height)
{
    return "RIFF" + littleEndian(30, 4) + "WEBPVP8L" + littleEndian(10, 4) + char(0x2F) +
           littleEndian(quint32(width - 1) | quint32(height - 1) << 14, 4) + QByteArray(8, '\0');
}

// The length of 20 includes the length field itself: five fields of four bytes each.
QByteArray ispe(int width, int height)
{
    return bigEndian32(20) + "ispe" + bigEndian32(0) + bigEndian32(width) + bigEndian32(height);
}

// For 1200 by 800 the first extents say 300 by 200, so a reader that stopped at the first box
// would report the wrong size.
QByteArray avif(int width, int height)
{
    // A thumbnail's extents come first; the picture is the larger.
    return bigEndian32(20) + "ftypavif" + bigEndian32(0) + "mif1" + bigEndian32(60) + "meta" + bigEndian32(0) +
           ispe(width / 4, height / 4) + ispe(width, height);
}

// A JPEG whose frame header lies behind a large EXIF block, past the first 4 KiB.
// An SVG root element with these attributes after a long generator comment, as drawing programs write them.
QByteArray svgAfterLongComment(const QByteArray& attributes)
{
    // A comment in XML may not contain two hyphens in a row, so each pair becomes a hyphen and a
    // blank. The length stays at 40 KiB, which pushes the root element far back.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--" + QByteArray(40 * 1024, '-').replace("--", "- ") +
           "-->\n<!DOCTYPE svg>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + "/>";
}

QByteArray svg(const QByteArray& attributes)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + "/>";
}

// Puts the extra block right after the two-byte start marker, where EXIF data normally stands, and
// leaves the rest of the JPEG unchanged.
QByteArray jpegWithLargeExif(int width, int height)
{
    const QByteArray plain = FilledPicture(width, height, "JPG");
    QByteArray exif("\xFF\xE1", 2);
    const int data = 10000;
    // The segment length counts its own two bytes: 10002 is written as 27 12. The six bytes of the
    // EXIF identifier are part of the 10000 data bytes.
    exif.append(char((data + 2) >> 8)).append(char((data + 2) & 0xFF)).append("Exif\0\0", 6).append(data - 6, 'e');
    return plain.left(2) + exif + plain.mid(2);
}

struct FactsCase
{
    const char* name;
    QByteArray bytes;
    // Empty when the bytes must not be recognised as a picture.
    const char* type;
    QSize size; // invalid: not known
};

// GoogleTest picks this up by overload and prints the name instead of the picture's bytes.
void PrintTo(const FactsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureFactsTest : public ::testing::TestWithParam<FactsCase>
{
protected:
    QString write(const QByteArray& bytes)
    {
        // The extension tells nothing about the format, so the result has to come from the
        // content. The file is closed on return, before anyone reads it by its path.
        const QString path = m_folder.filePath(QStringLiteral("picture.bin"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_folder;
};

TEST_P(PictureFactsTest, ReadsTypeAndPixelsFromTheHeader)
{
    const FactsCase& c = GetParam();
    // The head the downloader keeps of these bytes.
    const QByteArray head = c.bytes.left(DownloadResult::headSizeFor(c.bytes));
    const QString type = PictureTypeOfContent(head);
    EXPECT_EQ(type, QString::fromLatin1(c.type));
    const QString path = write(c.bytes);
    EXPECT_EQ(PicturePixelSize(type, path, head), c.size);
    // In one reading of the file, with its hash.
    const PictureFacts facts = ReadPictureFacts(path, head, true, true);
    EXPECT_EQ(facts.type, type);
    EXPECT_EQ(facts.size, c.size);
    // The hash must cover all the bytes, not only the head that was passed in.
    EXPECT_EQ(facts.sha256, QString::fromLatin1(QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256).toHex()));
}

// SVG lengths convert at 96 pixels to the inch and are rounded: 10mm is 37.8 and gives 38, 72pt
// gives 96 and 3pc gives 48. A width of 1in over a 40 by 20 view box gives 96 by 48, as the
// missing height follows the box's ratio. Ems fall back to the view box, and a percentage without
// one leaves the size unknown.
INSTANTIATE_TEST_SUITE_P(
    Types, PictureFactsTest,
    ::testing::Values(FactsCase{"png", FilledPicture(40, 30, "PNG"), "png", QSize(40, 30)},
                      FactsCase{"jpeg", FilledPicture(64, 48, "JPG"), "jpg", QSize(64, 48)},
                      FactsCase{"jpegFrameAfterLargeExif", jpegWithLargeExif(33, 17), "jpg", QSize(33, 17)},
                      FactsCase{"jpegWithoutFrame", QByteArray::fromHex("FFD8FFFE0005414243FFD9"), "jpg", QSize()},
                      FactsCase{"gif", gif(20, 10), "gif", QSize(20, 10)},
                      FactsCase{"bmp", FilledPicture(7, 5, "BMP"), "bmp", QSize(7, 5)},
                      FactsCase{"ico", FilledPicture(16, 16, "ICO"), "ico", QSize(16, 16)},
                      FactsCase{"webpExtended", webpExtended(300, 200), "webp", QSize(300, 200)},
                      FactsCase{"webpLossless", webpLossless(640, 480), "webp", QSize(640, 480)},
                      FactsCase{"avif", avif(1200, 800), "avif", QSize(1200, 800)},
                      FactsCase{"svgLengths",
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120px\" height=\"80\"/>", "svg",
                                QSize(120, 80)},
                      FactsCase{"svgViewBox",
                                "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "viewBox=\"0 0 300 150\"></svg>",
                                "svg", QSize(300, 150)},
                      FactsCase{"svgRelativeWidth",
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50%\" height=\"10\"/>", "svg",
                                QSize()},
                      FactsCase{"svgMillimetres", svg("width=\"10mm\" height=\"5mm\""), "svg", QSize(38, 19)},
                      FactsCase{"svgCentimetresAndInches", svg("width=\"2.54cm\" height=\"0.5in\""), "svg",
                                QSize(96, 48)},
                      FactsCase{"svgPointsAndPicas", svg("width=\"72pt\" height=\"3pc\""), "svg", QSize(96, 48)},
                      FactsCase{"svgEmsFallBackToTheViewBox", svg("width=\"10em\" height=\"2em\" viewBox=\"0 0 40 20\""),
                                "svg", QSize(40, 20)},
                      FactsCase{"svgAbsoluteWidthScalesTheViewBox", svg("width=\"1in\" viewBox=\"0 0 40 20\""), "svg",
                                QSize(96, 48)},
                      FactsCase{"svgAfterLongComment", svgAfterLongComment("width=\"30\" height=\"20\""), "svg",
                                QSize(30, 20)},
                      FactsCase{"notAPicture", "<html><body>Not found</body></html>", "", QSize()}));

TEST(PictureFactsHeadOnlyTest, AJpegFrameBehindTheHeadNeedsTheFile)
{
    const QByteArray bytes = jpegWithLargeExif(33, 17);
    // With no path there is nothing more to read, and the 10000-byte block hides the frame header
    // from a 4096-byte head. A PNG states its size in its first bytes, so its head is enough.
    EXPECT_EQ(PicturePixelSize(QStringLiteral("jpg"), QString(), bytes.left(4096)), QSize());
    EXPECT_EQ(PicturePixelSize(QStringLiteral("png"), QString(), FilledPicture(40, 30, "PNG").left(4096)),
              QSize(40, 30));
}

TEST(Sha256OfFileTest, HashesTheWholeFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("abc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes, so the hash sees the complete file.
    file.close();
    EXPECT_EQ(Sha256OfFile(path), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A file that cannot be read gives an empty string, not the hash of no bytes.
    EXPECT_EQ(Sha256OfFile(folder.filePath(QStringLiteral("missing"))), QString());
}

} // namespace
