/*
 * Checks how command lines become batch options, when they start the window instead, and how the
 * option table feeds the help text and the spelling suggestions. Most of the weight lies in one
 * table: each row pairs arguments with a complete expected BatchOptions, built by a small helper,
 * and a single parameterized test parses the arguments and compares the results field by field.
 * Plain tests then cover the address patterns, the address list read from text, the window's
 * command line, the nearest option names and the layout of the usage text. Those last two read the
 * real option table, so a change to it can change what they expect.
 */
#include "batch/BatchOptions.h"

#include "batch/BatchOptionTable.h"
#include "batch/NearestOption.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// Handed to the parser as the current folder, so relative paths in the cases resolve to fixed
// results wherever the tests are started.
const QString kHere = QStringLiteral("/home/user/work");

// One row of the table below. The expected value is a whole BatchOptions, not a list of
// differences, so a row also states that every compared field it does not mention keeps its
// default.
struct ParseCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique among the rows
    // and made of letters, digits and underscores only.
    const char* name;
    QStringList arguments; // after the program's name
    BatchOptions expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as ParseCase. Without it a failing case would be printed as the raw bytes of the
// struct.
void PrintTo(const ParseCase& parseCase, std::ostream* out)
{
    *out << parseCase.name;
}

// Builds the expected result of an accepted batch run: the address as typed and the current folder
// as output folder, with all else at its default. The change is applied last, so it may also
// replace what was set here, as the rows with --out do with the folder. An empty function tests as
// false and is skipped, since calling it would throw std::bad_function_call.
BatchOptions run(const QString& url, const std::function<void(BatchOptions&)>& change = {})
{
    BatchOptions options;
    options.action = BatchOptions::Action::Run;
    options.url = url;
    options.outputFolder = kHere;
    if (change)
        change(options);
    return options;
}

// Builds the expected result of a refused command line. Only the error is set, so these rows also
// demand that nothing read before the error stays in the result: for --continue with --overwrite,
// both flags are expected at their defaults, and so is the address.
BatchOptions invalid(const QString& error)
{
    BatchOptions options;
    options.error = error;
    return options;
}

// Builds the expected result of a command line that only asks for something to be shown. As the
// address stays at its default, the row that gives --help after a page also checks that the page
// is dropped from the result.
BatchOptions action(BatchOptions::Action value)
{
    BatchOptions options;
    options.action = value;
    return options;
}

const QString kPage = QStringLiteral("http://example.com/a.html");

