#include "extract/SizeText.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

namespace {

struct SizeCase
{
    qint64 bytes;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.bytes << " -> " << c.text;
}

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);

class SizeTextUnitedStates : public testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeTextUnitedStates, RendersExpectedText)
{
    EXPECT_EQ(FormatSizeText(GetParam().bytes, kUnitedStates), QString::fromLatin1(GetParam().text));
}

// The documented example table, first.
INSTANTIATE_TEST_SUITE_P(Examples, SizeTextUnitedStates,
                         testing::Values(SizeCase{0, "0B"}, SizeCase{999, "999B"}, SizeCase{1024, "1,024B"},
                                         SizeCase{1025, "1K"}, SizeCase{1535, "1K"}, SizeCase{1536, "2K"},
                                         SizeCase{9728, "10K"}, SizeCase{51200, "50K"}, SizeCase{1048576, "1,024K"},
                                         SizeCase{1048577, "1.00M"}, SizeCase{5242880, "5.00M"},
                                         SizeCase{1073741824, "1,024.00M"}, SizeCase{1073741825, "1.00G"},
                                         SizeCase{2147483647, "2.00G"}));

// Either side of each unit change, and rounding that a double could get wrong.
INSTANTIATE_TEST_SUITE_P(Boundaries, SizeTextUnitedStates,
                         testing::Values(SizeCase{1, "1B"}, SizeCase{10, "10B"}, SizeCase{1023, "1,023B"},
                                         SizeCase{2560, "3K"},   // 2.5 K: halves go up, not to even
                                         SizeCase{9727, "9K"},   // padded "09K" loses its zero
                                         SizeCase{10240, "10K"}, // two real digits stay
                                         SizeCase{102400, "100K"}, SizeCase{1047552, "1,023K"},
                                         SizeCase{1048575, "1,024K"}, // 1023.999 K rounds up but stays in K
                                         SizeCase{1053818, "1.00M"},  // 1.0049991 M
                                         SizeCase{1053819, "1.01M"},  // 1.0050001 M
                                         SizeCase{1073741823, "1,024.00M"}, SizeCase{1610612736, "1.50G"}));

// Sizes of 2 GiB and more keep their true value and the G unit however large they get.
INSTANTIATE_TEST_SUITE_P(LargeSizes, SizeTextUnitedStates,
                         testing::Values(SizeCase{2147483648LL, "2.00G"}, SizeCase{3758096384LL, "3.50G"},
                                         SizeCase{4294967296LL, "4.00G"}, SizeCase{4294967297LL, "4.00G"},
                                         SizeCase{1099511627776LL, "1,024.00G"},
                                         SizeCase{1125899906842624LL, "1,048,576.00G"},
                                         SizeCase{std::numeric_limits<qint64>::max(), "8,589,934,592.00G"}));

class SizeTextGermany : public testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeTextGermany, UsesLocaleSeparators)
{
    EXPECT_EQ(FormatSizeText(GetParam().bytes, kGermany), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Separators, SizeTextGermany,
                         testing::Values(SizeCase{1024, "1.024B"}, SizeCase{1048576, "1.024K"},
                                         SizeCase{1048577, "1,00M"}, SizeCase{1073741824, "1.024,00M"},
                                         SizeCase{3758096384LL, "3,50G"}, SizeCase{5000, "5K"}, SizeCase{0, "0B"}));

TEST(SizeText, GroupSeparatorIsTakenWhateverItsWidth)
{
    // French groups with a narrow no-break space; the text must carry the locale's own character.
    const QLocale france(QLocale::French, QLocale::France);
    EXPECT_EQ(FormatSizeText(1024, france), QStringLiteral("1") + france.groupSeparator() + QStringLiteral("024B"));
    EXPECT_EQ(FormatSizeText(5242880, france), QStringLiteral("5") + france.decimalPoint() + QStringLiteral("00M"));
}

TEST(SizeText, DigitsStayAsciiInLocalesWithOtherDigits)
{
    const QLocale egypt(QLocale::Arabic, QLocale::Egypt);
    const QString text = FormatSizeText(1048577, egypt);
    EXPECT_TRUE(text.startsWith(QLatin1Char('1'))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("00M"))) << text.toStdString();
}

} // namespace
