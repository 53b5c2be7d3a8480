#pragma once
// Builds the calibration command datagrams the command port takes: a little-endian int32 name
// length, the name's bytes, a little-endian int32 calibration type.

#include <QByteArray>
#include <QString>

#include <cstdint>

inline QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

inline QByteArray calibrateDatagram(const QByteArray& name, std::int32_t type)
{
    return le32(std::int32_t(name.size())) + name + le32(type);
}

inline QByteArray calibrateDatagram(const QString& name, std::int32_t type)
{
    return calibrateDatagram(name.toUtf8(), type);
}
