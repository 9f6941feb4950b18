#include "lists/CaptionOrder.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <vector>

CaptionOrder::CaptionOrder(const QLocale& locale) : m_collator(locale)
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setNumericMode(false);
    // Set explicitly: some locales default to skipping spaces and punctuation, which would compare "第 10 张"
    // as "第10张" and move "第 100 张" in front of it.
    m_collator.setIgnorePunctuation(false);
}

int CaptionOrder::compare(const QString& left, const QString& right) const
{
    return m_collator.compare(left, right);
}

QList<int> CaptionOrder::sorted(const QStringList& captions) const
{
    // One key per caption up front: a comparison of two keys is a byte compare, far cheaper than collating
    // the two texts again for each of the n log n comparisons.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(captions.size());
    for (const QString& caption : captions) {
        keys.push_back(m_collator.sortKey(caption));
    }

    QList<int> order(captions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int left, int right) {
        return keys[static_cast<size_t>(left)].compare(keys[static_cast<size_t>(right)]) < 0;
    });
    return order;
}