// To cover a new option, add rows here: one that is accepted, one for each way its value can be
// refused, and its limits. The retry rows show the pattern: 0 and 10 are accepted as the ends of
// the range and 11 is refused. Error texts are compared in full, so rewording a message means
// changing its rows as well.
std::vector<ParseCase> parseCases()
{
    using Action = BatchOptions::Action;
    return {
        {"Defaults", {"--batch", kPage}, run(kPage)},
        {"AddressBeforeBatch", {kPage, "--batch"}, run(kPage)},
        {"AddressAsTyped", {"--batch", "example.com"}, run("example.com")},
        {"EveryOption",
         {"--batch", kPage, "--min-kb", "120", "--out", "/tmp/pics", "--scroll", "--overwrite", "--json"},
         run(kPage,
             [](BatchOptions& o) {
                 // The expected minimum goes through the type's own conversion, which fills both
                 // the text and the number that are compared later. These rows therefore check
                 // that the typed text reaches that conversion unchanged, not which number it
                 // yields.
                 o.minimum = SizeMinimum::fromText("120");
                 // An absolute folder is taken as it is; the current folder plays no part in it.
                 o.outputFolder = "/tmp/pics";
                 o.scroll = true;
                 o.overwrite = true;
                 o.json = true;
             })},
        {"LoadPictures",
         {"--batch", kPage, "--load-pictures"},
         run(kPage, [](BatchOptions& o) { o.loadPictures = true; })},
        {"ValuesAfterEquals",
         {"--batch", "--min-kb=7", "--out=pics", kPage},
         run(kPage,
             [](BatchOptions& o) {
                 o.minimum = SizeMinimum::fromText("7");
                 // A relative folder is joined to the current one: "pics" becomes
                 // /home/user/work/pics. The path is also tidied, as the next row shows:
                 // "../saved/./x" climbs from /home/user/work to /home/user, and the single dot
                 // disappears, which leaves /home/user/saved/x.
                 o.outputFolder = kHere + "/pics";
             })},
        {"RelativeOutBelowCurrentFolder",
         {"--batch", kPage, "--out", "../saved/./x"},
         run(kPage, [](BatchOptions& o) { o.outputFolder = "/home/user/saved/x"; })},
        // The minimum box's own rule: a negative or hexadecimal minimum is a valid one, kept as typed.
        {"NegativeMinimum",
         {"--batch", kPage, "--min-kb", "-5"},
         run(kPage, [](BatchOptions& o) { o.minimum = SizeMinimum::fromText("-5"); })},
        {"HexadecimalMinimumWithBlank",
         {"--batch", kPage, "--min-kb", " $10"},
         run(kPage, [](BatchOptions& o) { o.minimum = SizeMinimum::fromText(" $10"); })},
        // A batch run writes no gallery: the thumbnail height is refused, a value that is no number with its value.
        {"ThumbnailHeight",
         {"--batch", kPage, "--thumb-height", "240"},
         invalid("--thumb-height sizes the thumbnails of the window's gallery: a batch run writes no gallery, so "
                 "leave it out")},
        {"ThumbnailHeightNotANumber",
         {"--batch", kPage, "--thumb-height", "12em"},
         invalid("--thumb-height takes a whole number of pixels, got \"12em\", and a batch run writes no gallery, "
                 "so leave it out")},
        {"LoadTimeout",
         {"--batch", kPage, "--load-timeout", "5"},
         run(kPage, [](BatchOptions& o) { o.loadTimeoutSeconds = 5; })},
        {"LocalPage", {"--batch", "/home/user/shop.html"}, run("/home/user/shop.html")},
        {"HostAndPort", {"--batch", "127.0.0.1:8080/a.html"}, run("127.0.0.1:8080/a.html")},
        // Addresses the engine cannot load as a page are refused at once, not after the load bound.
        {"AddressWithoutHost", {"--batch", "http://"}, invalid("\"http://\" is no web page address: it names no host")},
        {"HttpsWithoutHost",
         {"--batch", "https:///a.html"},
         invalid("\"https:///a.html\" is no web page address: it names no host")},
        {"ScriptAddress",
         {"--batch", "javascript:alert(1)"},
         invalid(
             "\"javascript:alert(1)\" is no web page address: a page is loaded from http, https or file addresses")},
        {"MailAddress",
         {"--batch", "mailto:a@example.com"},
         invalid("\"mailto:a@example.com\" is no web page address: a page is loaded from http, https or file "
                 "addresses")},
        {"ZeroLoadTimeout",
         {"--batch", kPage, "--load-timeout", "0"},
         invalid("--load-timeout takes a whole number of seconds from 1 to 86400, got \"0\"")},
        {"Help", {"--help"}, action(Action::Help)},
        {"ShortHelp", {"-h"}, action(Action::Help)},
        {"HelpWinsOverARun", {"--batch", kPage, "--help"}, action(Action::Help)},
        {"Version", {"--version"}, action(Action::Version)},
        {"OneConnection",
         {"--batch", kPage, "--connections", "1"},
         run(kPage, [](BatchOptions& o) { o.rules.connections = 1; })},
        {"NoConnections",
         {"--batch", kPage, "--connections", "0"},
         invalid("--connections takes a whole number from 1 to 64, got \"0\"")},
        {"ConnectionsNotANumber",
         {"--batch", kPage, "--connections=six"},
         invalid("--connections takes a whole number from 1 to 64, got \"six\"")},
        {"MaxMegabytes", {"--batch", kPage, "--max-mb", "5"}, run(kPage, [](BatchOptions& o) { o.maxMegabytes = 5; })},
        {"NoRetries", {"--batch", kPage, "--retries", "0"}, run(kPage, [](BatchOptions& o) { o.rules.retries = 0; })},
        {"MostRetries", {"--batch", kPage, "--retries=10"}, run(kPage, [](BatchOptions& o) { o.rules.retries = 10; })},
        {"TooManyRetries",
         {"--batch", kPage, "--retries", "11"},
         invalid("--retries takes a whole number from 0 to 10, got \"11\"")},
        {"NoMegabytes",
         {"--batch", kPage, "--max-mb", "0"},
         invalid("--max-mb takes a whole number of at least 1, got \"0\"")},
        // Each error is one line that names the option and the value it refuses.
        {"InvalidMinimum",
         {"--batch", kPage, "--min-kb", "abc"},
         invalid("--min-kb takes a whole number of KB, got \"abc\"")},
        {"MinimumWithFraction",
         {"--batch", kPage, "--min-kb", "1.5"},
         invalid("--min-kb takes a whole number of KB, got \"1.5\"")},
        {"MinimumWithoutValue", {"--batch", kPage, "--min-kb"}, invalid("--min-kb needs a value: --min-kb N")},
        {"OutWithoutValue", {"--batch", kPage, "--out"}, invalid("--out needs a value: --out DIR")},
        {"EmptyOut", {"--batch", kPage, "--out", ""}, invalid("--out needs a folder")},
        {"SwitchWithAValue", {"--batch", kPage, "--scroll=yes"}, invalid("--scroll takes no value, got \"yes\"")},
        {"UnknownOption", {"--batch", kPage, "--fast"}, invalid("unknown option --fast")},
        {"UnknownOptionNearAKnownOne",
         {"--batch", kPage, "--lazyload"},
         invalid("unknown option --lazyload; did you mean --lazy?")},
        {"MistypedBatch", {"--batc", kPage}, invalid("unknown option --batc; did you mean --batch?")},
        // An option that is refused is not suggested.
        {"MistypedRefusedOption", {"--batch", kPage, "--thumbheight", "90"}, invalid("unknown option --thumbheight")},
        {"UnknownOptionWithAValue",
         {"--batch", kPage, "--min-kbs=5"},
         invalid("unknown option --min-kbs; did you mean --min-kb?")},
        {"RepeatedValue",
         {"--batch", kPage, "--min-kb", "10", "--min-kb=20"},
         invalid("--min-kb is given twice (\"10\", then \"20\"); give it once")},
        {"RepeatedSwitch", {"--batch", kPage, "--json", "--json"}, run(kPage, [](BatchOptions& o) { o.json = true; })},
        {"MissingAddress", {"--batch"}, invalid("--batch needs the address of a web page")},
        {"BlankAddress", {"--batch", "  "}, invalid("--batch needs the address of a web page")},
        {"TwoAddresses", {"--batch", kPage, kPage}, invalid("--batch takes one address, got 2")},
        {"QtOptionInABatchRun",
         {"--batch", kPage, "-platform", "offscreen"},
         invalid("-platform is an option of the window, not of a batch run")},
        // Without --batch a command line that the window does not take is an error, never a window start.
        {"OptionsWithoutBatch",
         {kPage, "--scroll"},
         invalid("--scroll is an option of batch runs: give --batch and the page's address too")},
        {"UnknownOptionWithoutBatch", {"--bogus"}, invalid("unknown option --bogus")},
        {"TwoAddressesWithoutBatch",
         {kPage, kPage},
         invalid("the window opens one address, got 2; --batch saves the pictures of a page without it")},
        {"NoAddressWithoutBatch",
         {"javascript:alert(1)"},
         invalid(
             "\"javascript:alert(1)\" is no web page address: a page is loaded from http, https or file addresses")},
        {"PictureRules",
         {"--batch", kPage, "--min-width", "300", "--min-height=200", "--type", "JPEG,png, webp,jpg,tiff", "--unique",
          "--name", "{host}-{n:03}", "--srcset", "largest", "--backgrounds", "--lazy"},
         run(kPage,
             [](BatchOptions& o) {
                 // The row mixes both ways of giving a value, "--min-width 300" as two arguments
                 // and "--min-height=200" as one, to show that they can stand side by side.
                 o.rules.minWidth = 300;
                 o.rules.minHeight = 200;
                 // From "JPEG,png, webp,jpg,tiff": case is ignored and jpeg becomes jpg, the blank
                 // before webp is dropped, the later jpg is a duplicate of the first entry and
                 // vanishes, and tiff becomes tif. What remains keeps the order of first
                 // appearance, which matters because the lists are compared in order.
                 o.rules.types = QStringList{"jpg", "png", "webp", "tif"};
                 o.rules.unique = true;
                 // The template is stored with its fields still in place. Parsing only checks that
                 // the fields are known, as the row with {title} shows.
                 o.nameTemplate = "{host}-{n:03}";
                 o.rules.largestCandidates = true;
                 o.rules.backgrounds = true;
                 o.rules.lazy = true;
             })},
        {"NegativeWidth",
         {"--batch", kPage, "--min-width", "-1"},
         invalid("--min-width takes a whole number of pixels, got \"-1\"")},
        {"HeightNotANumber",
         {"--batch", kPage, "--min-height", "tall"},
         invalid("--min-height takes a whole number of pixels, got \"tall\"")},
        {"UnknownType",
         {"--batch", kPage, "--type", "png,heic"},
         invalid(
             "--type: unknown picture type \"heic\"; the types are jpg, png, gif, webp, avif, bmp, svg, ico and tif")},
        {"NoType",
         {"--batch", kPage, "--type", "jpg", "--type", ","},
         invalid("--type needs at least one picture type, e.g. jpg,png; got \",\"")},
        {"RepeatedTypesAddUp",
         {"--batch", kPage, "--type", "jpg", "--type=png,jpeg"},
         run(kPage, [](BatchOptions& o) { o.rules.types = QStringList{"jpg", "png"}; })},
        {"UnknownNameField",
         {"--batch", kPage, "--name", "{title}"},
         invalid("--name: unknown field {title}; the fields are {n}, {n:03}, {stem}, {host}, {sha8}, {w} and {h}")},
        {"SrcsetOtherThanLargest",
         {"--batch", kPage, "--srcset", "smallest"},
         invalid("--srcset takes \"largest\" or \"shown\", got \"smallest\"")},
        {"AddressPatterns",
         {"--batch", kPage, "--match", "/photos/", "--exclude", "thumb|\\.gif$"},
         run(kPage,
             [](BatchOptions& o) {
                 // Only the pattern's text is compared for these two fields. What the patterns let
                 // through is checked in AddressPatternsTest.
                 o.rules.addresses.match.setPattern("/photos/");
                 o.rules.addresses.exclude.setPattern("thumb|\\.gif$");
             })},
        {"BrokenPattern",
         {"--batch", kPage, "--exclude", "(jpg"},
         invalid("--exclude: \"(jpg\" is not a valid pattern: missing closing parenthesis at character 5")},
        {"EmptyPattern",
         {"--batch", kPage, "--match", ""},
         invalid("--match needs a pattern of the picture addresses, e.g. \"\\.jpe?g$\"")},
        {"ArchiveAndContinue",
         {"--batch", kPage, "--archive", "saved.jsonl", "--continue"},
         run(kPage,
             [](BatchOptions& o) {
                 // The archive's path follows the same rule as the output folder: a relative name
                 // is placed below the current folder.
                 o.archiveFile = kHere + "/saved.jsonl";
                 o.continueSave = true;
             })},
        {"ContinueWithOverwrite",
         {"--batch", kPage, "--continue", "--overwrite"},
         invalid("--continue keeps the pictures that --overwrite would replace; give one of them")},
        {"LinksAfterThePictures",
         {"--batch", "--links", kPage},
         run(kPage, [](BatchOptions& o) { o.rules.links = LinkedPictures::Add; })},
        {"OnlyLinks",
         {"--batch", kPage, "--links", "only", "--json"},
         run(kPage,
             [](BatchOptions& o) {
                 // The word "only" is taken as the value of --links and not counted as a second
                 // address. In the row before last, where the page follows --links directly, the
                 // page stays the address and the option falls back to adding the linked pictures.
                 o.rules.links = LinkedPictures::Only;
                 o.json = true;
             })},
        {"OnlyLinksInOneArgument",
         {"--batch", "--links=only", kPage},
         run(kPage, [](BatchOptions& o) { o.rules.links = LinkedPictures::Only; })},
        {"LinksWithAnotherValue",
         {"--batch", kPage, "--links=all"},
         invalid("--links takes \"only\" or nothing, got \"all\"")},
        // The argument after --links is its value or the address; one address too many was meant as its value.
        {"LinksWithAWordAfterTheAddress",
         {"--batch", kPage, "--links", "foo"},
         invalid("--links takes \"only\" or nothing, got \"foo\"")},
        {"LinksWithAWordBeforeTheAddress",
         {"--batch", "--links", "foo", kPage},
         invalid("--links takes \"only\" or nothing, got \"foo\"")},
        {"LinksWithAWordInARunFromAFile",
         {"--batch", "--from", "pages.txt", "--links", "all"},
         invalid("--links takes \"only\" or nothing, got \"all\"")},
        {"FromFile",
         {"--batch", "--from", "pages.txt", "--json"},
         run("",
             [](BatchOptions& o) {
                 // A list file is resolved against the current folder, and the address stays empty
                 // because the pages come from the file. The next row is the exception: "-" stands
                 // for standard input and must stay as typed, not become a path below the folder.
                 o.fromFile = kHere + "/pages.txt";
                 o.json = true;
             })},
        {"FromStandardInput", {"--batch", "--from", "-"}, run("", [](BatchOptions& o) { o.fromFile = "-"; })},
        {"FromAndAnAddress",
         {"--batch", "--from", "pages.txt", kPage},
         invalid("--from reads the addresses from its file; give no address besides")},
        {"Frames", {"--batch", kPage, "--frames"}, run(kPage, [](BatchOptions& o) { o.rules.frames = true; })},
        {"HeadersInOrderAndUserAgent",
         {"--batch", kPage, "--header", "X-Token: a b:c", "--header", "accept-language:zh-CN", "--user-agent",
          " Fetcher/1.0 "},
         run(kPage,
             [](BatchOptions& o) {
                 // A header is split at its first colon only, so "X-Token: a b:c" gives the name
                 // X-Token and the value "a b:c" with its own colon kept. The blank after the
                 // first colon is dropped, and the name keeps the case it was typed in.
                 o.headers = {{"X-Token", "a b:c"}, {"accept-language", "zh-CN"}};
                 // Blanks around the text are trimmed, while the text itself is kept.
                 o.userAgent = "Fetcher/1.0";
             })},
        {"HeaderWithoutColon",
         {"--batch", kPage, "--header", "X-Token secret"},
         invalid("--header takes \"Name: value\": a name of letters, digits and -, a colon and a value")},
        {"HeaderWithoutValue",
         {"--batch", kPage, "--header", "X-Token:  "},
         invalid("--header takes \"Name: value\": a name of letters, digits and -, a colon and a value")},
        {"HeaderNameWithSpace",
         {"--batch", kPage, "--header", "X Token: 1"},
         invalid("--header takes \"Name: value\": a name of letters, digits and -, a colon and a value")},
        {"HeaderWithLineBreak",
         {"--batch", kPage, "--header", "X-Token: 1\r\nX-Admin: yes"},
         invalid("--header X-Token: a header may not hold a line break")},
        {"HeaderTheRunSetsItself",
         {"--batch", kPage, "--header", "Cookie: sid=1"},
         invalid("--header cannot set Cookie: give the cookies with --cookies")},
        {"UserAgentOnTwoLines",
         {"--batch", kPage, "--user-agent", "A\nB"},
         invalid("--user-agent needs a text on one line")},
        {"CookieFileMissing",
         {"--batch", kPage, "--cookies", "/nonexistent/cookies.txt"},
         invalid("--cookies: cannot read /nonexistent/cookies.txt: No such file or directory")},
    };
}

