/*
 * Checks two ways to make foreign text fit for showing: one writes control characters out as
 * visible escapes and keeps ordinary text, the other reduces an error text with markup to its
 * plain words.
 */
#include "common/PrintableText.h"

#include <gtest/gtest.h>

namespace {

// What a page can put into a dialog, a title or an address reaches the terminal as data.
TEST(PrintableTextTest, ControlCharactersAreWrittenOut)
{
    // Backslashes already in the text are not doubled, so the output cannot always be turned back
    // into its input.
    const struct
    {
        QString text;
        QString printed;
    } cases[] = {
        {QStringLiteral("plain text, 中文 and C:\\path"), QStringLiteral("plain text, 中文 and C:\\path")},
        {QStringLiteral("\x1B]0;owned\x07\x1B[2J"), QStringLiteral("\\e]0;owned\\x07\\e[2J")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
        {QString(QChar(0x7F)) + QChar(0x9B) + QStringLiteral("x"), QStringLiteral("\\x7f\\u{009b}x")},
        {QStringLiteral("abc") + QChar(0x202E) + QStringLiteral("gpj.exe"), QStringLiteral("abc\\u{202e}gpj.exe")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text).toStdString(), c.printed.toStdString());
}

TEST(PrintableTextTest, ErrorTextsLoseTheirMarkup)
{
    // Entities are decoded after the tags are gone: "&lt;again&gt;" must survive as "<again>" and
    // not be dropped as a tag. Both number forms count, &#x41; being A and &#66; being B.
    EXPECT_EQ(PlainErrorText(QStringLiteral("<strong jscontent=\"failedUrl\">127.0.0.1</strong> refused to "
                                            "connect.&nbsp;Try &lt;again&gt; &amp; &#x41;&#66;"))
                  .toStdString(),
              "127.0.0.1 refused to connect. Try <again> & AB");
    EXPECT_EQ(PlainErrorText(QStringLiteral("net::ERR_CONNECTION_REFUSED")).toStdString(),
              "net::ERR_CONNECTION_REFUSED");
}

} // namespace
