// The lines that tell what a run left out, and the option that brings it in.
#include "batch/BatchHints.h"

#include "batch/BatchOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts from the default options of a run and lets the case change what it needs. The cases call
// this while the table is being built, before any row is checked.
BatchOptions options(const std::function<void(BatchOptions&)>& change = {})
{
    BatchOptions given;
    // Set before the change runs, so a case could still choose another action.
    given.action = BatchOptions::Action::Run;
    // Calling an empty std::function throws, and the default argument is one.
    if (change)
        change(given);
    return given;
}

// Both numbers speak of pictures under the minimum: `otherwiseKept` counts those that pass the
// remaining rules, so it should not exceed `count`. bySize(10, 4) leads to "keeps 4 of them",
// bySize(12, 12) to "keeps them", and bySize(2, 0) to no advice to lower the minimum.
LeftOutPictures bySize(int count, int otherwiseKept)
{
    LeftOutPictures dropped;
    dropped.size = count;
    dropped.sizeOtherwiseKept = otherwiseKept;
    return dropped;
}

// Each row pairs options and facts with the full list of hints expected, so the wording, the
// singular and plural forms and the order are all fixed here.
TEST(BatchHintsTest, EachRuleSaysHowManyItLeftOutAndWhatKeepsThem)
{
    // The counts differ except for address and height, so a hint that reads another rule's count
    // would nearly always show.
    LeftOutPictures everyRule;
    everyRule.address = 1;
    everyRule.archived = 5;
    everyRule.type = 3;
    // These become the addition to --type in the suggested option: jpg,png grows to
    // jpg,png,gif,webp.
    everyRule.typesLeftOut = {"gif", "webp"};
    everyRule.width = 4;
    everyRule.height = 1;
    everyRule.duplicate = 2;
    // `typesLeftOut` stays empty: with no type to name, the hint has nothing to suggest adding to
    // --type.
    LeftOutPictures unknownType;
    unknownType.type = 1;
    const struct
    {
        const char* name;
        BatchOptions options;
        // In order: the pictures left out by rule, elements without an address, pictures kept,
        // links that led to no picture, and the page's own links (to pictures, then pictures
        // linking elsewhere). The advice about the page's links depends on the third: once one
        // picture was kept, it is not given.
        HintFacts facts;
        QStringList hints;
    } cases[] = {
        {"NothingLeftOut", options(), HintFacts{{}, 0, 3, 0, {}}, {}},
        // The default minimum and a gallery of full-size pictures of 15-48 KB: the case to catch.
        {"UnderTheMinimum",
         options(),
         HintFacts{bySize(12, 12), 0, 0, 0, {}},
         {"12 pictures of 50 KB or less left out: --min-kb 0 keeps them"}},
        {"OneUnderAMinimumGiven",
         options([](BatchOptions& o) { o.minimum = SizeMinimum::fromText("200"); }),
         HintFacts{bySize(1, 1), 0, 2, 0, {}},
         {"1 picture of 200 KB or less left out: --min-kb 0 keeps it"}},
        // --min-width does not lift the default minimum: the pixel rule is named, and the pictures it admits counted.
        {"PixelRulesBesideTheDefaultMinimum",
         options([](BatchOptions& o) { o.rules.minWidth = 600; }),
         HintFacts{bySize(6, 6), 0, 0, 0, {}},
         {"6 pictures of 50 KB or less left out by the default minimum, which applies beside --min-width: --min-kb 0 "
          "keeps them"}},
        {"SomeOfThemFailTheOtherRules",
         options([](BatchOptions& o) {
             // A minimum given by the user takes the words "default minimum" out of the hint. The
             // two rules set below are the ones it names for the 10 - 4 = 6 pictures that fail
             // them.
             o.minimum = SizeMinimum::fromText("20");
             o.rules.minWidth = 600;
             o.rules.types = {"jpg"};
         }),
         HintFacts{bySize(10, 4), 0, 1, 0, {}},
         {"10 pictures of 20 KB or less left out: --min-kb 0 keeps 4 of them, the others fail --type and "
          "--min-width"}},
        {"AllOfThemFailTheOtherRules",
         options([](BatchOptions& o) { o.rules.minHeight = 400; }),
         HintFacts{bySize(2, 0), 0, 1, 0, {}},
         {"2 pictures of 50 KB or less left out by the default minimum, which applies beside --min-height; they fail "
          "--min-height too"}},
        {"EmptyPicturesUnderANoughtMinimum",
         options([](BatchOptions& o) { o.minimum = SizeMinimum::fromText("0"); }),
         HintFacts{bySize(1, 1), 0, 1, 0, {}},
         {"1 picture of 0 bytes left out"}},
        {"EveryOtherRule",
         options([](BatchOptions& o) {
             // An empty return means the pattern was accepted. A failed assertion leaves only this
             // lambda, so the row would still be checked, with the options set so far.
             ASSERT_TRUE(ReadAddressPattern("exclude", "thumb", o.rules.addresses.exclude).isEmpty());
             o.archiveFile = "/a.jsonl";
             o.rules.types = {"jpg", "png"};
             o.rules.minWidth = 300;
             o.rules.minHeight = 200;
             o.rules.unique = true;
         }),
         HintFacts{everyRule, 0, 1, 0, {}},
         {"1 picture left out by its address (--exclude)",
          "5 pictures left out: --archive records them as saved before",
          "3 pictures left out by --type jpg,png, of the types gif, webp: --type jpg,png,gif,webp keeps those",
          "4 pictures narrower than 300 pixels left out by --min-width 300",
          "1 picture lower than 200 pixels left out by --min-height 200",
          "2 pictures left out by --unique: the same bytes as an earlier picture"}},
        {"TypeOfNoKnownPicture",
         options([](BatchOptions& o) { o.rules.types = {"png"}; }),
         HintFacts{unknownType, 0, 1, 0, {}},
         {"1 picture left out by --type png, of no known picture type"}},
        {"WithoutAnAddress",
         options(),
         HintFacts{{}, 2, 1, 0, {}},
         {"2 pictures without an address (an <img> without src) skipped: --lazy reads the address a lazy-loading "
          "script would give them"}},
        {"WithoutAnAddressEvenWithLazy",
         options([](BatchOptions& o) { o.rules.lazy = true; }),
         HintFacts{{}, 1, 1, 0, {}},
         {"1 picture without an address (an <img> without src) skipped"}},
        // A plain run on a gallery of thumbnails keeps nothing; its pictures are behind its links.
        {"NothingKeptButLinksToPictures",
         options(),
         HintFacts{bySize(12, 12), 0, 0, 0, PageLinks{12, 0}},
         {"12 pictures of 50 KB or less left out: --min-kb 0 keeps them",
          "nothing was kept, but the page links to 12 pictures: --links adds them (--links only: just those)"}},
        {"NothingKeptButLinksAroundItsPictures",
         options(),
         HintFacts{bySize(12, 12), 0, 0, 0, PageLinks{1, 12}},
         {"12 pictures of 50 KB or less left out: --min-kb 0 keeps them",
          "nothing was kept, but the page links to 1 picture and 12 of its pictures link to other addresses (photo "
          "pages, or pictures without an extension): --links adds those that are pictures; --follow-pages takes the main "
          "picture of each photo page of the site"}},
        {"NothingKeptButOnePhotoPage",
         options(),
         HintFacts{{}, 0, 0, 0, PageLinks{0, 1}},
         {"nothing was kept, but 1 of the page's pictures links to other addresses (photo pages, or pictures without "
          "an extension): --links adds those that are pictures; --follow-pages takes the main picture of each photo "
          "page of the site"}},
        {"LinksDoNotMatterWhenSomethingWasKept", options(), HintFacts{{}, 0, 1, 0, PageLinks{3, 3}}, {}},
        {"LinksThatLedToNoPicture",
         options([](BatchOptions& o) { o.rules.links = LinkedPictures::Only; }),
         HintFacts{{}, 0, 0, 12, {}},
         {"12 links led to no picture (web pages or other files) and were left out: --follow-pages takes the main "
          "picture of each photo page of the site"}},
        {"LinksThatLedToNoPictureWhilePhotoPagesAreFollowed",
         options([](BatchOptions& o) {
             o.rules.links = LinkedPictures::Only;
             // With photo pages already followed, the hint leaves out its advice to use
             // --follow-pages.
             o.rules.followPages = true;
         }),
         HintFacts{{}, 0, 0, 3, {}},
         {"3 links led to no picture (web pages or other files) and were left out"}},
    };
    for (const auto& c : cases) {
        // All rows share one test; the trace puts the row's name into a failure message.
        SCOPED_TRACE(c.name);
        // An empty list demands silence: a hint too many fails as surely as a missing one.
        EXPECT_EQ(BatchHints(c.options, c.facts), c.hints);
    }
}

} // namespace
