// Page addresses as browsers take them: characters an address may not hold as such are taken, percent-encoded, and
// only what no browser could load is refused.
#include "batch/BatchOptions.h"
#include "platform/engine/WebEnginePane.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The two addresses are equal only where the typed one is already fully encoded, as in
// ValidEscapesStay.
struct AddressCase
{
    const char* name;
    const char* address;
    const char* loaded; // what the engine is asked to load
};

// Keeps failure messages to the case's name; otherwise GoogleTest prints the struct's bytes, here
// three pointers.
void PrintTo(const AddressCase& addressCase, std::ostream* out)
{
    *out << addressCase.name;
}

class TolerantAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(TolerantAddressTest, IsTakenAndLoadedPercentEncoded)
{
    const AddressCase& address = GetParam();
    const QString text = QString::fromUtf8(address.address);

    EXPECT_EQ(PageAddressProblem(text), QString());
    EXPECT_EQ(WebEnginePane::urlFromUserText(text).toString(QUrl::FullyEncoded), QString::fromUtf8(address.loaded));
    // The command line is parsed as well, program name first. options.url must keep the text as
    // typed; the encoded form is what urlFromUserText gives, so the two checks compare with
    // different strings.
    const BatchOptions options =
        ParseBatchOptions({QStringLiteral("webpix"), QStringLiteral("--batch"), text}, QStringLiteral("/home/user"));
    EXPECT_EQ(options.action, BatchOptions::Action::Run) << options.error.toStdString();
    EXPECT_EQ(options.url, text);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TolerantAddressTest,
    ::testing::Values(
        AddressCase{"Bar", "http://fonts.example/css?family=Roboto|Open+Sans",
                    "http://fonts.example/css?family=Roboto%7COpen+Sans"},
        AddressCase{"BarInThePath", "https://example.com/a|b/c.html", "https://example.com/a%7Cb/c.html"},
        AddressCase{"Braces", "http://example.com/p{1}.html?x={2}", "http://example.com/p%7B1%7D.html?x=%7B2%7D"},
        AddressCase{"Caret", "http://example.com/a^b?v=2^10", "http://example.com/a%5Eb?v=2%5E10"},
        AddressCase{"Quotes", "http://example.com/s?q=\"quoted\"", "http://example.com/s?q=%22quoted%22"},
        AddressCase{"AngleBrackets", "http://example.com/s?tag=<b>", "http://example.com/s?tag=%3Cb%3E"},
        AddressCase{"BlankInTheQuery", "http://example.com/s?q=two words", "http://example.com/s?q=two%20words"},
        AddressCase{"LonePercent", "http://example.com/s?d=100%", "http://example.com/s?d=100%25"},
        AddressCase{"LonePercentBeforeLetters", "http://example.com/s?d=%zz", "http://example.com/s?d=%25zz"},
        AddressCase{"WithoutScheme", "example.com/s?family=A|B", "http://example.com/s?family=A%7CB"},
        AddressCase{"ValidEscapesStay", "http://example.com/s?q=a%20b%7C", "http://example.com/s?q=a%20b%7C"}),
    [](const ::testing::TestParamInfo<AddressCase>& param) { return std::string(param.param.name); });

// What no browser could load stays refused, with the address quoted as given.
TEST(TolerantAddressTest, AddressesThatAreNoneStayRefused)
{
    // Each address fails for its own reason: an unclosed IPv6 bracket, a port above 65535, a blank
    // in the host (BlankInTheQuery shows that one in the query is taken), no host, and a scheme
    // other than http, https or file. The first three share the general message; the last two add
    // the reason.
    const struct
    {
        const char* address;
        const char* problem;
    } cases[] = {
        {"http://[::1", "\"http://[::1\" is no web page address"},
        {"http://example.com:99999/", "\"http://example.com:99999/\" is no web page address"},
        {"http://exa mple.com/", "\"http://exa mple.com/\" is no web page address"},
        {"http://", "\"http://\" is no web page address: it names no host"},
        {"javascript:alert(1)",
         "\"javascript:alert(1)\" is no web page address: a page is loaded from http, https or file addresses"},
    };
    for (const auto& refused : cases)
        EXPECT_EQ(PageAddressProblem(QString::fromUtf8(refused.address)), QString::fromUtf8(refused.problem))
            << refused.address;
}

} // namespace
