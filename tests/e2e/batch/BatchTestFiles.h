#pragma once

#include "support/Files.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <string>

// One field of every row of a --json summary's "pictures", numbers as text and absent fields as "".
inline QStringList manifestColumn(const QJsonArray& pictures, const char* field)
{
    QStringList values;
    for (const QJsonValue& picture : pictures) {
        const QJsonValue value = picture.toObject().value(QLatin1String(field));
        values.append(value.isDouble() ? QString::number(value.toInt()) : value.toString());
    }
    return values;
}

// A whole HTML page in UTF-8 around the body's markup.
inline QByteArray page(const QString& body)
{
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>") + body +
            QStringLiteral("</body></html>"))
        .toUtf8();
}

// A JPEG's opening bytes padded to `size`: the content, not the address, makes it a picture.
inline QByteArray jpegBytes(int size, char fill = 'j')
{
    const QByteArray head("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    return head + QByteArray(size - head.size(), fill);
}

// For messages of failed expectations.
inline std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}
