// The real program as a process, the window on the offscreen platform and batch mode: SIGTERM, SIGINT and SIGHUP end
// the window as its close box does, and a run clears what killed runs left in the temporary folder at its start.
#include "e2e/batch/BatchProcess.h"
#include "e2e/batch/BatchTestFiles.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The number of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class LeftoversAndSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_work.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        ASSERT_TRUE(m_config.isValid());
        // The program's settings go to a folder of the test, and the engine starts as the program's own start
        // script starts it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_config.path()));
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");

        // A folder a killed run left, with a picture half-downloaded in it, and the folder of a run that goes on
        // (this test's process).
        m_leftOver = QStringLiteral("webpix-%1-AbC123").arg(EndedProcess());
        m_running = QStringLiteral("webpix-%1-Xy9876").arg(::getpid());
        for (const QString& folder : {m_leftOver, m_running}) {
            ASSERT_TRUE(QDir().mkpath(m_temporary.filePath(folder + QStringLiteral("/page-1"))));
            QFile part(m_temporary.filePath(folder + QStringLiteral("/page-1/.3.jpg.1-1-0.part")));
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(QByteArray(4096, 'j'));
        }
    }

    // What the run left in the temporary folder besides the running one's folder: nothing, when it cleaned up after
    // itself and after the killed run.
    void expectOnlyTheRunningFolderLeft()
    {
        EXPECT_EQ(EntriesOf(m_temporary.path()), QStringList{m_running});
        EXPECT_EQ(EntriesOf(m_temporary.filePath(m_running + QStringLiteral("/page-1"))),
                  QStringList{QStringLiteral(".3.jpg.1-1-0.part")});
    }

    // The private folder of the program's run, once it has made it.
    QString ownFolder() const
    {
        for (const QString& name : EntriesOf(m_temporary.path())) {
            if (name != m_running && name != m_leftOver && name.startsWith(QStringLiteral("webpix-")))
                return name;
        }
        return {};
    }

    QTemporaryDir m_work;
    QTemporaryDir m_temporary;
    QTemporaryDir m_config;
    QString m_leftOver;
    QString m_running;
};

} // namespace

TEST_F(LeftoversAndSignalsTest, EachStopSignalClosesTheWindowWhichLeavesNothingBehind)
{
    const struct
    {
        int signalNumber;
        int exitCode;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signalNumber);
        // The signal comes once the window has been up a moment.
        std::optional<QDeadlineTimer> settled;
        const BatchProcessResult result = RunWebpixAndSignal(
            {}, m_work.path(), c.signalNumber,
            [&](const QByteArray&) {
                if (ownFolder().isEmpty())
                    return false;
                if (!settled)
                    settled = QDeadlineTimer(3000);
                return settled->hasExpired();
            },
            m_temporary.path(), 60000);

        ASSERT_TRUE(result.finished) << text(result.err);
        EXPECT_EQ(result.exitCode, c.exitCode) << text(result.err);
        expectOnlyTheRunningFolderLeft();
        EXPECT_EQ(EntriesOf(m_work.path()), QStringList());
    }
}

TEST_F(LeftoversAndSignalsTest, ABatchRunClearsWhatAKilledRunLeftAndKeepsARunningOnes)
{
    TestHttpServer server;
    server.serve(QStringLiteral("/shop.html"), page(QStringLiteral("<p>no pictures</p>")), QStringLiteral("text/html"));
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const BatchProcessResult result = RunWebpixAndSignal(
        {QStringLiteral("--batch"), server.url(QStringLiteral("/shop.html")), QStringLiteral("--out"), out.path()},
        m_work.path(), 0, {}, m_temporary.path());

    ASSERT_TRUE(result.finished) << text(result.err);
    EXPECT_EQ(result.exitCode, 0) << text(result.err);
    expectOnlyTheRunningFolderLeft();
}
