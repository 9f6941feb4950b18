#include "batch/NearestOption.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The optimal string alignment distance: insertions, deletions, substitutions and swaps of neighbours.
int editDistance(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

constexpr int kPrefixScore = 3; // worse than any edit that counts

// How close `typed` is to `name`: the edits between them, kPrefixScore for a prefix, or nullopt.
std::optional<int> closeness(const QString& typed, const QString& name)
{
    const int most = typed.size() <= 4 ? 1 : 2;
    const int distance = editDistance(typed, name);
    if (distance <= most)
        return distance;
    if ((name.size() >= 4 && typed.startsWith(name)) || (typed.size() >= 3 && name.startsWith(typed)))
        return kPrefixScore;
    return std::nullopt;
}

} // namespace

QStringList NearestOptionNames(const QString& typed, const QStringList& known)
{
    const QString wanted = typed.toLower();
    // A letter or two says too little to guess from.
    if (wanted.size() < 3)
        return {};
    int best = std::numeric_limits<int>::max();
    QStringList nearest;
    for (const QString& name : known) {
        if (name.size() < 2)
            continue;
        const std::optional<int> score = closeness(wanted, name.toLower());
        if (!score || *score > best)
            continue;
        if (*score < best) {
            best = *score;
            nearest.clear();
        }
        nearest.append(name);
    }
    return nearest;
}

QString OptionSuggestion(const QString& typed, const QStringList& known)
{
    QStringList nearest = NearestOptionNames(typed, known);
    // More than two are no answer.
    if (nearest.isEmpty() || nearest.size() > 2)
        return {};
    for (QString& name : nearest)
        name.prepend(QStringLiteral("--"));
    return QStringLiteral("; did you mean %1?").arg(nearest.join(QStringLiteral(" or ")));
}
