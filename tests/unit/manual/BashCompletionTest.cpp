/*
 * Runs the generated completion script in a real bash and compares what it offers with what is
 * expected. Offers writes the script to a temporary file, sets the variables bash would set on a
 * Tab press, calls the completion function and reads its answers back line by line. One set of
 * tests covers single command lines; the last test compares the offers for a lone dash with the
 * option table. Without bash the tests are skipped.
 */
#include "manual/BashCompletion.h"

#include "batch/BatchOptionTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct CompletionCase
{
    const char* name;
    QStringList words; // the command line up to the word being completed, which is the last
    QStringList expected;
};

// What bash offers for the last word of the command line, one offer a line, with the folder `folder` as the current
// one; a null list when bash is missing.
QStringList Offers(const QStringList& words, const QString& folder)
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        return {};
    QTemporaryDir scripts;
    QFile completion(scripts.filePath(QStringLiteral("webpix")));
    if (!completion.open(QIODevice::WriteOnly) || completion.write(BashCompletion().toUtf8()) < 0)
        return {};
    // Closing writes out what is still buffered; bash could otherwise read an incomplete script.
    completion.close();
    // Each word stands in single quotes, with a quote inside it written as '\''. An empty word
    // becomes '' and so stays an element of COMP_WORDS, which the cases that complete an empty
    // word need.
    QString quoted;
    for (const QString& word : words)
        quoted += QStringLiteral(" '") + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                  QLatin1Char('\'');
    // COMP_CWORD is the index of the last word: for webpix, --out, my it is 2. printf puts each
    // offer on a line of its own, so an offer with a space stays whole.
    const QString script = QStringLiteral("source \"$1\"; COMP_WORDS=(%1); COMP_CWORD=%2; _webpix; "
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"")
                               .arg(quoted)
                               .arg(words.size() - 1);
    QProcess process;
    process.setWorkingDirectory(folder);
    // After -c and the script, the next argument becomes $0 and the one after it $1, the file to
    // source.
    process.start(bash, {QStringLiteral("-c"), script, QStringLiteral("bash"), completion.fileName()});
    // Also false when bash could not be started. The text returned is no valid offer, so the
    // comparison fails and the test is not skipped.
    if (!process.waitForFinished(30000))
        return {QStringLiteral("bash did not end")};
    QStringList offers = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The output ends with a newline, and printf without any offers still prints an empty line;
    // both leave empty strings after the split.
    offers.removeAll(QString());
    offers.sort();
    return offers;
}

// GoogleTest finds this by argument lookup and shows the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const CompletionCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class BashCompletionTest : public ::testing::TestWithParam<CompletionCase>
{
};

TEST_P(BashCompletionTest, OffersWhatFitsTheWord)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder and the file both have a space in their names, so an offer split at spaces would
    // not match.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("my pictures")));
    QFile pages(folder.filePath(QStringLiteral("pages list.txt")));
    ASSERT_TRUE(pages.open(QIODevice::WriteOnly));
    pages.close();

    const QStringList offers = Offers(GetParam().words, folder.path());
    // No offers is the right answer for NothingForANumber, so an empty list alone must not skip
    // the test; bash has to be missing too.
    if (offers.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "bash is not installed";
    QStringList expected = GetParam().expected;
    expected.sort();
    EXPECT_EQ(offers, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BashCompletionTest,
    ::testing::Values(CompletionCase{"OptionsByTheirStart",
                                     {"webpix", "--batch", "https://shop.example/", "--min-"},
                                     {"--min-kb", "--min-width", "--min-height"}},
                      CompletionCase{"AFolderForOut", {"webpix", "--out", "my"}, {"my pictures"}},
                      CompletionCase{"AFileForFrom", {"webpix", "--batch", "--from", "p"}, {"pages list.txt"}},
                      CompletionCase{"TheOneWordOfSrcset", {"webpix", "--srcset", ""}, {"largest", "shown"}},
                      CompletionCase{"TheWordOfLinksOrTheNextOption", {"webpix", "--links", "o"}, {"only"}},
                      CompletionCase{"TheOptionsAfterLinks", {"webpix", "--links", "--ov"}, {"--overwrite"}},
                      CompletionCase{"NothingForANumber", {"webpix", "--min-kb", ""}, {}}),
    [](const ::testing::TestParamInfo<CompletionCase>& tested) { return std::string(tested.param.name); });

// Every option of the table that is taken, by each of its names, and nothing else.
TEST(BashCompletion, OffersEveryOptionOfTheTable)
{
    QStringList names;
    for (const BatchOptionRow& row : BatchOptionTable()) {
        if (row.refused)
            continue;
        // A name of one letter is written with one dash, longer ones with two.
        for (const QString& name : row.names)
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    names.sort();
    QTemporaryDir folder;
    // A lone dash is the start of every option, short or long, so nothing is filtered out by the
    // word.
    const QStringList offers = Offers({QStringLiteral("webpix"), QStringLiteral("-")}, folder.path());
    if (offers.isEmpty())
        GTEST_SKIP() << "bash is not installed";
    EXPECT_EQ(offers, names);
}

} // namespace