// Adds nothing to the base class. TEST_P needs a fixture class of its own to tie the test body to
// the parameter type and to the instantiation further down.
class ParseBatchOptionsTest : public ::testing::TestWithParam<ParseCase>
{
};

// Runs once for each row. A field added to BatchOptions needs a line here too, or a wrong value in
// it goes unnoticed in all the cases. The checks are EXPECT and not ASSERT, so one run reports
// every field that differs.
TEST_P(ParseBatchOptionsTest, ReadsTheCommandLine)
{
    const ParseCase& parseCase = GetParam();
    // The parser expects the complete argument list with the program's name first, which the rows
    // leave out, so it is put in front here.
    const BatchOptions actual = ParseBatchOptions(QStringList{"webpix"} + parseCase.arguments, kHere);

    // Compared as integers so that a failure prints two numbers; GoogleTest cannot print a scoped
    // enum's value by name. The links field below is handled the same way.
    EXPECT_EQ(int(actual.action), int(parseCase.expected.action));
    // Strings are compared as std::string throughout so that a failure shows readable text. In the
    // rows that expect success this is also where an unexpected error message appears.
    EXPECT_EQ(actual.error.toStdString(), parseCase.expected.error.toStdString());
    EXPECT_EQ(actual.url.toStdString(), parseCase.expected.url.toStdString());
    // Both halves of the minimum count: the text as typed and the number taken from it.
    EXPECT_EQ(actual.minimum.text.toStdString(), parseCase.expected.minimum.text.toStdString());
    EXPECT_EQ(actual.minimum.kilobytes, parseCase.expected.minimum.kilobytes);
    EXPECT_EQ(actual.outputFolder.toStdString(), parseCase.expected.outputFolder.toStdString());
    EXPECT_EQ(actual.scroll, parseCase.expected.scroll);
    EXPECT_EQ(actual.loadPictures, parseCase.expected.loadPictures);
    EXPECT_EQ(actual.overwrite, parseCase.expected.overwrite);
    EXPECT_EQ(actual.json, parseCase.expected.json);
    EXPECT_EQ(actual.rules.connections, parseCase.expected.rules.connections);
    EXPECT_EQ(actual.maxMegabytes, parseCase.expected.maxMegabytes);
    EXPECT_EQ(actual.rules.retries, parseCase.expected.rules.retries);
    EXPECT_EQ(actual.loadTimeoutSeconds, parseCase.expected.loadTimeoutSeconds);
    EXPECT_EQ(actual.rules.minWidth, parseCase.expected.rules.minWidth);
    EXPECT_EQ(actual.rules.minHeight, parseCase.expected.rules.minHeight);
    // The types are joined into one text, so their order is part of the check and the streamed
    // text can show the whole list when it fails.
    EXPECT_EQ(actual.rules.types.join(','), parseCase.expected.rules.types.join(','))
        << actual.rules.types.join(',').toStdString();
    EXPECT_EQ(actual.rules.unique, parseCase.expected.rules.unique);
    EXPECT_EQ(actual.nameTemplate.toStdString(), parseCase.expected.nameTemplate.toStdString());
    EXPECT_EQ(actual.rules.largestCandidates, parseCase.expected.rules.largestCandidates);
    EXPECT_EQ(actual.rules.backgrounds, parseCase.expected.rules.backgrounds);
    EXPECT_EQ(actual.rules.lazy, parseCase.expected.rules.lazy);
    EXPECT_EQ(int(actual.rules.links), int(parseCase.expected.rules.links));
    EXPECT_EQ(actual.fromFile.toStdString(), parseCase.expected.fromFile.toStdString());
    EXPECT_EQ(actual.rules.addresses.match.pattern().toStdString(),
              parseCase.expected.rules.addresses.match.pattern().toStdString());
    EXPECT_EQ(actual.rules.addresses.exclude.pattern().toStdString(),
              parseCase.expected.rules.addresses.exclude.pattern().toStdString());
    EXPECT_EQ(actual.archiveFile.toStdString(), parseCase.expected.archiveFile.toStdString());
    EXPECT_EQ(actual.continueSave, parseCase.expected.continueSave);
    // The headers are compared as a whole, so a failure says only that they differ, not which one.
    EXPECT_TRUE(actual.headers == parseCase.expected.headers);
    EXPECT_EQ(actual.rules.frames, parseCase.expected.rules.frames);
    EXPECT_EQ(actual.userAgent.toStdString(), parseCase.expected.userAgent.toStdString());
}

