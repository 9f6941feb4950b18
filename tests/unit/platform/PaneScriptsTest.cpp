/*
 * Checks the JavaScript that PaneScripts hands to the page, without a browser. Each script file,
 * and each script as built with its arguments, is parsed by Qt's JavaScript engine but not run.
 * The exception is document-referrer-policy.js, which is run against fake location, window and
 * document objects so that its decisions can be compared with a table of cases.
 */
#include "platform/engine/PaneScripts.h"
#include "support/QtPrinters.h"

#include <QJSEngine>
#include <QJSValue>

#include <gtest/gtest.h>

namespace {

// Why the script does not parse, or an empty text. It is parsed as the body of a function that is never called, so
// nothing of it runs.
QString syntaxError(const QString& script)
{
    QJSEngine engine;
    const QJSValue parsed = engine.evaluate(QStringLiteral("(function () {\n") + script + QStringLiteral("\n})"));
    if (!parsed.isError())
        return {};
    return parsed.toString() + QStringLiteral(" at line ") + parsed.property(QStringLiteral("lineNumber")).toString();
}

QList<PictureReading> everyReading()
{
    QList<PictureReading> readings;
    // Five switches give 2^5 = 32 readings, one bit for each. For example, bits = 18 is 2 + 16,
    // which sets the second switch and shownCandidates and leaves the others off.
    for (int bits = 0; bits < 32; ++bits) {
        PictureReading reading{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
        reading.shownCandidates = bool(bits & 16);
        readings.append(reading);
    }
    return readings;
}

} // namespace

TEST(PaneScriptsTest, EveryScriptFileParses)
{
    const QStringList files = PaneScripts::files();
    // The comparison covers names and order, so a script file that is added, renamed or removed
    // needs the same change here.
    EXPECT_EQ(files, (QStringList{"ask-frames.js", "document-referrer-policy.js", "eager-frames.js", "frame-reports.js",
                                  "loading-reports.js", "main-picture.js", "pictures.js", "read-pictures.js",
                                  "referrer-policy-header.js", "single-image-style.js", "try-fallbacks.js"}));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString source = PaneScripts::source(file);
        // An empty text parses without error, and source() gives an empty text for an unknown
        // name, so the syntax check alone would not notice a file that failed to load.
        EXPECT_FALSE(source.trimmed().isEmpty());
        EXPECT_EQ(syntaxError(source), QString());
    }
}

TEST(PaneScriptsTest, EveryScriptAsThePaneRunsItParses)
{
    // tryFallbacks is built with an empty list and with a filled one, since joining values into a
    // script can go wrong at either end. With the 8 scripts here and 4 for each of the 32
    // readings, 136 scripts are parsed.
    QStringList scripts{
        PaneScripts::referrerPolicyHeader(),   PaneScripts::frameReferrerPolicyHeader(),
        PaneScripts::documentReferrerPolicy(), PaneScripts::frameReports(QStringLiteral("0123456789abcdef")),
        PaneScripts::singleImageStyle(),       PaneScripts::eagerFrames(),
        PaneScripts::tryFallbacks({}),         PaneScripts::tryFallbacks({0, 3, 12})};
    for (const PictureReading& reading : everyReading()) {
        scripts.append(PaneScripts::pictures(reading));
        scripts.append(PaneScripts::askFrames(QStringLiteral("fedcba9876543210"), reading));
        scripts.append(PaneScripts::mainPicture(reading));
        scripts.append(PaneScripts::loadingReports(QStringLiteral("0123456789abcdef"), reading));
    }
    for (const QString& script : std::as_const(scripts)) {
        // Only the start of the script goes into the trace, enough to tell which one failed
        // without printing all of it.
        SCOPED_TRACE(script.left(300).toStdString());
        EXPECT_EQ(syntaxError(script), QString());
    }
}

// Guards the checker itself: if syntaxError() returned an empty text for everything, the two tests
// above would pass whatever the scripts contained.
TEST(PaneScriptsTest, ABrokenScriptIsToldApart)
{
    // The picture script without its closing "})()".
    EXPECT_NE(syntaxError(PaneScripts::source(QStringLiteral("pictures.js")).chopped(5)), QString());
    EXPECT_NE(syntaxError(QStringLiteral("(function () { return { a: 1 ; })()")), QString());
    EXPECT_EQ(PaneScripts::source(QStringLiteral("no-such-script.js")), QString());
}

// The document's referrer policy as document-referrer-policy.js works it out, run by Qt's JavaScript engine on a
// stand-in of the document: its protocol, its <meta name="referrer"> elements, and what the header's request left in
// the window (a text, null while awaited, false when it failed, nothing when it was never made).
struct PolicyCase
{
    const char* name;
    const char* protocol;
    const char* header; // as JavaScript: "\"origin\"", "null", "false", "undefined"
    // The content of each referrer meta element, in document order; the order counts because the
    // last known value wins.
    QStringList metas;
    const char* policy;
    bool pending;
};

