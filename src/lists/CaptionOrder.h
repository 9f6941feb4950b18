#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QStringList>

// The order in which the image list sorts its rows: by caption, with the locale's collation, case-sensitive and
// without numeric mode. Captions carry their number with at least two digits, so comparing the digits one by one
// puts 1..99 in numeric order, while "第 100 张" lands between "第 10 张" and "第 11 张" because a space sorts
// before every digit.
class CaptionOrder final
{
public:
    explicit CaptionOrder(const QLocale& locale = QLocale::system());

    QLocale locale() const { return m_collator.locale(); }
    int compare(const QString& left, const QString& right) const;

    // Indexes into captions, in ascending caption order; equal captions keep their relative order.
    QList<int> sorted(const QStringList& captions) const;

private:
    QCollator m_collator;
};
