// What killed runs leave in the temporary folder goes at the next start; what running processes use stays.
#include "store/LeftoverScratchFolders.h"
#include "store/ScratchFile.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The number of a process that has ended.
pid_t EndedProcess()
{
    // The child leaves through _exit, so it runs no exit handlers and does not flush output
    // buffers copied from the test process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Waiting has reaped the child. Without that it would remain as a zombie, and its number would
    // still name an existing process.
    return child;
}

QStringList EntriesOf(const QString& folder)
{
    // Hidden is needed for the ".part" names, which begin with a dot. Sorting lets the result be
    // compared with a sorted list.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

void MakeFolderWithFiles(const QString& folder)
{
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/page-1")));
    for (const QString& name : {QStringLiteral("probe.bin"), QStringLiteral("page-1/1.jpg")}) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }
}

TEST(LeftoverScratchFolders, FoldersAndDownloadsOfEndedRunsGoTheRestStays)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString ended = QString::number(EndedProcess());
    // The parent of the test process is alive for certain and is not the test process itself, so
    // it stands in for another run.
    const QString running = QString::number(::getppid());
    const auto path = [&](const QString& name) { return parent.filePath(name); };

    MakeFolderWithFiles(path(QStringLiteral("webpix-%1-AbC123").arg(ended)));
    // The link has a matching name and an ended number, but leads back to the parent: a removal
    // that followed it would delete everything set up here.
    QFile::link(parent.path(), path(QStringLiteral("webpix-%1-Linked").arg(ended)));
    // A plain file with a name like a scratch folder's is expected to stay.
    QFile(path(QStringLiteral("webpix-%1-aFile1").arg(ended))).open(QIODevice::WriteOnly);
    // Unfinished downloads carry the process number too: this one goes, while the next, of a
    // running process, stays.
    QFile(path(QStringLiteral(".1.jpg.%1-3-0.part").arg(ended))).open(QIODevice::WriteOnly);
    QFile(path(QStringLiteral(".2.jpg.%1-3-0.part").arg(running))).open(QIODevice::WriteOnly);
    MakeFolderWithFiles(path(QStringLiteral("webpix-%1-Xy9876").arg(running)));
    MakeFolderWithFiles(path(QStringLiteral("webpix-Qw1234"))); // no process number: not known to be left over
    MakeFolderWithFiles(path(QStringLiteral("other-%1-AbC123").arg(ended)));
    // A folder whose number means no process here, held by a process elsewhere (another PID namespace).
    const QString held = path(QStringLiteral("webpix-%1-Held99").arg(ended));
    MakeFolderWithFiles(held);
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const auto release = qScopeGuard([holder] { ::close(holder); });
    // The lock stays until holder is closed by the guard above, which runs at the end of the test.
    // It is what keeps this folder, since its number alone says the run has ended.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // The result counts the one removed folder. The ".part" file of the ended run is gone as well,
    // but is not in the count.
    EXPECT_EQ(RemoveLeftoverScratchFolders(parent.path()), 1);

    QStringList left{QStringLiteral(".2.jpg.%1-3-0.part").arg(running),
                     QStringLiteral("other-%1-AbC123").arg(ended),
                     QStringLiteral("webpix-%1-Held99").arg(ended),
                     QStringLiteral("webpix-%1-Linked").arg(ended),
                     QStringLiteral("webpix-%1-Xy9876").arg(running),
                     QStringLiteral("webpix-%1-aFile1").arg(ended),
                     QStringLiteral("webpix-Qw1234")};
    // The place of each name depends on the process numbers, so the order cannot be written down
    // beforehand.
    left.sort();
    EXPECT_EQ(EntriesOf(parent.path()), left);
    EXPECT_EQ(EntriesOf(held), (QStringList{"page-1", "probe.bin"}));
    // The link's target (here the parent itself) was not entered.
    EXPECT_EQ(EntriesOf(path(QStringLiteral("webpix-%1-Xy9876").arg(running))), (QStringList{"page-1", "probe.bin"}));
}

TEST(LeftoverScratchFolders, ARunClearsThemAtStartAndItsOwnFolderNamesItsProcess)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // This has to come before the ScratchFile below is made, so that it works in this folder and
    // not in the machine's real temporary folder.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restore = qScopeGuard([&] {
        // A null value means the variable was not set, which differs from set but empty; it is
        // then removed rather than set to nothing.
        if (previous.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
    });
    const QString leftOver = temporary.filePath(QStringLiteral("webpix-%1-AbC123").arg(EndedProcess()));
    MakeFolderWithFiles(leftOver);

    // Constructing it does both things checked next: it clears the leftovers and creates the run's
    // own folder.
    const ScratchFile scratch;
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    EXPECT_TRUE(QDir(scratch.directoryPath()).dirName().startsWith(ScratchFolderPrefix(::getpid())));

    // The run holds its folder while it runs, so that no other run takes it for a leftover.
    const int other =
        ::open(QFile::encodeName(scratch.directoryPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The folder is opened anew, so this attempt conflicts with the lock held by scratch although
    // both are in one process. LOCK_NB makes it fail instead of waiting forever.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

} // namespace
