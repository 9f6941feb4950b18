/*
 * Checks that HtmlEscape() replaces the five characters that have a meaning in HTML text and
 * quoted attributes, and leaves other text, including Chinese, as it is. One parameterised test
 * compares the result for each text in the table.
 */
#include "preview/HtmlEscape.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct EscapeCase
{
    const char* name;
    QString text;
    QString escaped;
    // Names the case in test listings instead of dumping its bytes.
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class HtmlEscapeTest : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(HtmlEscapeTest, EscapesMarkupCharacters)
{
    EXPECT_EQ(HtmlEscape(GetParam().text), GetParam().escaped);
}

// The ampersands that escaping adds must not be escaped themselves: "<" has to become "&lt;", not
// "&amp;lt;". An ampersand already in the input is always replaced, even as part of an entity, so
// "&amp;" becomes "&amp;amp;" and the function must be applied just once to a text.
INSTANTIATE_TEST_SUITE_P(
    EscapeTexts, HtmlEscapeTest,
    testing::Values(EscapeCase{"Empty", QString(), QString()},
                    EscapeCase{"Plain", QStringLiteral("http://a.example/p/1.jpg?w=1;h=2"),
                               QStringLiteral("http://a.example/p/1.jpg?w=1;h=2")},
                    EscapeCase{"EachCharacter", QStringLiteral("&<>\"'"), QStringLiteral("&amp;&lt;&gt;&quot;&#39;")},
                    EscapeCase{"AlreadyEscapedIsEscapedAgain", QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
                    EscapeCase{"AttributeBreakout", QStringLiteral("x\" onerror=\"alert(1)"),
                               QStringLiteral("x&quot; onerror=&quot;alert(1)")},
                    EscapeCase{"Chinese", QStringLiteral("第 07 张 <b>"), QStringLiteral("第 07 张 &lt;b&gt;")}),
    [](const testing::TestParamInfo<EscapeCase>& tested) { return std::string(tested.param.name); });

} // namespace
