/*
 * Converts the extraction rules to the texts of the dialog's fields and back, and sums them up for
 * the hint line. Going back is the checked direction: RulesFromTexts stops at the first field it
 * cannot accept and returns a message in place of the rules. wholeNumber and patternProblem do the
 * checking for the number and pattern fields.
 */
#include "window/ExtractionOptionTexts.h"

#include <limits>
#include <optional>

namespace {

// Gives the number within both bounds, or nothing. Spaces around it are dropped, so " 12 " reads
// as 12, while an empty text, "abc" and "1.5" are refused.
std::optional<int> wholeNumber(const QString& text, int least, int most)
{
    bool ok = false;
    // Read as 64 bits, so that 3000000000 parses and then fails the range check before the
    // narrowing to int.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return int(value);
}

// Why the pattern is refused, or empty.
QString patternProblem(const QString& field, const QString& text, QRegularExpression& into)
{
    // `into` is written only when the pattern is valid; a refused one leaves it as it was.
    QRegularExpression pattern(text);
    if (!pattern.isValid()) {
        return QStringLiteral("%1“%2”不是有效的正则表达式：第 %3 个字符处%4。")
            .arg(field, text)
            .arg(pattern.patternErrorOffset() + 1)
            .arg(pattern.errorString());
    }
    // An empty text means no condition and is stored as a default-made expression. Other patterns
    // are compiled here, ahead of their first match.
    if (!text.isEmpty())
        pattern.optimize();
    into = text.isEmpty() ? QRegularExpression() : pattern;
    return {};
}

} // namespace

// Numbers become plain decimal text and expressions their source text, the forms that
// RulesFromTexts reads back.
ExtractionOptionTexts ExtractionOptionTexts::of(const PictureRules& rules)
{
    ExtractionOptionTexts texts;
    texts.lazy = rules.lazy;
    texts.links = rules.links;
    texts.followPages = rules.followPages;
    texts.frames = rules.frames;
    texts.largestCandidates = rules.largestCandidates;
    texts.backgrounds = rules.backgrounds;
    texts.minWidth = QString::number(rules.minWidth);
    texts.minHeight = QString::number(rules.minHeight);
    texts.types = rules.types;
    texts.unique = rules.unique;
    texts.match = rules.addresses.match.pattern();
    texts.exclude = rules.addresses.exclude.pattern();
    texts.retries = QString::number(rules.retries);
    texts.connections = QString::number(rules.connections);
    return texts;
}

std::variant<PictureRules, QString> RulesFromTexts(const ExtractionOptionTexts& texts)
{
    PictureRules rules;
    rules.lazy = texts.lazy;
    rules.links = texts.links;
    // A ticked box for following pages counts only together with links, since the dialog keeps the
    // tick when it disables the box.
    rules.followPages = texts.followPages && texts.links != LinkedPictures::None;
    rules.frames = texts.frames;
    rules.largestCandidates = texts.largestCandidates;
    rules.backgrounds = texts.backgrounds;
    rules.unique = texts.unique;
    for (const QString& text : texts.types) {
        // An empty name marks a type that is not known and ends the reading. Two texts that give
        // the same name are stored once.
        const QString type = PictureTypeName(text);
        if (type.isEmpty())
            return QStringLiteral("未知的图片类型“%1”。").arg(text);
        if (!rules.types.contains(type))
            rules.types.append(type);
    }

    // The pixel fields have no upper limit of their own beyond what an int holds; 0 is accepted
    // and sets no minimum.
    constexpr int kMostPixels = std::numeric_limits<int>::max();
    const std::optional<int> minWidth = wholeNumber(texts.minWidth, 0, kMostPixels);
    if (!minWidth)
        return QStringLiteral("最小宽度须为 0 或正整数（像素），现为“%1”。").arg(texts.minWidth);
    const std::optional<int> minHeight = wholeNumber(texts.minHeight, 0, kMostPixels);
    if (!minHeight)
        return QStringLiteral("最小高度须为 0 或正整数（像素），现为“%1”。").arg(texts.minHeight);
    rules.minWidth = *minWidth;
    rules.minHeight = *minHeight;

    if (QString problem = patternProblem(QStringLiteral("地址须包含："), texts.match, rules.addresses.match);
        !problem.isEmpty())
        return problem;
    if (QString problem = patternProblem(QStringLiteral("地址不得包含："), texts.exclude, rules.addresses.exclude);
        !problem.isEmpty())
        return problem;

    const std::optional<int> retries = wholeNumber(texts.retries, 0, PictureRules::kMostRetries);
    if (!retries) {
        return QStringLiteral("重试次数须为 0 到 %1 的整数，现为“%2”。")
            .arg(PictureRules::kMostRetries)
            .arg(texts.retries);
    }
    // Retries may be 0, but connections start at 1, as no download could run over none.
    const std::optional<int> connections = wholeNumber(texts.connections, 1, PictureRules::kMostConnections);
    if (!connections) {
        return QStringLiteral("每个网站的同时下载数须为 1 到 %1 的整数，现为“%2”。")
            .arg(PictureRules::kMostConnections)
            .arg(texts.connections);
    }
    rules.retries = *retries;
    rules.connections = *connections;
    return rules;
}

QString RulesInForce(const PictureRules& rules)
{
    // Only the retry and connection counts are compared with the defaults. The other rules are
    // named when they are switched on or hold a value.
    const PictureRules defaults;
    QStringList names;
    if (rules.links == LinkedPictures::Add)
        names.append(QStringLiteral("链接图片"));
    if (rules.links == LinkedPictures::Only)
        names.append(QStringLiteral("只取链接图片"));
    // Checks the links again, because the rules passed in need not have come from RulesFromTexts.
    if (rules.followPages && rules.links != LinkedPictures::None)
        names.append(QStringLiteral("图片页的大图"));
    if (rules.lazy)
        names.append(QStringLiteral("懒加载"));
    if (rules.frames)
        names.append(QStringLiteral("框架"));
    if (rules.largestCandidates)
        names.append(QStringLiteral("最大尺寸"));
    if (rules.backgrounds)
        names.append(QStringLiteral("背景图片"));
    // One minimum is enough to show both: width 200 with height 0 reads "最小 200×0 像素".
    if (rules.minWidth > 0 || rules.minHeight > 0)
        names.append(QStringLiteral("最小 %1×%2 像素").arg(rules.minWidth).arg(rules.minHeight));
    if (!rules.types.isEmpty())
        names.append(QStringLiteral("类型 %1").arg(rules.types.join(QLatin1Char('/'))));
    if (rules.unique)
        names.append(QStringLiteral("相同图片只留一张"));
    if (rules.addresses.any())
        names.append(QStringLiteral("地址规则"));
    if (rules.retries != defaults.retries)
        names.append(QStringLiteral("重试 %1 次").arg(rules.retries));
    if (rules.connections != defaults.connections)
        names.append(QStringLiteral("每站 %1 个连接").arg(rules.connections));
    return names.join(QStringLiteral("、"));
}
