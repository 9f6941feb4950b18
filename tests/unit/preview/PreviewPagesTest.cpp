/*
 * Compares the gallery, full-size and single-image pages byte for byte with the expected GBK
 * markup. Macros assemble that markup from adjacent string literals, threeRows() supplies the
 * usual rows, and fileBytes() passes the lines through WritePreviewFile so that line ends are
 * compared too. The two gallery forms are set against each other: the preview form shows the
 * stored caption and size, while the extraction form numbers rows by position and asks a callback
 * for each size. Further tests cover escaping, characters GBK lacks, line breaks in an address and
 * a callback that throws.
 */
#include "preview/PreviewPages.h"
#include "preview/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

// The fixed markup around a thumbnail, in the bytes the browser reads.
#define GALLERY_OPEN                                                                                                   \
    "<table style=\"float:left;margin:10px;border-collapse:collapse;\" width=\"100\" border=\"0\" cellpadding=\"0\" "  \
    "cellspacing=\"0\"><tr><td bgcolor=\"#999\"><img src=\""
#define GALLERY_CAPTION_OPEN                                                                                           \
    "</td></tr><tr><td height=\"30\" align=\"center\" bgcolor=\"#FFFFFF\" "                                            \
    "style=\"font-size:13px;color:#333;font-family:Microsoft YaHei\">"
// The closing bracket after the size belongs to the fixed markup, while the opening one is part of
// the caption. A caption of "c" alone therefore still ends in "c ]".
#define GALLERY_CLOSE " ] </td></tr></table>"
// Stops inside the open src attribute, so the address follows directly.
#define SINGLE_OPEN                                                                                                    \
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><meta charset=\"GB2312\"></head>"    \
    "<body><img src=\""
// GBK bytes of the two Chinese pieces of a caption.
#define DI "\xB5\xDA"
// Both stay string literals so that the compiler can join them with the ASCII parts of a caption.
#define ZHANG "\xD5\xC5"
// One whole thumbnail line; every argument is a byte-string literal.
#define THUMB(address, height, caption)                                                                                \
    GALLERY_OPEN address "\" height=" height "/>" GALLERY_CAPTION_OPEN caption GALLERY_CLOSE

// The third row carries the caption number 07, not 03, so numbering by caption and numbering by
// position give different results. The three sizes differ as well, which would expose a mix-up
// between rows.
QList<ImageEntry> threeRows()
{
    return {
        ImageEntry{QStringLiteral("第 01 张"), QStringLiteral("http://img.example/a.jpg"), QStringLiteral("1.00M")},
        ImageEntry{QStringLiteral("第 02 张"), QStringLiteral("http://img.example/b.gif"), QStringLiteral("56.2K")},
        ImageEntry{QStringLiteral("第 07 张"), QStringLiteral("http://img.example/c.png"), QStringLiteral("120K")},
    };
}

// What the preview file holds after the lines are written to it.
QByteArray fileBytes(const QList<QByteArray>& lines)
{
    // The directory disappears with this object on return, so the content has to be read before
    // then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Preview.html"));
    WritePreviewFile(path, lines);
    QFile file(path);
    // Throws because the ASSERT macros can only be used in functions that return void.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("written file cannot be read back");
    return file.readAll();
}

// Captions and sizes come straight from the rows: the third thumbnail keeps 07 and 120K, and the
// leading zeros stay.
TEST(GalleryPage, PreviewFormFileIsExact)
{
    // clang-format off
    const QByteArray expected = THUMB("http://img.example/a.jpg", "100", DI " 01 " ZHANG " [ 1.00M") "\r\n"
                                THUMB("http://img.example/b.gif", "100", DI " 02 " ZHANG " [ 56.2K") "\r\n"
                                THUMB("http://img.example/c.png", "100", DI " 07 " ZHANG " [ 120K") "\r\n";
    // clang-format on
    EXPECT_EQ(fileBytes(GalleryPreviewPage(threeRows(), QStringLiteral("100"))), expected);
}

