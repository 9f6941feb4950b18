/*
 * Checks that CaptionOrder puts picture captions in the same character order under seven different
 * locales. sorted() returns positions in the input instead of captions, so equal captions also
 * show whether the sort is stable.
 */
#include "ListRows.h"

#include "lists/CaptionOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CaptionOrderTest : public ::testing::TestWithParam<const char*>
{
protected:
    QLocale locale() const
    {
        const QString name = QString::fromLatin1(GetParam());
        return name == QLatin1String("C") ? QLocale::c() : QLocale(name);
    }
};

// Whatever locale the desktop runs in, a space must sort before the digits, or the three-digit numbers would no
// longer fall between their two-digit prefix and the next number.
TEST_P(CaptionOrderTest, SpaceSortsBeforeDigits)
{
    const CaptionOrder order(locale());
    EXPECT_LT(order.compare(Caption(10), Caption(100)), 0);
    EXPECT_LT(order.compare(Caption(109), Caption(11)), 0);
    EXPECT_GT(order.compare(Caption(99), Caption(100)), 0) << "digits compare one by one, not as numbers";

    QStringList captions;
    for (int number : {11, 100, 10, 109, 110, 12, 1}) {
        captions.append(Caption(number));
    }
    // Position 6 holds caption 1 and position 2 holds 10; then follow 100, 109, 11, 110 and 12.
    EXPECT_EQ(order.sorted(captions), (QList<int>{6, 2, 1, 3, 0, 4, 5}));
}

TEST_P(CaptionOrderTest, CaseSensitiveAndStable)
{
    const CaptionOrder order(locale());
    // Only a difference is required; which case comes first is left open.
    EXPECT_NE(order.compare(QStringLiteral("第 1a 张"), QStringLiteral("第 1A 张")), 0);
    EXPECT_EQ(order.compare(Caption(5), Caption(5)), 0);
    // Caption 2 stands at positions 1 and 3, caption 5 at 0 and 2; equals keep their input order.
    EXPECT_EQ(order.sorted({Caption(5), Caption(2), Caption(5), Caption(2)}), (QList<int>{1, 3, 0, 2}));
}

// The locale names double as test names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Locales, CaptionOrderTest,
                         ::testing::Values("C", "en_US", "zh_CN", "zh_TW", "de_DE", "ja_JP", "th_TH"),
                         [](const ::testing::TestParamInfo<const char*>& tested) { return std::string(tested.param); });

TEST(CaptionOrderSystemTest, UsesTheSystemLocaleByDefault)
{
    EXPECT_EQ(CaptionOrder().locale(), QLocale::system());
}

} // namespace
