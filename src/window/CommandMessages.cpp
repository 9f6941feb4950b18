/*
 * Builds the texts of the window's message boxes from counts, pattern failures and folder names.
 * The functions keep no state and show nothing themselves; the caller gets a finished string.
 */
#include "window/CommandMessages.h"

#include "extract/AddressPatterns.h"
#include "save/SaveCommand.h"

#include <QDir>

QString ExtractionCountMessage(const QString& minimumText, const QString& countText, int failed)
{
    // With "10", "25" and 3 failures the first line names 10 KB and 25 pictures, and a second line
    // names the 3. With no failures the second line is left out.
    QString text = QStringLiteral("成功解析大于 ") + minimumText + QStringLiteral(" KB, 的图片为 ") + countText +
                   QStringLiteral(" 张！");
    if (failed > 0)
        text += QStringLiteral("\n另有 %1 张图片无法下载。").arg(failed);
    return text;
}

namespace {

// The field of the extraction options that holds the pattern.
QString patternField(const PatternFailure& failure)
{
    return failure.option == PatternFailure::Option::Match ? QStringLiteral("“地址须包含”")
                                                           : QStringLiteral("“地址不得包含”");
}

} // namespace

QString PatternFailureNotice(const PatternFailure& failure)
{
    return QStringLiteral(
               "提取选项%1的表达式 %2 无法在 %3 个地址上完成匹配（超出正则表达式的匹配上限），这些图片已略过。")
        .arg(patternField(failure), failure.pattern)
        .arg(failure.failed);
}

QString PatternGivenUpError(const PatternFailure& failure)
{
    // Names the number of addresses searched, where the notice above names the number that failed.
    return QStringLiteral("提取选项%1的表达式 %2 无法在网页的前 %3 个地址上完成匹配（超出正则表达式的匹配上限，"
                          "多见于 (a+)+ 这样的嵌套重复），没有下载任何图片。请在“提取选项”中改写这个表达式。")
        .arg(patternField(failure), failure.pattern)
        .arg(failure.searched);
}

QString CompletionMessage(const SaveOutcome& outcome)
{
    const auto done = QStringLiteral("图片下载完成！");
    // Nothing failed and nothing skipped gives the short text. With 8 saved, 0 failed and 2
    // skipped, all three counts follow.
    if (outcome.failed == 0 && outcome.skipped == 0)
        return done;
    return done + QStringLiteral("\n已保存 %1 张，失败 %2 张，跳过 %3 张。")
                      .arg(outcome.saved)
                      .arg(outcome.failed)
                      .arg(outcome.skipped);
}

QString EmptyListNotice()
{
    return QStringLiteral("图片列表为空，没有可保存的图片！");
}

QString ReplaceEarlierQuestion()
{
    return QStringLiteral("图片文件夹中已有同名图片，是否覆盖？");
}

QString FolderNotMadeError(const QString& folder, const QString& reason)
{
    // Both markers are filled in one pass, so a "%2" within the folder's name stays as it is.
    return QStringLiteral("无法创建图片文件夹 \"%1\"：%2").arg(folder, reason);
}

QString FolderInUseError(const QString& folder)
{
    return QStringLiteral("另一个保存正在向图片文件夹 \"%1\" 写入图片，请等它结束后再保存。")
        .arg(QDir::toNativeSeparators(folder));
}
