// The real program's command line: a mistake is one line and exit code 2, with or without a display, and a single
// address opens the window there.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

struct Ended
{
    bool normalExit = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program where no display is to be had: no X11, no Wayland, no platform chosen.
Ended RunWithoutDisplay(const QStringList& arguments, const QString& workingFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProgram(QStringLiteral(WEBPIX_PROGRAM));
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.start();
    Ended ended;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
        return ended;
    }
    ended.normalExit = process.exitStatus() == QProcess::NormalExit;
    ended.exitCode = process.exitCode();
    ended.out = process.readAllStandardOutput();
    ended.err = process.readAllStandardError();
    return ended;
}

TEST(CommandLineTest, AMistakeIsOneLineAndExitCodeTwoWithoutStartingTheWindow)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString page = QStringLiteral("http://127.0.0.1:9/gallery.html"); // never loaded
    const char* const kNoDisplay =
        "the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set; --batch "
        "saves the pictures of a page without one";
    const struct
    {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--batc", page}, "unknown option --batc; did you mean --batch?"},
        {{"--batch", page, "--lazyload"}, "unknown option --lazyload; did you mean --lazy?"},
        {{"--batch", page, "--links", "foo"}, "--links takes \"only\" or nothing, got \"foo\""},
        {{"--batch", page, "--min-kb", "abc"}, "--min-kb takes a whole number of KB, got \"abc\""},
        {{"--batch", page, "--thumb-height", "abc"},
         "--thumb-height takes a whole number of pixels, got \"abc\", and a batch run writes no gallery, so leave it "
         "out"},
        {{"--batch", page, "--out", "a", "--out", "b"}, "--out is given twice (\"a\", then \"b\"); give it once"},
        {{page, "--scroll"}, "--scroll is an option of batch runs: give --batch and the page's address too"},
        // The window itself, where there is no display to show it on.
        {{}, kNoDisplay},
        {{page}, kNoDisplay},
        {{"javascript:alert(1)"},
         "\"javascript:alert(1)\" is no web page address: a page is loaded from http, https or file addresses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Ended ended = RunWithoutDisplay(c.arguments, work.path());
        ASSERT_TRUE(ended.normalExit) << text(ended.err);
        EXPECT_EQ(ended.exitCode, 2);
        EXPECT_EQ(text(ended.err), "webpix: " + std::string(c.message) + "\nwebpix --help lists the options\n");
        EXPECT_EQ(text(ended.out), "");
    }
}

// "webpix URL" is the window at that address: the page is requested as if typed into the address box.
TEST(CommandLineTest, OneAddressOpensTheWindowThere)
{
    QTemporaryDir work;
    QTemporaryDir config;
    ASSERT_TRUE(work.isValid() && config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(config.path()));
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    TestHttpServer server;
    server.serve(QStringLiteral("/start.html"), page(QStringLiteral("<p>the page asked for</p>")),
                 QStringLiteral("text/html"));

    const BatchProcessResult result = RunWebpixAndSignal(
        {server.url(QStringLiteral("/start.html"))}, work.path(), SIGTERM,
        [&server](const QByteArray&) { return server.requestCount(QStringLiteral("/start.html")) > 0; }, {}, 60000);

    ASSERT_TRUE(result.finished) << text(result.err);
    // Ended by the signal, as the window's close box would end it.
    EXPECT_EQ(result.exitCode, 143) << text(result.err);
    EXPECT_GE(server.requestCount(QStringLiteral("/start.html")), 1);
}

} // namespace
