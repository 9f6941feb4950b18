/*
 * Checks the reading of a whole text as a 32-bit signed integer, decimal or hexadecimal. One table
 * holds texts with their values, the other texts that must be refused with an error quoting them
 * unchanged.
 */
#include "extract/IntegerText.h"
#include "common/AppError.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ValidCase
{
    const char* text;
    qint32 value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValidCase. Failures then show the text and value instead of raw bytes.
void PrintTo(const ValidCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.value;
}

class StrToIntValid : public testing::TestWithParam<ValidCase>
{
};

TEST_P(StrToIntValid, ReadsValue)
{
    EXPECT_EQ(StrToInt(QString::fromUtf8(GetParam().text)), GetParam().value);
}

constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

// Spaces may lead but not trail, and a sign comes before the hexadecimal prefix. "-$FFFFFFFF" is
// read as -1 and then negated, giving 1. Leading zeros do not count towards the size, so the nine
// digits of "$000000001" still fit.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntValid,
                         testing::Values(ValidCase{"50", 50}, ValidCase{" 50", 50}, ValidCase{"    7", 7},
                                         ValidCase{"+7", 7}, ValidCase{"-3", -3}, ValidCase{"0", 0}, ValidCase{"-0", 0},
                                         ValidCase{"007", 7}, ValidCase{"$1F", 31}, ValidCase{"$1f", 31},
                                         ValidCase{"0x10", 16}, ValidCase{"0X10", 16}, ValidCase{"x10", 16},
                                         ValidCase{"X10", 16}, ValidCase{"-$10", -16}, ValidCase{" +0xA", 10},
                                         ValidCase{"2147483647", kMax}, ValidCase{"-2147483648", kMin},
                                         ValidCase{"0000000002147483647", kMax},
                                         // Hexadecimal takes all 32 bits as two's complement.
                                         ValidCase{"$7FFFFFFF", kMax}, ValidCase{"$80000000", kMin},
                                         ValidCase{"$FFFFFFFF", -1}, ValidCase{"-$FFFFFFFF", 1},
                                         ValidCase{"$000000001", 1}));

class StrToIntInvalid : public testing::TestWithParam<const char*>
{
};

TEST_P(StrToIntInvalid, ThrowsWithOriginalText)
{
    const QString text = QString::fromUtf8(GetParam());
    try {
        const qint32 value = StrToInt(text);
        // FAIL leaves the test at once, and its message shows the value that was wrongly accepted.
        FAIL() << "read as " << value;
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
    }
}

// The limits are passed by one on each side: 2147483648 is above the largest value, -2147483649
// below the smallest, and $100000000 needs 33 bits. A prefix or sign without digits is no number,
// nor is a sign after the prefix.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntInvalid,
                         testing::Values("", " ", "50 ", "abc", "1.5", "5a", "1e3", "2147483648", "-2147483649",
                                         "+2147483648", "99999999999", "$100000000", "$", "0x", "x", "-", "+", "--5",
                                         "+-5", "- 5", "\t5", "\n5", "$G", "0x-5", "$ 1", "50\xEF\xBC\x90",
                                         "\xEF\xBC\x95\xEF\xBC\x90"));

TEST(StrToInt, MessageQuotesTextWithoutTouchingPlaceholders)
{
    // If the text were inserted first and arg() called on the result again, its "%1" would be
    // taken for a placeholder and replaced.
    try {
        StrToInt(QStringLiteral("%1 kb"));
        FAIL();
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'%1 kb' is not a valid integer value"));
    }
}

} // namespace