// The stored captions are replaced here: the rows become 1, 2 and 3 without leading zeros, so the
// third no longer shows 07.
TEST(GalleryPage, ExtractionFormFileIsExact)
{
    // Fresh sizes that differ from the stored ones, so the test sees which were used.
    const auto freshSize = [](const QString& address) {
        // The first row must show 1.01M where 1.00M is stored; the other two must show 9B in place
        // of 56.2K and 120K.
        return address.endsWith(u"a.jpg") ? QStringLiteral("1.01M") : QStringLiteral("9B");
    };
    // clang-format off
    const QByteArray expected = THUMB("http://img.example/a.jpg", "120", DI " 1 " ZHANG " [ 1.01M") "\r\n"
                                THUMB("http://img.example/b.gif", "120", DI " 2 " ZHANG " [ 9B") "\r\n"
                                THUMB("http://img.example/c.png", "120", DI " 3 " ZHANG " [ 9B") "\r\n";
    // clang-format on
    EXPECT_EQ(fileBytes(GalleryExtractionPage(threeRows(), QStringLiteral("120"), freshSize)), expected);
}

TEST(FullSizePage, FileIsExactWithSpaceInsideQuotes)
{
    // The blank before the closing quote is part of the expected bytes. Captions and sizes do not
    // appear on this page.
    const QByteArray expected = "<img src=\"http://img.example/a.jpg \"/>\r\n"
                                "<img src=\"http://img.example/b.gif \"/>\r\n"
                                "<img src=\"http://img.example/c.png \"/>\r\n";
    EXPECT_EQ(fileBytes(FullSizePage(threeRows())), expected);
}

TEST(SingleImagePage, FileIsExact)
{
    // The whole page is one line, so a single CR LF ends the file. The width is fixed and, unlike
    // the gallery's height, quoted.
    const QByteArray expected = SINGLE_OPEN "http://img.example/c.png\" width=\"350\"/></body></html>\r\n";
    EXPECT_EQ(fileBytes(SingleImagePage(QStringLiteral("http://img.example/c.png"))), expected);
}

TEST(GalleryPage, EmptyListGivesNoLines)
{
    // The gallery and full-size pages have no frame around their rows, so without rows nothing
    // remains to write.
    EXPECT_TRUE(GalleryPreviewPage({}, QStringLiteral("100")).isEmpty());
    EXPECT_TRUE(GalleryExtractionPage({}, QStringLiteral("100"), [](const QString&) { return QString(); }).isEmpty());
    EXPECT_TRUE(FullSizePage({}).isEmpty());
}

struct HeightCase
{
    const char* name;
    QString heightText;
    // What must follow "height=" up to the end of the image tag. With no height text this is just
    // "/>", leaving the attribute without a value.
    QByteArray imageTagEnd;
    // Names the case in test listings instead of dumping its bytes.
    friend void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }
};

class GalleryHeightTest : public testing::TestWithParam<HeightCase>
{
};

// The height box is the user's own text: no trimming, no number check, no escaping.
TEST_P(GalleryHeightTest, HeightTextGoesInVerbatim)
{
    // For the text " 80 " this gives "height= 80 />", with both blanks kept.
    const QByteArray expected =
        GALLERY_OPEN "p.jpg\" height=" + GetParam().imageTagEnd + GALLERY_CAPTION_OPEN "c" GALLERY_CLOSE;
    EXPECT_EQ(GalleryLine(QStringLiteral("p.jpg"), GetParam().heightText, QStringLiteral("c")), expected);
}

// The last argument turns each case name into part of the test name, so the names must consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(GalleryHeights, GalleryHeightTest,
                         testing::Values(HeightCase{"Number", QStringLiteral("120"), "120/>"},
                                         HeightCase{"Empty", QString(), "/>"},
                                         HeightCase{"NotANumber", QStringLiteral("abc"), "abc/>"},
                                         HeightCase{"Untrimmed", QStringLiteral(" 80 "), " 80 />"}),
                         [](const testing::TestParamInfo<HeightCase>& tested) { return std::string(tested.param.name); });

TEST(GalleryPage, SeventhRowIsNumberedByPositionInExtractionFormAndByCaptionInPreviewForm)
{
    QList<ImageEntry> rows;
    for (int i = 1; i <= 7; ++i) {
        // Pads to two decimal digits with zeros, so 7 becomes "07" in both the caption and the
        // address.
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        rows.append(ImageEntry{QStringLiteral("第 ") + number + QStringLiteral(" 张"),
                               QStringLiteral("http://img.example/") + number + QStringLiteral(".jpg"),
                               QStringLiteral("2.50K")});
    }
    // Returns the size that is also stored, so the seventh lines of the two forms differ in the
    // caption number alone.
    const auto sameSize = [](const QString&) { return QStringLiteral("2.50K"); };

    const QList<QByteArray> preview = GalleryPreviewPage(rows, QStringLiteral("100"));
    const QList<QByteArray> extraction = GalleryExtractionPage(rows, QStringLiteral("100"), sameSize);
    // Asserted, not just expected, because at(6) below needs seven entries.
    ASSERT_EQ(preview.size(), 7);
    ASSERT_EQ(extraction.size(), 7);
    // The ">" in front pins the start of the caption, so stray text before the number would fail.
    EXPECT_TRUE(preview.at(6).endsWith(">" DI " 07 " ZHANG " [ 2.50K" GALLERY_CLOSE));
    EXPECT_TRUE(extraction.at(6).endsWith(">" DI " 7 " ZHANG " [ 2.50K" GALLERY_CLOSE));
}

