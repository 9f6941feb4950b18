/*
 * Runs lists of summaries through BatchReport and compares the text that reaches each of its two
 * outputs. The report helper captures standard output and standard error apart, so a test can tell
 * which stream a line went to. The summaries come from done and failed, one for a page that went
 * well and one for a page that did not load. The cases vary the form and whether the run has many
 * pages, since both change what is written.
 */
#include "batch/BatchReport.h"

#include "batch/BatchSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

BatchSummary done(const QString& url)
{
    BatchSummary summary;
    summary.url = url;
    summary.found = 2;
    summary.kept = 1;
    summary.saved = 1;
    summary.folder = QStringLiteral("/out/QxImg1");
    return summary;
}

BatchSummary failed(const QString& url)
{
    BatchSummary summary;
    summary.url = url;
    summary.exitCode = 2;
    summary.error = QStringLiteral("the page could not be loaded");
    return summary;
}

struct Streams
{
    QByteArray out;
    QByteArray err;
};

Streams report(BatchReport::Form form, bool manyPages, const QList<BatchSummary>& summaries)
{
    Streams streams;
    // The local object hides the function of the same name from here on; its two sinks append to
    // streams by reference.
    BatchReport report(
        form, manyPages, [&streams](const QByteArray& text) { streams.out += text; },
        [&streams](const QByteArray& text) { streams.err += text; });
    for (const BatchSummary& summary : summaries) {
        // A failed page is handed over in two calls, its error and then its summary, so the tests
        // see what both together write.
        if (!summary.error.isEmpty())
            report.error(summary.error);
        report.summary(summary);
    }
    return streams;
}

TEST(BatchReportTest, TextOfOnePageIsItsSummaryAndAFailureGoesToStandardErrorOnly)
{
    const Streams ok = report(BatchReport::Form::Text, false, {done(QStringLiteral("http://a/"))});
    EXPECT_EQ(ok.out, done(QStringLiteral("http://a/")).toText().toUtf8());
    EXPECT_EQ(ok.err, QByteArray());

    const Streams bad = report(BatchReport::Form::Text, false, {failed(QStringLiteral("http://a/"))});
    // For a single page, the summary of a failure adds nothing to standard output, so a reader of
    // that stream gets no counts for a page that did not load.
    EXPECT_EQ(bad.out, QByteArray());
    EXPECT_EQ(bad.err, "webpix: the page could not be loaded\n");
}

TEST(BatchReportTest, TextOfManyPagesStartsEachWithItsPage)
{
    const Streams streams =
        report(BatchReport::Form::Text, true, {done(QStringLiteral("http://a/")), failed(QStringLiteral("http://b/"))});
    // With many pages the failure shows on standard output too, under its page, so the list there
    // has an entry for both.
    EXPECT_EQ(streams.out, "page:             http://a/\n" + done(QStringLiteral("http://a/")).toText().toUtf8() +
                               "page:             http://b/\n"
                               "error:            the page could not be loaded\n");
}

TEST(BatchReportTest, JsonGivesOneObjectALineForEveryPageWhateverHappened)
{
    const Streams streams =
        report(BatchReport::Form::Json, true, {done(QStringLiteral("http://a/")), failed(QStringLiteral("http://b/"))});
    const QList<QByteArray> lines = streams.out.split('\n');
    // Two lines that each end in a newline split into three parts, the last empty. ASSERT stops
    // the test here because at() below needs those indexes.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(2), QByteArray());
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(0)).object().value(QStringLiteral("url")).toString(), "http://a/");
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1)).object();
    EXPECT_EQ(second.value(QStringLiteral("exitCode")).toInt(), 2);
    EXPECT_EQ(second.value(QStringLiteral("error")).toString(), "the page could not be loaded");
}

// The hints of every page reach the person and the script alike: in the text after the page's counts, in the JSON
// as the page's "hints".
TEST(BatchReportTest, EachPagesHintsGoWithItsSummary)
{
    BatchSummary gallery = done(QStringLiteral("http://a/"));
    // The counts and hints are set by hand to fit each other; the hints are plain input here and
    // not worked out from the counts.
    gallery.kept = 0;
    gallery.saved = 0;
    gallery.dropped.size = 12;
    gallery.hints = {QStringLiteral("12 pictures of 50 KB or less left out: --min-kb 0 keeps them"),
                     QStringLiteral("nothing was kept, but the page links to 12 pictures: --links adds them (--links "
                                    "only: just those)")};
    const BatchSummary plain = done(QStringLiteral("http://b/"));

    const Streams text = report(BatchReport::Form::Text, true, {gallery, plain});
    EXPECT_TRUE(text.out.startsWith("page:             http://a/\n")) << text.out.toStdString();
    const qsizetype second = text.out.indexOf("page:             http://b/\n");
    // This also catches the -1 of a failed indexOf, which would make left() and mid() below cut at
    // the wrong place.
    ASSERT_GT(second, 0);
    const QByteArray first = text.out.left(second);
    EXPECT_TRUE(first.contains("  size:           12\n")) << first.toStdString();
    EXPECT_TRUE(first.contains("hint:             12 pictures of 50 KB or less left out: --min-kb 0 keeps them\n"));
    EXPECT_TRUE(first.contains("hint:             nothing was kept, but the page links to 12 pictures"));
    EXPECT_FALSE(text.out.mid(second).contains("hint:")) << text.out.toStdString();

    const Streams json = report(BatchReport::Form::Json, true, {gallery, plain});
    const QList<QByteArray> lines = json.out.split('\n');
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject galleryObject = QJsonDocument::fromJson(lines.at(0)).object();
    EXPECT_EQ(galleryObject.value(QStringLiteral("hints")).toArray(), QJsonArray::fromStringList(gallery.hints));
    EXPECT_EQ(galleryObject.value(QStringLiteral("dropped")).toObject().value(QStringLiteral("size")).toInt(), 12);
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(1)).object().value(QStringLiteral("hints")).toArray(), QJsonArray());
}

} // namespace
