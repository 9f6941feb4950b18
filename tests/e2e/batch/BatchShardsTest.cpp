// A long list of pages split into shards, run side by side by GNU parallel and sharing one archive, as the README
// shows for a whole site.
#include "e2e/batch/BatchTestFiles.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every saved picture below `folder`, by file path relative to it.
QMap<QString, QByteArray> savedPictures(const QString& folder)
{
    QMap<QString, QByteArray> pictures;
    const QDir root(folder);
    QStringList pending{folder};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                pending.append(entry.filePath());
            else if (entry.suffix() == QLatin1String("jpg"))
                pictures.insert(root.relativeFilePath(entry.filePath()), readFile(entry.filePath()));
        }
    }
    return pictures;
}

TEST(BatchShardsTest, TwoShardsSideBySideShareOneArchive)
{
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    if (parallel.isEmpty())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    TestHttpServer server;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    // Four pages of two pictures each that differ only in their query; the last page shows a picture of the first
    // again.
    QStringList pages;
    QList<QByteArray> pictures;
    for (int p = 1; p <= 4; ++p) {
        QString body;
        for (int i = 1; i <= 2; ++i) {
            const QString name =
                p == 4 && i == 2 ? QStringLiteral("p1-1.jpg") : QStringLiteral("p%1-%2.jpg").arg(p).arg(i);
            body += QStringLiteral("<img src=\"/pics/%1\">").arg(name);
            if (!(p == 4 && i == 2)) {
                pictures.append(jpegBytes((60 + p * 2 + i) * 1024, char('a' + p * 2 + i)));
                server.serve(QStringLiteral("/pics/") + name, pictures.last(), QStringLiteral("image/jpeg"));
            }
        }
        const QString path = QStringLiteral("/page.html?id=%1").arg(p);
        server.serve(path, page(body), QStringLiteral("text/html"));
        pages.append(server.url(path));
    }
    writeFile(work.filePath(QStringLiteral("shard-1")), (pages.at(0) + u'\n' + pages.at(1) + u'\n').toUtf8());
    writeFile(work.filePath(QStringLiteral("shard-2")), (pages.at(2) + u'\n' + pages.at(3) + u'\n').toUtf8());
    const QString out = work.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString archive = work.filePath(QStringLiteral("archive.jsonl"));

    QProcess harvest;
    harvest.setWorkingDirectory(work.path());
    harvest.start(parallel, {QStringLiteral("--will-cite"), QStringLiteral("--jobs"), QStringLiteral("2"),
                             QStringLiteral(WEBPIX_PROGRAM), QStringLiteral("--batch"), QStringLiteral("--from"),
                             QStringLiteral("{}"), QStringLiteral("--out"), out, QStringLiteral("--archive"), archive,
                             QStringLiteral(":::"), QStringLiteral("shard-1"), QStringLiteral("shard-2")});
    ASSERT_TRUE(harvest.waitForFinished(180000)) << "parallel did not end in time";
    ASSERT_EQ(harvest.exitCode(), 0) << harvest.readAllStandardError().toStdString();

    // Each page has a folder of its own, named with its query.
    const QString prefix = QStringLiteral("127.0.0.1_%1_page.html_id=").arg(server.port());
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{prefix + u'1', prefix + u'2', prefix + u'3', prefix + u'4'}));
    // Each distinct picture is saved once, with the bytes served; page 4's copy of a picture of page 1 is saved
    // again only when the shard of page 4 read the archive before page 1's picture was recorded in it.
    const QMap<QString, QByteArray> saved = savedPictures(out);
    QList<QByteArray> savedBytes = saved.values();
    for (const QByteArray& bytes : std::as_const(pictures))
        EXPECT_TRUE(savedBytes.contains(bytes));
    EXPECT_GE(saved.size(), pictures.size());
    EXPECT_LE(saved.size(), pictures.size() + 1);
    const QList<QByteArray> lines = readFile(archive).trimmed().split('\n');
    EXPECT_EQ(lines.size(), saved.size());
    for (const QByteArray& line : lines)
        EXPECT_FALSE(QJsonDocument::fromJson(line).object().value(QStringLiteral("sha256")).toString().isEmpty());
}

} // namespace
