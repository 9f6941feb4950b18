/*
 * GoogleTest finds PrintTo() by argument-dependent lookup, so the overloads stand in the global
 * namespace, beside the Qt types they print.
 */
#pragma once

// Readable GoogleTest failure messages for Qt values.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    // The texts a and b print as {"a", "b"}, an empty list as {}.
    for (qsizetype index = 0; index < texts.size(); ++index)
        *out << (index ? ", \"" : "\"") << texts.at(index).toStdString() << '"';
    *out << '}';
}

// A rectangle 30 wide and 20 high at x 5, y 7 prints as 30x20+5+7.
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}

inline std::ostream& operator<<(std::ostream& out, const QRect& rect)
{
    PrintTo(rect, &out);
    return out;
}
