/*
 * Checks the texts shown when saving and extraction end: saving spells out its counts once a
 * picture failed or was skipped, and extraction adds a line when pictures could not be downloaded.
 */
#include "window/CommandMessages.h"

#include "save/SaveCommand.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(CompletionMessageTest, NamesTheCountsUnlessEveryRowWasSaved)
{
    // The first three values are saved, failed and skipped; skips alone also bring the counts
    // line.
    const std::vector<std::pair<SaveOutcome, QString>> cases{
        {{3, 0, 0, {}}, QStringLiteral("图片下载完成！")},
        {{18, 2, 1, {}}, QStringLiteral("图片下载完成！\n已保存 18 张，失败 2 张，跳过 1 张。")},
        {{0, 4, 0, {}}, QStringLiteral("图片下载完成！\n已保存 0 张，失败 4 张，跳过 0 张。")},
        {{5, 0, 2, {}}, QStringLiteral("图片下载完成！\n已保存 5 张，失败 0 张，跳过 2 张。")},
    };
    for (const auto& [outcome, expected] : cases)
        EXPECT_EQ(CompletionMessage(outcome), expected) << outcome.saved << outcome.failed << outcome.skipped;
}

TEST(ExtractionCountMessageTest, QuotesTheMinimumAsTypedAndAddsTheFailuresOnASecondLine)
{
    EXPECT_EQ(ExtractionCountMessage(QStringLiteral("50"), QStringLiteral("12"), 0),
              QStringLiteral("成功解析大于 50 KB, 的图片为 12 张！"));
    // The typed space stays, hence two spaces before the 7.
    EXPECT_EQ(ExtractionCountMessage(QStringLiteral(" 7"), QStringLiteral("0"), 3),
              QStringLiteral("成功解析大于  7 KB, 的图片为 0 张！\n另有 3 张图片无法下载。"));
}