TEST(GalleryPage, ExtractionFormMeasuresEachRowOnceInOrder)
{
    QStringList measured;
    const auto record = [&measured](const QString& address) {
        measured.append(address);
        return QStringLiteral("1B");
    };
    // The returned page is ignored; the order and number of the callback's calls are what counts.
    GalleryExtractionPage(threeRows(), QStringLiteral("100"), record);
    EXPECT_EQ(measured,
              (QStringList{QStringLiteral("http://img.example/a.jpg"), QStringLiteral("http://img.example/b.gif"),
                           QStringLiteral("http://img.example/c.png")}));
}

// The callback's exception must reach the caller of GalleryExtractionPage, and the rows after the
// failing one must not be measured.
TEST(GalleryPage, ExtractionFormStopsAtFailedMeasurement)
{
    int calls = 0;
    const auto failOnSecond = [&calls](const QString&) {
        if (++calls == 2)
            throw std::runtime_error("probe failed");
        return QStringLiteral("1B");
    };
    // With three rows and a throw on the second call, a count of 2 shows that the third address
    // was never asked for.
    EXPECT_THROW(GalleryExtractionPage(threeRows(), QStringLiteral("100"), failOnSecond), std::runtime_error);
    EXPECT_EQ(calls, 2);
}

// A hostile page can hand over picture addresses that would close the attribute or open a script element.
struct HostileCase
{
    const char* name;
    QString address;
    // The form the address must take inside the attribute in all four pages.
    QByteArray escaped;
    // A piece of the address that does not occur in the fixed markup, so finding it in a line
    // means the address went in unescaped.
    QByteArray raw;
    // Names the case in test listings instead of dumping its bytes.
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

class HostileAddressTest : public testing::TestWithParam<HostileCase>
{
protected:
    // One row is enough, as each gallery form and the full-size page then give a single line to
    // compare.
    QList<ImageEntry> rows() const
    {
        return {ImageEntry{QStringLiteral("第 01 张"), GetParam().address, QStringLiteral("1B")}};
    }
};

TEST_P(HostileAddressTest, EveryPageEscapesTheAddress)
{
    const QList<QByteArray> gallery = GalleryPreviewPage(rows(), QStringLiteral("100"));
    const QList<QByteArray> extraction =
        GalleryExtractionPage(rows(), QStringLiteral("100"), [](const QString&) { return QStringLiteral("1B"); });
    const QList<QByteArray> fullSize = FullSizePage(rows());
    const QList<QByteArray> single = SingleImagePage(GetParam().address);

    EXPECT_EQ(gallery.at(0), GALLERY_OPEN + GetParam().escaped +
                                 "\" height=100/>" GALLERY_CAPTION_OPEN DI " 01 " ZHANG " [ 1B" GALLERY_CLOSE);
    EXPECT_EQ(extraction.at(0), GALLERY_OPEN + GetParam().escaped +
                                    "\" height=100/>" GALLERY_CAPTION_OPEN DI " 1 " ZHANG " [ 1B" GALLERY_CLOSE);
    EXPECT_EQ(fullSize.at(0), "<img src=\"" + GetParam().escaped + " \"/>");
    EXPECT_EQ(single, QList<QByteArray>{SINGLE_OPEN + GetParam().escaped + "\" width=\"350\"/></body></html>"});
    // Repeats the check without relying on the exact markup: the raw piece may occur in no line of
    // any page.
    for (const QByteArray& line : gallery + extraction + fullSize + single)
        EXPECT_FALSE(line.contains(GetParam().raw)) << line.constData();
}

// Double quotes become &quot;, angle brackets &lt; and &gt;, apostrophes &#39; and ampersands
// &amp;. The last address ends in a bare "&", and its result shows that the ampersands of the new
// references are not escaped a second time.
INSTANTIATE_TEST_SUITE_P(HostileAddresses, HostileAddressTest,
                         testing::Values(HostileCase{"AttributeBreakout", QStringLiteral("x\" onerror=\"alert(1)"),
                                                     "x&quot; onerror=&quot;alert(1)", "\" onerror="},
                                         HostileCase{
                                             "ScriptElement", QStringLiteral("data:<script>alert('x')</script>&"),
                                             "data:&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;", "<script>"}),
                         [](const testing::TestParamInfo<HostileCase>& tested) { return std::string(tested.param.name); });

TEST(GalleryPage, CaptionTextsAreEscaped)
{
    // The caption and the stored size both hold markup. The preview form must escape both, while
    // the extraction form builds its own caption, "1" by position, and shows only the callback's
    // size, which therefore has markup of its own.
    const ImageEntry row{QStringLiteral("<b>第 01 张</b>"), QStringLiteral("p.jpg"), QStringLiteral("1B & more")};
    const auto markupSize = [](const QString&) { return QStringLiteral("<i>"); };
    EXPECT_EQ(GalleryPreviewPage({row}, QStringLiteral("100")).at(0),
              QByteArray(THUMB("p.jpg", "100", "&lt;b&gt;" DI " 01 " ZHANG "&lt;/b&gt; [ 1B &amp; more")));
    EXPECT_EQ(GalleryExtractionPage({row}, QStringLiteral("100"), markupSize).at(0),
              QByteArray(THUMB("p.jpg", "100", DI " 1 " ZHANG " [ &lt;i&gt;")));
}

TEST(PreviewPages, CharacterOutsideGbkBecomesNumericReference)
{
    // U+1F600 takes two UTF-16 units in a QString but must give one reference, 128512 in decimal.
    // The ampersand of that reference must stay as it is, so it cannot be escaped afterwards.
    const QString address = QString::fromUcs4(U"http://img.example/\U0001F600.jpg");
    EXPECT_EQ(FullSizePage({ImageEntry{QStringLiteral("第 01 张"), address, QStringLiteral("1B")}}).at(0),
              QByteArray("<img src=\"http://img.example/&#128512;.jpg \"/>"));
    EXPECT_EQ(SingleImagePage(address).at(0),
              QByteArray(SINGLE_OPEN "http://img.example/&#128512;.jpg\" width=\"350\"/></body></html>"));
}

struct LineBreakCase
{
    const char* name;
    QString address;
    // The expected page, one entry per line and without line ends, since those are added when the
    // file is written.
    QList<QByteArray> lines;
    // Names the case in test listings instead of dumping its bytes.
    friend void PrintTo(const LineBreakCase& c, std::ostream* os) { *os << c.name; }
};

class SingleImageLineBreakTest : public testing::TestWithParam<LineBreakCase>
{
};

// A line break inside the address splits the page the way a line list splits its whole text.
TEST_P(SingleImageLineBreakTest, SplitsAtLineBreaks)
{
    EXPECT_EQ(SingleImagePage(GetParam().address), GetParam().lines);
}

// CR LF counts as one break, a lone CR or LF as one each. In "a\n\rb.jpg" the LF ends the first
// line and the CR ends an empty second one, giving three entries; two CR LF pairs give the same
// three.
INSTANTIATE_TEST_SUITE_P(
    SingleImageBreaks, SingleImageLineBreakTest,
    testing::Values(
        LineBreakCase{"None", QStringLiteral("a.jpg"), {SINGLE_OPEN "a.jpg\" width=\"350\"/></body></html>"}},
        LineBreakCase{"CrLf", QStringLiteral("a\r\nb.jpg"), {SINGLE_OPEN "a", "b.jpg\" width=\"350\"/></body></html>"}},
        LineBreakCase{"Cr", QStringLiteral("a\rb.jpg"), {SINGLE_OPEN "a", "b.jpg\" width=\"350\"/></body></html>"}},
        LineBreakCase{"Lf", QStringLiteral("a\nb.jpg"), {SINGLE_OPEN "a", "b.jpg\" width=\"350\"/></body></html>"}},
        LineBreakCase{"LfCrIsTwoBreaks",
                      QStringLiteral("a\n\rb.jpg"),
                      {SINGLE_OPEN "a", "", "b.jpg\" width=\"350\"/></body></html>"}},
        LineBreakCase{"TwoCrLf",
                      QStringLiteral("a\r\n\r\nb.jpg"),
                      {SINGLE_OPEN "a", "", "b.jpg\" width=\"350\"/></body></html>"}}),
    [](const testing::TestParamInfo<LineBreakCase>& tested) { return std::string(tested.param.name); });

} // namespace
