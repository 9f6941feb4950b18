/*
 * Checks how a saved picture gets its file name. A template with fields in braces is parsed, then
 * expanded from facts about one picture; a stem can also be taken from the address, turned into a
 * plain file name, and claimed so that a name given twice gets a number. The limit of 200 bytes
 * covers stem and extension together, so both the cleaning and the numbering have to shorten long
 * stems.
 */
#include "batch/PictureNames.h"

#include <gtest/gtest.h>

namespace {

// The address carries a port, an encoded space, a second dot, an upper-case extension and a query,
// so the host and stem fields have something to drop or decode.
const PictureNameFields kFields{7, QStringLiteral("https://img.example.com:8080/a/b/Sun%20set.photo.JPG?w=1"),
                                QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
                                QSize(640, 480)};

// Parses and expands in one step. A refused template comes back as "error: " and the reason, so a
// table row fails with a readable text instead of reading an empty optional.
QString expand(const char* text, const PictureNameFields& fields = kFields)
{
    QString error;
    const auto names = PictureNameTemplate::parse(QString::fromUtf8(text), &error);
    return names ? names->expand(fields) : QStringLiteral("error: ") + error;
}

TEST(PictureNameTemplateTest, ExpandsEveryField)
{
    // The digits after the colon give a zero-padded width: 7 with 03 is "007", and with 1 it stays
    // "7". Doubled braces stand for a literal brace, so "{{n}}" gives "{n}" and not the number.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{n}", "7"},
        {"{n:03}", "007"},
        {"{n:1}", "7"},
        {"{stem}", "Sun set.photo"},
        {"{host}", "img.example.com"},
        {"{sha8}", "01234567"},
        {"{w}x{h}", "640x480"},
        {"{host}-{n:02}-{stem}", "img.example.com-07-Sun set.photo"},
        {"{{n}}", "{n}"},
        {"pic", "pic"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.text), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PictureNameTemplateTest, UnknownPixelsAndHashAreEmpty)
{
    PictureNameFields fields = kFields;
    // A default QSize is -1 by -1; these numbers must not reach the name. The literal "x" and the
    // underscores stay although the fields around them are empty.
    fields.size = QSize();
    fields.sha256.clear();
    EXPECT_EQ(expand("{n}_{w}x{h}_{sha8}", fields), QStringLiteral("7_x_"));
}

TEST(PictureNameTemplateTest, RefusesWhatIsNoTemplate)
{
    // Refused are the empty text, unknown or empty fields, a brace without its partner, and a
    // width that is missing, zero or no number. Field names are case-sensitive, so "{N}" is
    // unknown.
    for (const char* text : {"", "{x}", "{n", "n}", "{n:}", "{n:0}", "{n:ab}", "{N}", "{}"}) {
        QString error;
        EXPECT_FALSE(PictureNameTemplate::parse(QString::fromUtf8(text), &error).has_value()) << text;
        // The message opens with the option it is about.
        EXPECT_TRUE(error.startsWith(QLatin1String("--name"))) << text << ": " << error.toStdString();
    }
}

TEST(PictureNameTemplateTest, TellsWhichFactsItNeeds)
{
    const auto plain = PictureNameTemplate::parse(QStringLiteral("{n}-{stem}"), nullptr);
    const auto hashed = PictureNameTemplate::parse(QStringLiteral("{sha8}"), nullptr);
    const auto sized = PictureNameTemplate::parse(QStringLiteral("{w}"), nullptr);
    // The templates are dereferenced below, so a failed parse has to end the test here. The null
    // error pointer is accepted by parse.
    ASSERT_TRUE(plain && hashed && sized);
    EXPECT_FALSE(plain->usesHash() || plain->usesPixels());
    EXPECT_TRUE(hashed->usesHash());
    EXPECT_TRUE(sized->usesPixels());
}

TEST(AddressStemTest, TakesTheDecodedFileNameWithoutItsExtension)
{
    // The query and fragment go first, then the last extension alone: "%E7%8C%AB.tar.gz" keeps
    // ".tar". A leading dot starts no extension, and an address ending in a slash or a data
    // address has no stem.
    EXPECT_EQ(AddressStem(QStringLiteral("http://h/a/cat.jpg?x=1#y")), QStringLiteral("cat"));
    EXPECT_EQ(AddressStem(QStringLiteral("http://h/a/%E7%8C%AB.tar.gz")), QStringLiteral("猫.tar"));
    EXPECT_EQ(AddressStem(QStringLiteral("http://h/a/")), QString());
    EXPECT_EQ(AddressStem(QStringLiteral("http://h/.hidden")), QStringLiteral(".hidden"));
    EXPECT_EQ(AddressStem(QStringLiteral("data:image/png;base64,iVBORw0KGgo=")), QString());
}

TEST(SafeFileStemTest, HostileStemsBecomePlainFileNames)
{
    // Separators and control or direction characters become underscores, a run of dots becomes one
    // dot, and dots at either end go. So "../../etc/passwd" shrinks to "././etc/passwd", then
    // "._._etc_passwd", and loses its first dot. The literal with \x7F is split because "de" would
    // otherwise be read as more hexadecimal digits.
    const struct
    {
        QString stem;
        QString expected;
    } cases[] = {
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_._etc_passwd")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("..."), QString()},
        {QStringLiteral("a..b"), QStringLiteral("a.b")},
        {QStringLiteral("..\\..\\boot.ini"), QStringLiteral("_._boot.ini")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("line\nbreak\ttab\x7F"
                        "del"),
         QStringLiteral("line_break_tab_del")},
        {QStringLiteral("bidi\u202Egpj.exe"), QStringLiteral("bidi_gpj.exe")},
        {QStringLiteral("trailing. "), QStringLiteral("trailing")},
        {QStringLiteral("猫 cat"), QStringLiteral("猫 cat")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileStem(c.stem, QStringLiteral(".jpg")), c.expected) << c.stem.toStdString();
}

TEST(SafeFileStemTest, AWholeNameTakesAtMost200BytesWithoutCuttingACharacter)
{
    // ".webp" takes 5 of the 200 bytes, and the remaining 195 hold 65 characters of three bytes.
    // With ".jpg" 196 one-byte characters fit.
    const QString stem = QString(300, QChar(0x732B)); // 猫: three bytes each
    const QString safe = SafeFileStem(stem, QStringLiteral(".webp"));
    EXPECT_EQ(safe, QString(65, QChar(0x732B)));
    EXPECT_LE((safe + QStringLiteral(".webp")).toUtf8().size(), 200);
    EXPECT_EQ(SafeFileStem(QString(250, QLatin1Char('a')), QStringLiteral(".jpg")).size(), 196);
}

TEST(UniqueFileNamesTest, NamesGivenTwiceGetANumber)
{
    // The calls build on each other: each claim is remembered by this object, so their order
    // decides the numbers.
    UniqueFileNames names;
    const QString jpg = QStringLiteral(".jpg");
    EXPECT_EQ(names.claim(QStringLiteral("a"), jpg, QStringLiteral("1")), QStringLiteral("a"));
    EXPECT_EQ(names.claim(QStringLiteral("a"), jpg, QStringLiteral("2")), QStringLiteral("a-2"));
    // Names that differ only in case count as the same, so "A" meets "a" and "a-2" and goes on to
    // 3.
    EXPECT_EQ(names.claim(QStringLiteral("A"), jpg, QStringLiteral("3")), QStringLiteral("A-3"));
    // The extension is part of the name: "a.png" does not clash with "a.jpg".
    EXPECT_EQ(names.claim(QStringLiteral("a"), QStringLiteral(".png"), QStringLiteral("4")), QStringLiteral("a"));
    // "a-2" was handed out by the second claim, so a stem that really reads "a-2" is numbered in
    // turn.
    EXPECT_EQ(names.claim(QStringLiteral("a-2"), jpg, QStringLiteral("5")), QStringLiteral("a-2-2"));
    // Nothing left of the stem: the number stands in.
    EXPECT_EQ(names.claim(QString(), jpg, QStringLiteral("6")), QStringLiteral("6"));
    // A long stem is shortened to make room for its number.
    const QString longStem(196, QLatin1Char('x'));
    EXPECT_EQ(names.claim(longStem, jpg, QStringLiteral("7")), longStem);
    // 196 characters and ".jpg" fill the 200 bytes, so the two bytes of "-2" cost two characters
    // of the stem.
    EXPECT_EQ(names.claim(longStem, jpg, QStringLiteral("8")), QString(194, QLatin1Char('x')) + QStringLiteral("-2"));
}

} // namespace
