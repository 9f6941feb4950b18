/*
 * Gives the first bytes of many kinds of file to three functions and compares their answers with
 * tables. ExtensionForContent names the extension of a recognised picture or gives an empty
 * string. IsSurelyNotAPicture answers true for pages and text, and false for pictures as well as
 * for content it cannot place. PictureHeadRefusal judges a transfer under way: an empty result
 * lets it go on, any other text is the reason to stop, and its second argument says whether more
 * bytes may still come.
 */
#include "save/PictureType.h"
#include "unit/save/SamplePictures.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct ContentCase
{
    const char* name;
    QByteArray head;
    const char* extension; // "" when the bytes must not be taken for a picture
};

// Shows the case name in failure messages, where the raw head would be unreadable.
void PrintTo(const ContentCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtensionForContentTest : public ::testing::TestWithParam<ContentCase>
{
};

TEST_P(ExtensionForContentTest, RecognisesTheFileKind)
{
    EXPECT_EQ(ExtensionForContent(GetParam().head), QString::fromLatin1(GetParam().extension));
}

// All that may stand before an SVG root: a byte order mark, a declaration, a comment and a
// document type. The entity inside the square brackets has a ">" of its own, so a reader that
// ended the document type at the first ">" would stop too early.
const QByteArray kSvgPrologue = "\xEF\xBB\xBF"
                                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                                "<!-- Generator: a drawing program -->\n"
                                "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
                                "  <!ENTITY ns \"http://www.w3.org/2000/svg\">\n"
                                "]>\n"
                                "\t";

// The refused heads lie close to accepted ones. A cursor differs from an icon in its third byte, 2
// instead of 1. Text that starts with "BM" lacks a bitmap header. HEIC shares the box layout and
// the "mif1" brand with AVIF but lists no AVIF brand. For SVG the element name must be complete
// and must be the root, so "<svgfont/>", an "<svg/>" inside "<html>" and a bare "<svg" without its
// end all give an empty extension.
INSTANTIATE_TEST_SUITE_P(
    PictureKinds, ExtensionForContentTest,
    ::testing::Values(
        ContentCase{"Jpeg", SamplePictures::jpeg(), ".jpg"}, ContentCase{"Png", SamplePictures::png(), ".png"},
        ContentCase{"Gif89a", SamplePictures::gif(), ".gif"},
        ContentCase{"Gif87a", QByteArrayLiteral("GIF87a\x01\x00\x01\x00"), ".gif"},
        ContentCase{"Webp", SamplePictures::webp(), ".webp"}, ContentCase{"Bmp", SamplePictures::bmp(), ".bmp"},
        ContentCase{"BmpCoreHeader", QByteArray::fromHex("424d1a000000000000001a0000000c000000"), ".bmp"},
        ContentCase{"AvifMajorBrand", SamplePictures::avif(), ".avif"},
        ContentCase{"AvifSequence", QByteArray::fromHex("0000001866747970") + "avis" + QByteArray(4, '\0') + "avis",
                    ".avif"},
        ContentCase{"AvifAmongCompatibleBrands",
                    QByteArray::fromHex("0000001c66747970") + "mif1" + QByteArray(4, '\0') + "mif1miafavif", ".avif"},
        ContentCase{"Ico", SamplePictures::ico(), ".ico"},
        ContentCase{"TiffLittleEndian", SamplePictures::tiff(), ".tif"},
        ContentCase{"TiffBigEndian", QByteArray::fromHex("4d4d002a00000008"), ".tif"},
        ContentCase{"BigTiff", QByteArray::fromHex("49492b0008000000"), ".tif"},
        ContentCase{"Svg", SamplePictures::svg(), ".svg"},
        ContentCase{"SvgBareRoot", QByteArrayLiteral("<svg>"), ".svg"},
        ContentCase{"SvgAfterBomDeclarationCommentAndDoctype", kSvgPrologue + SamplePictures::svg(), ".svg"},
        ContentCase{"SvgAfterStylesheetInstruction",
                    QByteArrayLiteral("<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?>\n<svg/>"), ".svg"},
        // None of these may be taken for a picture.
        ContentCase{"Empty", QByteArray(), ""}, ContentCase{"HtmlPage", SamplePictures::notAPicture(), ""},
        ContentCase{"PlainText", QByteArrayLiteral("hello"), ""},
        ContentCase{"JpegCutShort", QByteArray::fromHex("ffd8"), ""},
        ContentCase{"PngCutShort", QByteArray::fromHex("89504e47"), ""},
        ContentCase{"GifWithoutVersion", QByteArrayLiteral("GIF8"), ""},
        ContentCase{"RiffWave", QByteArrayLiteral("RIFF\x24\x00\x00\x00WAVEfmt "), ""},
        ContentCase{"TextStartingWithBM", QByteArrayLiteral("BMW of North America, LLC - press release"), ""},
        ContentCase{"Heic", QByteArray::fromHex("0000001866747970") + "heic" + QByteArray(4, '\0') + "mif1heic", ""},
        ContentCase{"IcoWithoutImages", QByteArray::fromHex("000001000000"), ""},
        ContentCase{"CursorFile", QByteArray::fromHex("00000200010010100000010020006804000016000000"), ""},
        ContentCase{"XmlWithOtherRoot", QByteArrayLiteral("<?xml version=\"1.0\"?>\n<html><svg/></html>"), ""},
        ContentCase{"ElementNamedLikeSvg", QByteArrayLiteral("<svgfont/>"), ""},
        ContentCase{"SvgInsideUnclosedComment", QByteArrayLiteral("<!-- <svg> "), ""},
        ContentCase{"SvgAfterText", QByteArrayLiteral("text <svg></svg>"), ""},
        ContentCase{"SvgCutAfterName", QByteArrayLiteral("<svg"), ""}),
    [](const ::testing::TestParamInfo<ContentCase>& tested) { return std::string(tested.param.name); });

struct NotAPictureCase
{
    const char* name;
    QByteArray head;
    // True claims certainty. False covers real pictures as well as content that cannot be judged,
    // such as an empty head or an unknown binary kind.
    bool notAPicture;
};

void PrintTo(const NotAPictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class IsSurelyNotAPictureTest : public ::testing::TestWithParam<NotAPictureCase>
{
};

TEST_P(IsSurelyNotAPictureTest, TellsPagesAndTextFromPictures)
{
    EXPECT_EQ(IsSurelyNotAPicture(GetParam().head), GetParam().notAPicture);
}

// Text is recognised in other encodings too: GBK bytes above ASCII and UTF-16 with its zero bytes
// must not pass for binary data. The UTF-16 sample needs its length of 6 spelled out, because a
// plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Contents, IsSurelyNotAPictureTest,
    ::testing::Values(
        NotAPictureCase{"HtmlPage", SamplePictures::notAPicture(), true},
        NotAPictureCase{"LoginPageAfterBlanks",
                        QByteArrayLiteral("\r\n\r\n  <html><head><title>Sign in</title></head><body><form>"), true},
        NotAPictureCase{"HtmlInGbk", QByteArray("<p>\xB5\xC7\xC2\xBC</p>"), true},
        NotAPictureCase{"XmlWithOtherRoot", QByteArrayLiteral("<?xml version=\"1.0\"?>\n<Error>Denied</Error>"), true},
        NotAPictureCase{"PlainText", QByteArrayLiteral("Access denied.\n"), true},
        NotAPictureCase{"PasswordFile", QByteArrayLiteral("root:x:0:0:root:/root:/bin/bash\n"), true},
        NotAPictureCase{"Json", QByteArrayLiteral("{\"error\":\"forbidden\"}"), true},
        NotAPictureCase{"Utf16Text", QByteArray("\xFF\xFEh\0i\0", 6), true},
        NotAPictureCase{"Jpeg", SamplePictures::jpeg(), false}, NotAPictureCase{"Png", SamplePictures::png(), false},
        NotAPictureCase{"Svg", SamplePictures::svg(), false},
        NotAPictureCase{"UnknownBinaryKind", SamplePictures::unknownPicture(), false},
        NotAPictureCase{"Empty", QByteArray(), false}),
    [](const ::testing::TestParamInfo<NotAPictureCase>& tested) { return std::string(tested.param.name); });

struct HeadCase
{
    const char* name;
    QByteArray head;
    // True when the head is the complete file. An undecided beginning then has to be settled, as
    // no further bytes can turn it into a picture.
    bool whole;
    const char* refusal; // "" while the transfer goes on
};

void PrintTo(const HeadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureHeadRefusalTest : public ::testing::TestWithParam<HeadCase>
{
};

// A refusal must come early enough to save the rest of the transfer, but never while the bytes so
// far could still grow into a picture.
TEST_P(PictureHeadRefusalTest, StopsAsSoonAsTheFirstBytesShowNoPicture)
{
    EXPECT_EQ(PictureHeadRefusal(GetParam().head, GetParam().whole), QString::fromLatin1(GetParam().refusal));
}

// An AVIF file whose major brand is generic and whose AVIF brand comes last in its 48-byte first box.
const QByteArray kLateAvifBrand = QByteArray("\0\0\0\x30"
                                             "ftypmif1\0\0\0\0mif1miafMA1Bheicheixhevcmsf1avif",
                                             48);

// The same bytes can give different answers: the SVG prologue may go on to a root while the
// transfer runs, but is refused as a document once it is whole. "<!DOCTY" and "<sv" also have to
// wait. Ten bytes of a ZIP archive are not yet refused, forty are. The AVIF sample announces a
// first box of 48 bytes (0x30) with its brand in the last four, so after 36 bytes the verdict
// stays open. An empty head means nothing yet, or an empty file when whole.
INSTANTIATE_TEST_SUITE_P(
    Heads, PictureHeadRefusalTest,
    ::testing::Values(HeadCase{"HtmlPageFirstBytes", QByteArrayLiteral("<!DOCTYPE html><html><head>"), false,
                               "not a picture: HTML page"},
                      HeadCase{"HtmlAfterBlanks", QByteArrayLiteral("\n  <!doctype html>\n<html lang=\"en\">"), false,
                               "not a picture: HTML page"},
                      HeadCase{"HtmlCutInItsDoctype", QByteArrayLiteral("<!DOCTY"), false, ""},
                      HeadCase{"SvgPrologueWithoutRootYet", kSvgPrologue, false, ""},
                      HeadCase{"SvgPrologueThatEnds", kSvgPrologue, true, "not a picture: XML or HTML document"},
                      HeadCase{"SvgCutInItsName", QByteArrayLiteral("<sv"), false, ""},
                      HeadCase{"Svg", SamplePictures::svg(), true, ""},
                      HeadCase{"JpegSignature", QByteArray("\xFF\xD8\xFF", 3), false, ""},
                      HeadCase{"JpegCutBeforeItsSignature", QByteArray("\xFF\xD8", 2), false, ""},
                      HeadCase{"ZipWithinTheSignatureBytes", QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10), false, ""},
                      HeadCase{"ZipPastTheSignatureBytes",
                               QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10) + QByteArray(30, '\0'), false,
                               "not a picture: ZIP archive"},
                      HeadCase{"Json", QByteArrayLiteral("{\"error\":\"forbidden\",\"code\":403,\"retry\":false}"),
                               false, "not a picture: text"},
                      HeadCase{"ShortTextThatEnds", QByteArrayLiteral("OK"), true, "not a picture: text"},
                      HeadCase{"AvifBrandLateInItsBox", kLateAvifBrand.left(36), false, ""},
                      HeadCase{"AvifWhole", kLateAvifBrand, true, ""}, HeadCase{"NothingYet", QByteArray(), false, ""},
                      HeadCase{"EmptyFile", QByteArray(), true, "not a picture: an empty file"}),
    [](const ::testing::TestParamInfo<HeadCase>& tested) { return std::string(tested.param.name); });

} // namespace
