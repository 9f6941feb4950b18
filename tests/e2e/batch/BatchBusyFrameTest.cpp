// A frame whose script runs on from its first line holds the renderer of the whole page (the engine runs a page and
// its frames in one process): the page never finishes loading and never answers. Past the load bound the run still
// saves the pictures of the page's HTML, and of the frames' HTML with --frames, and says the page was busy.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Each case runs the program this often: a busy frame that won the race against the page's first report now and
// then would show up as a run that saves nothing.
constexpr int kRuns = 10;

struct BusyFrameCase
{
    const char* name;
    bool crossOrigin; // the frame comes from another port of 127.0.0.1
    bool frames;      // --frames
};

void PrintTo(const BusyFrameCase& busyCase, std::ostream* out)
{
    *out << busyCase.name;
}

class BatchBusyFrameTest : public ::testing::TestWithParam<BusyFrameCase>
{
};

TEST_P(BatchBusyFrameTest, TheRunSavesThePicturesOfTheHtmlAndSaysThePageWasBusy)
{
    const BusyFrameCase& busyCase = GetParam();
    TestHttpServer site;
    TestHttpServer other;
    TestHttpServer& frameServer = busyCase.crossOrigin ? other : site;
    const QString frame = frameServer.url(QStringLiteral("/busy.html"));
    site.serve(
        QStringLiteral("/page.html"),
        page(
            QStringLiteral("<img src=\"a.jpg\"><iframe src=\"%1\"></iframe><p>text</p><img src=\"b.jpg\">").arg(frame)),
        QStringLiteral("text/html"));
    frameServer.serve(QStringLiteral("/busy.html"),
                      page(QStringLiteral("<script>for (;;) {}</script><img src=\"f.jpg\">")),
                      QStringLiteral("text/html"));
    const QByteArray a = jpegBytes(60 * 1024, 'a');
    const QByteArray b = jpegBytes(61 * 1024, 'b');
    const QByteArray f = jpegBytes(62 * 1024, 'f');
    site.serve(QStringLiteral("/a.jpg"), a, QStringLiteral("image/jpeg"));
    site.serve(QStringLiteral("/b.jpg"), b, QStringLiteral("image/jpeg"));
    frameServer.serve(QStringLiteral("/f.jpg"), f, QStringLiteral("image/jpeg"));
    QList<QByteArray> expected{a, b};
    if (busyCase.frames)
        expected.append(f);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        QStringList arguments{QStringLiteral("--batch"),
                              site.url(QStringLiteral("/page.html")),
                              QStringLiteral("--load-timeout"),
                              QStringLiteral("2"),
                              QStringLiteral("--json"),
                              QStringLiteral("--out"),
                              out.path()};
        if (busyCase.frames)
            arguments.append(QStringLiteral("--frames"));

        const BatchProcessResult result = RunWebpix(arguments, work.path());

        ASSERT_TRUE(result.finished);
        ASSERT_EQ(result.exitCode, 0) << text(result.err);
        const QJsonObject summary = QJsonDocument::fromJson(result.out).object();
        EXPECT_THAT(summary.value(QStringLiteral("busy")).toString().toStdString(),
                    HasSubstr("was still running a script after 2 seconds"));
        EXPECT_THAT(text(result.err), HasSubstr("is too busy to answer"));
        const QStringList folders = QDir(out.path()).entryList({QStringLiteral("QxImg*")}, QDir::Dirs);
        ASSERT_EQ(folders.size(), 1);
        const QDir folder(out.filePath(folders.first()));
        ASSERT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), expected.size()) << text(result.err);
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(readFile(folder.filePath(QStringLiteral("%1.jpg").arg(i + 1))), expected.at(i)) << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, BatchBusyFrameTest,
                         ::testing::Values(BusyFrameCase{"SameOrigin", false, false},
                                           BusyFrameCase{"SameOriginWithFrames", false, true},
                                           BusyFrameCase{"CrossOrigin", true, false},
                                           BusyFrameCase{"CrossOriginWithFrames", true, true}),
                         [](const ::testing::TestParamInfo<BusyFrameCase>& param) { return param.param.name; });

} // namespace
