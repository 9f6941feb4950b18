#pragma once

#include <QString>
#include <QtGlobal>

// The minimum size of a listed picture: the text the user typed, which the count message quotes as typed, and the
// number of KB it reads as. A picture is listed when it is larger than that many times 1024 bytes.
struct SizeMinimum
{
    QString text = QStringLiteral("50");
    qint32 kilobytes = 50;

    // Reads the text by the minimum box's rule (StrToInt); throws AppError for a text that is no whole number.
    static SizeMinimum fromText(const QString& text);

    qint64 bytes() const { return qint64(kilobytes) * 1024; }

    friend bool operator==(const SizeMinimum&, const SizeMinimum&) = default;
};
