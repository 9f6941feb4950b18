#include "batch/DownloadArchive.h"

#include "app/StopSignals.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(DownloadArchiveTest, ReadsWhatEarlierRunsRecordedPassingOverTornLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.jsonl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"address\":\"http://a/1.jpg\",\"sha256\":\"aa\"}\n"
               "# a note of the user's\n"
               "{\"address\":\"http://a/2.jpg\",\"sha\n" // a run killed mid-write
               "{\"address\":\"http://a/3.jpg\",\"sha256\":\"cc\"}\n");
    file.close();

    DownloadArchive archive;
    ASSERT_EQ(archive.open(path), QString());
    EXPECT_EQ(archive.warnings(), QStringList{QStringLiteral("--archive: %1 has 1 lines that are no record (torn by a "
                                                             "run that ended mid-write?), passed over: line 3")
                                                  .arg(path)});
    EXPECT_TRUE(archive.holdsAddress(QStringLiteral("http://a/1.jpg")));
    EXPECT_TRUE(archive.holdsAddress(QStringLiteral("http://a/3.jpg")));
    EXPECT_FALSE(archive.holdsAddress(QStringLiteral("http://a/2.jpg")));
    EXPECT_TRUE(archive.holdsBytes(QStringLiteral("cc")));
    EXPECT_FALSE(archive.holdsBytes(QString()));

    ASSERT_EQ(archive.record({{QStringLiteral("http://a/4.jpg"), QStringLiteral("dd")}}), QString());
    EXPECT_TRUE(archive.holdsAddress(QStringLiteral("http://a/4.jpg")));
    EXPECT_TRUE(readFile(path).endsWith("{\"address\":\"http://a/4.jpg\",\"sha256\":\"dd\"}\n"));

    // A missing file is made; one that cannot be made is refused in plain words.
    DownloadArchive fresh;
    EXPECT_EQ(fresh.open(folder.filePath(QStringLiteral("new.jsonl"))), QString());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("new.jsonl"))));
    EXPECT_EQ(fresh.open(folder.filePath(QStringLiteral("no/such/folder.jsonl"))),
              QStringLiteral("--archive: cannot open %1: No such file or directory")
                  .arg(folder.filePath(QStringLiteral("no/such/folder.jsonl"))));
}

// Runs side by side append to one file: every line arrives whole.
TEST(DownloadArchiveTest, RunsSideBySideLoseNoLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.jsonl"));
    const auto run = [&path](char name) {
        DownloadArchive archive;
        if (!archive.open(path).isEmpty())
            return;
        for (int i = 0; i < 200; ++i) {
            const QString address = QStringLiteral("http://%1/%2.jpg").arg(QLatin1Char(name)).arg(i);
            archive.record({{address, QString(64, QLatin1Char(name))}, {address + QStringLiteral("?b"), QString()}});
        }
    };
    std::thread first(run, 'a');
    std::thread second(run, 'b');
    first.join();
    second.join();

    const QList<QByteArray> lines = readFile(path).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 800);
    for (const QByteArray& line : lines)
        EXPECT_FALSE(QJsonDocument::fromJson(line).object().value(QStringLiteral("address")).toString().isEmpty())
            << line.toStdString();
}

// A run that ended mid-write left a last line without its end: it is passed over with a warning, and the next record
// starts on a line of its own instead of being glued onto it (and lost, and its picture saved again next time).
TEST(DownloadArchiveTest, ATornLastLineIsEndedBeforeTheNextRecord)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.jsonl"));
    const QByteArray before = "{\"address\":\"http://a/1.jpg\",\"sha256\":\"aa\"}\n{\"address\":\"http://a/2.j";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    DownloadArchive archive;
    ASSERT_EQ(archive.open(path), QString());
    ASSERT_EQ(archive.warnings().size(), 1);
    EXPECT_TRUE(archive.warnings().first().endsWith(QStringLiteral("passed over: line 2")));
    ASSERT_EQ(archive.record({{QStringLiteral("http://a/3.jpg"), QStringLiteral("cc")}}), QString());

    EXPECT_EQ(readFile(path), QByteArray(before + "\n{\"address\":\"http://a/3.jpg\",\"sha256\":\"cc\"}\n"));
    DownloadArchive next;
    ASSERT_EQ(next.open(path), QString());
    EXPECT_TRUE(next.holdsAddress(QStringLiteral("http://a/3.jpg")));
    EXPECT_TRUE(next.holdsAddress(QStringLiteral("http://a/1.jpg")));
}

// A FIFO, a device or a folder given as the archive is refused at once, without opening it in a way that could wait.
TEST(DownloadArchiveTest, OnlyARegularFileIsAnArchive)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        QString path;
        const char* kind;
    } cases[] = {
        {fifo, "a FIFO"},
        {QStringLiteral("/dev/zero"), "a device"},
        {folder.path(), "a folder"},
    };
    for (const auto& special : cases) {
        DownloadArchive archive;
        EXPECT_EQ(archive.open(special.path), QStringLiteral("--archive: cannot open %1: is not a regular file but %2")
                                                  .arg(special.path, QLatin1String(special.kind)));
    }
}

// A wait for the lock of another run ends when a stop signal comes.
TEST(DownloadArchiveTest, AWaitForAnotherRunsLockEndsWithAStopSignal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.jsonl"));
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    StopSignals stopSignals;
    ASSERT_EQ(std::raise(SIGTERM), 0);

    DownloadArchive archive;
    EXPECT_EQ(archive.open(path), QStringLiteral("--archive: stopped while another run held %1").arg(path));
    ::close(other);
}

// A write that fails part-way (a full disk, a file size limit) takes back its unfinished line and names the entries
// that are not in the file.
TEST(DownloadArchiveTest, AFailedWriteNamesWhatIsNotRecordedAndLeavesNoTornLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.jsonl"));
    const QByteArray before = "{\"address\":\"http://a/1.jpg\",\"sha256\":\"aa\"}\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    const QList<DownloadArchive::Entry> entries{{QStringLiteral("http://a/2.jpg"), QStringLiteral("bb")},
                                                {QStringLiteral("http://a/3.jpg"), QStringLiteral("cc")}};
    const qsizetype lineSize = before.size(); // each record's line is as long as the first

    // The file may grow by one line and a half: the second line is cut off.
    struct rlimit previous = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    limited.rlim_cur = rlim_t(before.size() + lineSize + lineSize / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    DownloadArchive archive;
    const QString opened = archive.open(path);
    const QString problem = archive.record(entries);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(opened, QString());
    EXPECT_EQ(problem, QStringLiteral("--archive: cannot write %1: File too large").arg(path));
    EXPECT_EQ(archive.unrecorded(), entries.mid(1));
    EXPECT_EQ(readFile(path), QByteArray(before + "{\"address\":\"http://a/2.jpg\",\"sha256\":\"bb\"}\n"));
    EXPECT_TRUE(archive.holdsAddress(QStringLiteral("http://a/2.jpg")));
    EXPECT_FALSE(archive.holdsAddress(QStringLiteral("http://a/3.jpg")));
}

} // namespace
