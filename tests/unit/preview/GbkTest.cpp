#include "preview/Gbk.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct GbkCase
{
    const char* name;
    QString text;
    QByteArray bytes;
    // Names the case in test listings instead of dumping its bytes.
    friend void PrintTo(const GbkCase& c, std::ostream* os) { *os << c.name; }
};

class GbkTest : public testing::TestWithParam<GbkCase>
{
};

TEST_P(GbkTest, ConvertsToCodePage936)
{
    EXPECT_EQ(ToGbk(GetParam().text), GetParam().bytes);
}

// U+1F600 and U+AC00 (a Hangul syllable) have no GBK code; the text around them must survive.
INSTANTIATE_TEST_SUITE_P(
    GbkTexts, GbkTest,
    testing::Values(GbkCase{"Empty", QString(), QByteArray()},
                    GbkCase{"Ascii", QStringLiteral("height=120/> \"&<"), QByteArray("height=120/> \"&<")},
                    GbkCase{"Caption", QStringLiteral("第 07 张"), QByteArray("\xB5\xDA\x20\x30\x37\x20\xD5\xC5")},
                    GbkCase{"PreviewTab", QStringLiteral("图片预览"), QByteArray("\xCD\xBC\xC6\xAC\xD4\xA4\xC0\xC0")},
                    GbkCase{"OutsideGbk", QString::fromUcs4(U"a\U0001F600b"), QByteArray("a&#128512;b")},
                    GbkCase{"OutsideGbkBetweenChinese", QString::fromUcs4(U"第\uAC00\U0001F600张"),
                            QByteArray("\xB5\xDA&#44032;&#128512;\xD5\xC5")}),
    [](const testing::TestParamInfo<GbkCase>& tested) { return std::string(tested.param.name); });

// Longer than the converter's working buffer, so the output is gathered over several rounds.
TEST(GbkLongText, ConvertsTextLongerThanOneBuffer)
{
    QString text;
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        text += QStringLiteral("张x");
        expected += "\xD5\xC5x";
    }
    text += QString::fromUcs4(U"\U0001F600");
    expected += "&#128512;";
    EXPECT_EQ(ToGbk(text), expected);
}

} // namespace
