#pragma once
// Shared helpers of the take file tests: a filled header and a written take.

#include "SampleFrames.h"
#include "takes/TakeFileWriter.h"
#include "takes/TakeRecords.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>

inline TakeFileHeader makeSampleHeader()
{
    TakeFileHeader h;
    h.softwareTitle = "Daktilune 2.0.0";
    h.suitProductName = "VORANTE R5 Motion Capture Suit";
    h.softwareVersion = 0x02000000u;
    h.recordStartUtcMs = 1660644900000LL;
    h.suitInfo.suitNumber = 0x140300u;
    for (int i = 0; i < TakeSuitInfo::kSensorStatusWordCount; ++i)
        h.suitInfo.sensorStatusWords[std::size_t(i)] = 0x1000u + uint32_t(i);
    h.suitInfo.colorRed = 255;
    h.suitInfo.colorGreen = 128;
    h.suitInfo.colorBlue = 7;
    h.suitInfo.softwareVersion = 0x07010301u;
    h.suitInfo.softwareTitle = "Daktilune 2.0.0";
    h.suitInfo.gloveModel = 2;
    h.suitInfo.leftGlove = 1;
    h.suitInfo.rightGlove = 0;
    for (int i = 0; i < kBoneLengthCount; ++i)
        h.boneLengths[std::size_t(i)] = 0.1f + 0.01f * float(i);
    for (int i = 0; i < SegmentTableBlock::kRows * 4; ++i)
        h.segmentTable.values[std::size_t(i)] = float(i) * 0.5f;
    h.derivation.rightSupport = true;
    h.derivation.useStoredSupport = true;
    h.basicDataFloats = {1.0f, -2.5f, 3.25f};
    h.basicDataBools = {true, false, true, true};
    return h;
}

/// Writes a take of `frames` frames, 10 ms apart from `start`; returns its path or "" on failure.
/// Its first frame's instant is the sample header's start, 10:15:00.000 UTC.
inline bool writeSampleTake(const QString& path, int frames, double start = 100.0)
{
    TakeFileWriter w;
    if (!w.open(path, makeSampleHeader()))
        return false;
    for (int i = 0; i < frames; ++i)
        if (!w.appendFrame(makeSampleFrame(start + 0.01 * i, uint32_t(i + 1))))
            return false;
    return w.finish();
}

/// The same with the outages given in its outage table.
inline bool writeSampleTakeWithOutages(const QString& path, int frames, const std::vector<TakeOutage>& outages)
{
    TakeFileWriter w;
    if (!w.open(path, makeSampleHeader()))
        return false;
    for (int i = 0; i < frames; ++i)
        if (!w.appendFrame(makeSampleFrame(100.0 + 0.01 * i, uint32_t(i + 1))))
            return false;
    w.setOutages(outages);
    return w.finish();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytesTo(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

/// `bytes` with the little-endian u32 `v` at `at`.
inline QByteArray withU32(QByteArray bytes, int at, uint32_t v)
{
    const char le[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    bytes.replace(at, 4, le, 4);
    return bytes;
}

/// `bytes` with the little-endian f64 `v` at `at`.
inline QByteArray withF64(QByteArray bytes, int at, double v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    char le[8];
    for (int i = 0; i < 8; ++i)
        le[i] = char(u >> (8 * i));
    bytes.replace(at, 8, le, 8);
    return bytes;
}
