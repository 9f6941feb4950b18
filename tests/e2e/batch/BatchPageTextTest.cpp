/*
 * Runs the program on hostile page text and on malformed addresses, and checks what it prints and
 * how it exits. One test serves a page whose script puts control characters into a dialog and
 * console messages, and looks for their written-out forms in the error output. The other passes
 * addresses that must be refused, one as an argument and one through a list file.
 */
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What a page says reaches the terminal as data: its escape sequences are written out, not obeyed, whether it says
// it in a dialog or on its console.
TEST(BatchPageTextTest, ThePagesEscapeSequencesAreWrittenOut)
{
    TestHttpServer server;
    // The doubled backslashes leave the escapes to the page's script, which turns \x1b into a real
    // escape character.
    server.serve(QStringLiteral("/shop.html"),
                 page(QStringLiteral("<img src=\"a.jpg\"><script>alert(\"\\x1b]0;owned\\x07\\x1b[2Jgone\\u202e\");"
                                     "console.error(\"\\x1b]0;TITLE\\x07\\x1b[2J\");"
                                     "console.warn(\"\\x1b[31mred\\nline\\x9b\");</script>")),
                 QStringLiteral("text/html"));
    server.serve(QStringLiteral("/a.jpg"), jpegBytes(60 * 1024), QStringLiteral("image/jpeg"));
    QTemporaryDir work;

    const BatchProcessResult result = RunWebpix(
        {QStringLiteral("--batch"), server.url(QStringLiteral("/shop.html")), QStringLiteral("--out"), work.path()},
        work.path());

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << text(result.err);
    EXPECT_THAT(text(result.err),
                HasSubstr("webpix: the page opened an alert \"\\e]0;owned\\x07\\e[2Jgone\\u{202e}\"; dismissed it\n"));
    EXPECT_THAT(text(result.err), HasSubstr("js: \\e]0;TITLE\\x07\\e[2J\n"));
    EXPECT_THAT(text(result.err), HasSubstr("js: \\e[31mred\\nline\\u{009b}\n"));
    // Line feed is not in this list, because the program ends its own lines with it.
    for (const char control : {'\x1B', '\x07', '\r'}) {
        EXPECT_FALSE(result.err.contains(control)) << int(control);
        EXPECT_FALSE(result.out.contains(control)) << int(control);
    }
    // U+009B takes two bytes in UTF-8, so the loop over single bytes does not cover it.
    EXPECT_FALSE(result.err.contains("\xC2\x9B"));
}

// Addresses are named as they were given, and one that no browser would take is refused before anything loads,
// in a few words.
TEST(BatchPageTextTest, AddressesAreNamedAsGivenAndAHugeOneIsRefusedInAFewWords)
{
    QTemporaryDir work;
    const BatchProcessResult bracket =
        RunWebpix({QStringLiteral("--batch"), QStringLiteral("http://[::1")}, work.path());
    ASSERT_TRUE(bracket.finished);
    EXPECT_EQ(bracket.exitCode, 2);
    EXPECT_THAT(text(bracket.err), HasSubstr("webpix: \"http://[::1\" is no web page address\n"));
    // Guards against naming the address in a parsed and altered form that has lost its colon.
    EXPECT_THAT(text(bracket.err), Not(HasSubstr("http//")));

    QFile list(work.filePath(QStringLiteral("pages.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The 17 characters before the filler and 10485760 of filler make the 10485777 in the message.
    list.write("http://127.0.0.1/" + QByteArray(10 * 1024 * 1024, 'a') + "\n");
    list.close();

    const BatchProcessResult huge = RunWebpix(
        {QStringLiteral("--batch"), QStringLiteral("--from"), list.fileName(), QStringLiteral("--out"), work.path()},
        work.path());

    ASSERT_TRUE(huge.finished);
    EXPECT_EQ(huge.exitCode, 2);
    EXPECT_THAT(text(huge.err), HasSubstr("is no web page address: it is 10485777 characters long, more than the "
                                          "2097152 a browser takes\n"));
    // The limit covers both streams, so the address cannot have been repeated in either.
    EXPECT_LT(huge.out.size() + huge.err.size(), 4096) << text(huge.out.left(300));
    EXPECT_THAT(text(huge.err), Not(HasSubstr("loading")));
}

} // namespace
