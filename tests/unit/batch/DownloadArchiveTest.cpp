#include "batch/DownloadArchive.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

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

} // namespace
