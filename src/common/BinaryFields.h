#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>

// The numbers of a file format's header, read at a byte offset. The caller has made sure the bytes are there.

inline std::uint32_t byteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}
inline std::uint32_t bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.data() + at);
}
inline std::uint32_t bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}
inline std::uint32_t littleEndian16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}
inline std::uint32_t littleEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}
