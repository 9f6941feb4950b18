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
    EXPECT_EQ(files, (QStringList{"ask-frames.js", "document-referrer-policy.js", "eager-frames.js", "frame-reports.js",
                                  "main-picture.js", "pictures.js", "read-pictures.js", "referrer-policy-header.js",
                                  "single-image-style.js"}));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString source = PaneScripts::source(file);
        EXPECT_FALSE(source.trimmed().isEmpty());
        EXPECT_EQ(syntaxError(source), QString());
    }
}

TEST(PaneScriptsTest, EveryScriptAsThePaneRunsItParses)
{
    QStringList scripts{PaneScripts::referrerPolicyHeader(), PaneScripts::frameReferrerPolicyHeader(),
                        PaneScripts::frameReports(QStringLiteral("0123456789abcdef")), PaneScripts::singleImageStyle(),
                        PaneScripts::eagerFrames()};
    for (const PictureReading& reading : everyReading()) {
        scripts.append(PaneScripts::pictures(reading));
        scripts.append(PaneScripts::askFrames(QStringLiteral("fedcba9876543210"), reading));
        scripts.append(PaneScripts::mainPicture(reading));
    }
    for (const QString& script : std::as_const(scripts)) {
        SCOPED_TRACE(script.left(300).toStdString());
        EXPECT_EQ(syntaxError(script), QString());
    }
}

TEST(PaneScriptsTest, ABrokenScriptIsToldApart)
{
    // The picture script without its closing "})()".
    EXPECT_NE(syntaxError(PaneScripts::source(QStringLiteral("pictures.js")).chopped(5)), QString());
    EXPECT_NE(syntaxError(QStringLiteral("(function () { return { a: 1 ; })()")), QString());
    EXPECT_EQ(PaneScripts::source(QStringLiteral("no-such-script.js")), QString());
}