// Starts from patterns that were never set, then sets both, then replaces one, so the steps build
// on the same object and cannot be reordered.
TEST(AddressPatternsTest, MatchThenExcludeAnywhereInTheAddress)
{
    AddressPatterns patterns;
    // With neither pattern set nothing is filtered: any() is false and every address passes, even
    // one that the exclude pattern set below would stop.
    EXPECT_FALSE(patterns.any());
    EXPECT_TRUE(patterns.admits("http://a.example/any.gif"));

    // The reader returns an error text, empty on success, and stores the pattern in its last
    // argument. ASSERT ends the test on failure, because the table below would mean nothing
    // without both patterns.
    ASSERT_TRUE(ReadAddressPattern("match", "/photos/", patterns.match).isEmpty());
    ASSERT_TRUE(ReadAddressPattern("exclude", "thumb|\\.gif$", patterns.exclude).isEmpty());
    EXPECT_TRUE(patterns.any());
    // An address passes when the match pattern is found in it and the exclude pattern is not. For
    // example, anim.gif contains /photos/ but ends in .gif, so it is stopped; in anim.gifv the
    // text goes on after .gif, the $ does not fit and the address passes; logo.png fails already
    // because /photos/ is missing.
    const struct
    {
        const char* address;
        bool admitted;
    } cases[] = {
        {"http://a.example/photos/big.jpg", true},
        {"http://a.example/photos/big.jpg?size=thumb", false}, // the query is part of the address
        {"http://a.example/photos/anim.gif", false},
        {"http://a.example/photos/anim.gifv", true},
        {"http://a.example/icons/logo.png", false},
        {"http://a.example/PHOTOS/big.jpg", false}, // patterns are case-sensitive unless they say (?i)
    };
    for (const auto& c : cases)
        EXPECT_EQ(patterns.admits(QString::fromLatin1(c.address)), c.admitted) << c.address;

    // Replaces the match pattern while the exclude pattern stays in force. With (?i) the capital
    // PHOTOS now fits, and big.jpg neither contains "thumb" nor ends in .gif, so the address
    // refused in the table above is admitted.
    ASSERT_TRUE(ReadAddressPattern("match", "(?i)^https?://[^/]*\\.example/photos/", patterns.match).isEmpty());
    EXPECT_TRUE(patterns.admits("http://a.example/PHOTOS/big.jpg"));
}