void PrintTo(const PolicyCase& policyCase, std::ostream* out)
{
    *out << policyCase.name;
}

class DocumentReferrerPolicyTest : public ::testing::TestWithParam<PolicyCase>
{
};

TEST_P(DocumentReferrerPolicyTest, TheHeaderThenTheLastMetaDecideAndAnAwaitedHeaderIsTheStrictest)
{
    const PolicyCase& c = GetParam();
    QJSEngine engine;
    QStringList metas;
    // Each fake element answers "Referrer" when asked for its name and its content when asked for
    // anything else. The capital R means that the cases decided by a meta pass only if the script
    // ignores case in the name.
    for (const QString& content : c.metas)
        metas.append(QStringLiteral("{ getAttribute: function (n) { return n === \"name\" ? \"Referrer\" : \"%1\"; } }")
                         .arg(content));
    // The header is pasted in as JavaScript source, so a text needs quotes of its own in the
    // table, while null, false and undefined go in bare.
    const QString standIn = QStringLiteral("var location = { protocol: \"%1\" };"
                                           "var window = { webpixReferrerPolicyHeader: %2 };"
                                           "var document = { getElementsByTagName: function () { return [%3]; } };")
                                .arg(QString::fromUtf8(c.protocol), QString::fromUtf8(c.header), metas.join(','));
    ASSERT_FALSE(engine.evaluate(standIn).isError());
    // The object literal right after the source is the argument of a call, so the file has to end
    // in a function expression. With a semicolon at its end, the result would be the literal
    // itself, without a referrerPolicy.
    const QJSValue answer =
        engine.evaluate(PaneScripts::source(QStringLiteral("document-referrer-policy.js")) +
                        QStringLiteral("({ pictures: [[\"\", 0, \"Same-Origin\"], [\"\", 1, \" origin\"],"
                                       " [\"\", 2, \"never\"], [\"\", 3]] })"));
    ASSERT_FALSE(answer.isError()) << answer.toString().toStdString();
    EXPECT_EQ(answer.property(QStringLiteral("referrerPolicy")).toString(), QString::fromUtf8(c.policy));
    EXPECT_EQ(answer.property(QStringLiteral("referrerPolicyPending")).toBool(), c.pending);
    // A picture's own policy as the engine reads the attribute: a token in any case, nothing around it, no legacy
    // keyword.
    const QJSValue pictures = answer.property(QStringLiteral("pictures"));
    // The four pictures in turn: "Same-Origin" is lowered to "same-origin", " origin" is dropped
    // for its leading space, "never" is dropped although a meta element may use it, and a picture
    // without a third entry must not gain one.
    EXPECT_EQ(pictures.property(0).property(2).toString(), QStringLiteral("same-origin"));
    EXPECT_EQ(pictures.property(1).property(2).toString(), QString());
    EXPECT_EQ(pictures.property(2).property(2).toString(), QString());
    EXPECT_TRUE(pictures.property(3).property(2).isUndefined());
}

// A header of "unsafe-url, No-Referrer, nonsense" gives "no-referrer": the unknown last token is
// skipped and the one before it is lowered. An awaited header and a failed one both give
// "no-referrer", but only the awaited one is pending, and a known meta ends the waiting. A header
// never asked for is treated as strictly as a failed one over http, yet leaves the policy empty
// for a local file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentReferrerPolicyTest,
    ::testing::Values(
        PolicyCase{"NoHeaderNoMeta", "https:", "\"\"", {}, "", false},
        PolicyCase{"Header", "https:", "\"same-origin\"", {}, "same-origin", false},
        PolicyCase{
            "HeaderLastKnownTokenWins", "http:", "\"unsafe-url, No-Referrer, nonsense\"", {}, "no-referrer", false},
        PolicyCase{"MetaOverHeader", "https:", "\"unsafe-url\"", {"origin"}, "origin", false},
        PolicyCase{"LastKnownMetaWins", "https:", "\"\"", {"strict-origin", "nonsense"}, "strict-origin", false},
        PolicyCase{"LegacyMeta", "https:", "\"\"", {"never"}, "no-referrer", false},
        PolicyCase{"HeaderAwaited", "https:", "null", {}, "no-referrer", true},
        PolicyCase{"HeaderAwaitedButAMetaDecides", "https:", "null", {"unsafe-url"}, "unsafe-url", false},
        PolicyCase{"HeaderRequestFailed", "https:", "false", {}, "no-referrer", false},
        PolicyCase{"HeaderNeverAskedFor", "http:", "undefined", {}, "no-referrer", false},
        PolicyCase{"LocalFile", "file:", "undefined", {}, "", false}),
    [](const ::testing::TestParamInfo<PolicyCase>& tested) { return std::string(tested.param.name); });