TEST(PageAddressesFromTextTest, OneAddressALineWithoutBlanksAndComments)
{
    // Covers both kinds of line end, an empty line, a comment that is indented, an address with
    // blanks around it and a last line without a line break. Addresses come back in the order of
    // the text and as written: b.example/x gets no scheme.
    EXPECT_EQ(PageAddressesFromText(QStringLiteral("http://a/\r\n\n  # later\n  b.example/x  \nhttp://c/")),
              (QStringList{"http://a/", "b.example/x", "http://c/"}));
    // A text without any address gives an empty list.
    EXPECT_EQ(PageAddressesFromText(QStringLiteral("\n# none\n")), QStringList());
}

// Creates one test for each row, named after it, so a single case can be run with a filter such as
// Cases/ParseBatchOptionsTest.ReadsTheCommandLine/Defaults.
INSTANTIATE_TEST_SUITE_P(Cases, ParseBatchOptionsTest, ::testing::ValuesIn(parseCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The counterpart to the parse cases without --batch: a line refused here, such as one with two
// addresses or a script address, is one for which those cases expect an error text.
TEST(WindowCommandLineTest, QtsOwnOptionsAndOneAddressStartTheWindowAndNothingElseDoes)
{
    // An empty address and no value at all mean different things here: QString() is a window that
    // starts without a page, while nullopt means that the window must not start. Options that take
    // a value, such as -platform, swallow the next argument, so "offscreen" is not mistaken for an
    // address.
    const struct
    {
        QStringList arguments;
        std::optional<QString> window; // the address it opens; nullopt: not the window
    } cases[] = {
        {{}, QString()},
        {{"http://example.com/"}, QString("http://example.com/")},
        {{"example.com"}, QString("example.com")},
        {{"-platform", "offscreen"}, QString()}, // Qt's own options belong to the window
        {{"--style=fusion", "-reverse", "example.com"}, QString("example.com")},
        {{"--webEngineArgs", "--remote-debugging-port=9222"}, QString()},
        {{"--batch", "http://example.com/"}, std::nullopt},
        {{"--help"}, std::nullopt},
        {{"-h"}, std::nullopt},
        {{"--version"}, std::nullopt},
        {{"--json"}, std::nullopt},
        {{"--min-kb=5"}, std::nullopt},
        {{"--fast"}, std::nullopt},
        {{"--batc", "http://example.com/"}, std::nullopt},
        {{"http://example.com/", "http://example.org/"}, std::nullopt},
        {{"javascript:alert(1)"}, std::nullopt},
        {{"--from", "pages.txt"}, std::nullopt},
        {{"--unique"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // All rows share one test, so the trace adds the arguments of the current row to a failure
        // message.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::optional<QString> window = WindowCommandLine(QStringList{"webpix"} + c.arguments);
        // Has to be an ASSERT: the strings below are read from both optionals after testing only
        // one, which is valid only once both are known to hold a value or both to be empty. A
        // mismatch ends the whole test, so later rows are not tried.
        ASSERT_EQ(window.has_value(), c.window.has_value());
        if (window) {
            EXPECT_EQ(window->toStdString(), c.window->toStdString());
        }
    }
}

TEST(NearestOptionTest, SuggestsTheKnownOptionsAnEditOrTwoAwayOrThatTheTypedOneStartsWith)
{
    // The candidates are the first name of each row in the real table, without dashes and without
    // refused options. That filter matches the parse case in which --thumbheight gets no
    // suggestion.
    QStringList known;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (!row.refused)
            known.append(row.names.first());
    }
    // Since the names come from the real table, a new option can change these results: one spelled
    // close to "fast" or "bogus" would give them a suggestion, and one starting with "load" would
    // add a third to that row. The swapped letters in "mni-kb" and the missing one in "batc" are
    // small enough slips to be recognized.
    const struct
    {
        const char* typed;
        QStringList nearest;
    } cases[] = {
        {"lazyload", {"lazy"}}, // a known name with more after it
        {"batc", {"batch"}},    // a letter less
        {"frame", {"frames"}},
        {"JSON", {"json"}},     // case does not count
        {"mni-kb", {"min-kb"}}, // two letters swapped
        {"min_width", {"min-width"}},
        {"useragent", {"user-agent"}},
        {"overwite", {"overwrite"}},
        {"load", {"load-timeout", "load-pictures"}}, // the start of two: both, in the table's order
        {"bogus", {}},
        {"fast", {}},
        {"x", {}}, // too short to guess from
        {"hh", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestOptionNames(QString::fromLatin1(c.typed), known), c.nearest) << c.typed;
    // The suggestion brings its own "; " because it is appended to an error such as "unknown
    // option --batc". When nothing is near it is empty, and the error stands alone. The order of
    // the two names follows the table.
    EXPECT_EQ(OptionSuggestion(QStringLiteral("load"), known), "; did you mean --load-timeout or --load-pictures?");
    EXPECT_EQ(OptionSuggestion(QStringLiteral("bogus"), known), QString());
}

// Each option is described once, in the table: every row is listed by --help with its text at the help column, and
// keeps the window closed.
TEST(BatchOptionTableTest, EveryOptionIsListedAndLeavesTheWindowClosed)
{
    const QString usage = BatchUsage();
    for (const BatchOptionRow& row : BatchOptionTable()) {
        const QString option = QStringLiteral("--") + row.names.first();
        SCOPED_TRACE(option.toStdString());
        // The option is given bare, even where it needs a value: its name alone must be enough to
        // keep the window from starting.
        EXPECT_FALSE(WindowCommandLine({QStringLiteral("webpix"), option}).has_value());
        // A row without help text has nothing to look up; an empty text would be found at position
        // 0 and the checks below would say nothing about the row.
        if (row.help.isEmpty())
            continue;
        // Only the first line of a help text is located; the position of its further lines is not
        // checked here.
        const QString firstLine = row.help.section(QLatin1Char('\n'), 0, 0);
        const qsizetype at = usage.indexOf(firstLine);
        // ASSERT, because the positions worked out below make no sense from an index of -1.
        ASSERT_GE(at, 0);
        // The first line must occur once in the whole usage text, which also ensures that the
        // position found belongs to this row. Two options therefore cannot share the same first
        // line of help, nor can one be contained in another's text.
        EXPECT_EQ(usage.count(firstLine), 1);
        // The search runs backwards from the help text to the line break before it, and one more
        // is the start of the line. On the very first line nothing is found, and -1 + 1 gives 0,
        // which is right as well.
        const qsizetype lineStart = usage.lastIndexOf(QLatin1Char('\n'), at) + 1;
        // Help texts begin after 20 characters, counted from the start of the line. A change to
        // that column in the usage text has to be made here too.
        EXPECT_EQ(at - lineStart, 20);
        // The names stand before the text, on its line or, when too long for their column, on the line above.
        EXPECT_TRUE(usage.left(at).section(QLatin1Char('\n'), -2).contains(option));
    }
}

} // namespace
