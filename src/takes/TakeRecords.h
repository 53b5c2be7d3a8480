#pragma once
// Records of a take file's header and the take summary handed to the take manager.
// The byte layout is that of docs/take-file.md; TakeFileFormat.h writes and reads it.

#include "solver/SegmentRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The 1025-byte suit information block at header offset 1024. Fields at their block offsets,
/// little-endian; every byte not listed is zero.
struct TakeSuitInfo
{
    static constexpr int kSize = 1025;
    static constexpr int kSensorStatusWordCount = 47;
    static constexpr int kTitleBytes = 64;  // zero-terminated, at most 63 bytes of text

    uint32_t suitNumber = 0;                                        // @0
    std::array<uint32_t, kSensorStatusWordCount> sensorStatusWords{};  // @4 .. @191
    int32_t colorRed = 0;                                           // @261 (0..255)
    int32_t colorGreen = 0;                                         // @265
    int32_t colorBlue = 0;                                          // @269
    uint32_t softwareVersion = 0;  // @513 major<<24 | minor<<16 | patch<<8 | low byte
    std::string softwareTitle;     // @518, program file name, a blank, version text (UTF-8)
    int32_t gloveModel = 0;        // @582
    int32_t leftGlove = 0;         // @586, 1 when the glove was online while recording
    int32_t rightGlove = 0;        // @590

    /// Writes the block into `out` (kSize bytes).
    void toBytes(uint8_t* out) const;
    /// Reads a block from `in` (kSize bytes).
    static TakeSuitInfo fromBytes(const uint8_t* in);

    bool operator==(const TakeSuitInfo& o) const;
};

/// The 400-byte segment block: 25 rows of four 32-bit values, stored as floats bit for bit.
/// Rows 0..22: offset x, y, z and length of each segment in segment order; row 23: the solver's
/// four stored take values; row 24: the root reference position (bytes 384..395) and its length.
struct SegmentTableBlock
{
    static constexpr int kRows = 25;
    static constexpr int kSize = 400;
    std::array<float, kRows * 4> values{};

    float& at(int row, int column) { return values[row * 4 + column]; }
    float at(int row, int column) const { return values[row * 4 + column]; }
    /// The three floats at bytes 384..395.
    std::array<float, 3> rootReference() const { return {values[96], values[97], values[98]}; }
    bool operator==(const SegmentTableBlock& o) const;
};

/// A stretch of a take in which no data came from its suit (router or suit stopped): the frames
/// recorded in it repeat the last pose. Times are seconds of the take, as the frames' times.
struct TakeOutage
{
    uint32_t suitNumber = 0;
    double startS = 0.0;  // the last data before the gap
    double endS = 0.0;    // the first data after it; the take's end when none came

    bool operator==(const TakeOutage& o) const
    {
        return suitNumber == o.suitNumber && startS == o.startS && endS == o.endS;
    }
};

/// What the prefix's extension area (bytes 152..1023) tells of a take; takes written before it
/// existed read as no start time and outages unknown.
struct TakeMarks
{
    static constexpr int kMaxStoredOutages = 35;

    bool hasStartTime = false;
    int64_t firstFrameUtcMs = 0;  // wall-clock instant of the first frame, ms since 1970 UTC
    bool outagesKnown = false;    // the recorder watched for outages and wrote its table
    uint32_t outageCount = 0;     // outages found; `outages` holds the first kMaxStoredOutages
    std::vector<TakeOutage> outages;

    bool operator==(const TakeMarks& o) const
    {
        return hasStartTime == o.hasStartTime && firstFrameUtcMs == o.firstFrameUtcMs &&
               outagesKnown == o.outagesKnown && outageCount == o.outageCount && outages == o.outages;
    }
};

/// Everything a take file holds before its frames.
struct TakeFileHeader
{
    uint32_t formatVersion = 0;   // filled by the reader; the writer always writes the current one
    std::string softwareTitle;    // prefix: title of the recording program ("Kinovara 2.0.0")
    std::string suitProductName;  // prefix: product name of the recorded suit
    uint32_t softwareVersion = 0; // prefix: packed version of the recording program
    int64_t recordStartUtcMs = 0; // prefix: wall-clock start of the recording, ms since 1970 UTC
    TakeMarks marks;              // prefix extension: first frame's instant, outages
    TakeSuitInfo suitInfo;
    BoneLengthList boneLengths = BoneLengthList(kBoneLengthCount, 0.0f);  // 12 metres
    SegmentTableBlock segmentTable;
    ifDerivation derivation;              // support flags of the first recorded frame
    std::vector<float> basicDataFloats;   // ConvertBasicDataBlock: solver state at the start
    std::vector<bool> basicDataBools;
};

/// Summary of one take. The reader fills duration, suitInfo and boneLengths; the take manager
/// fills the texts.
struct AnimationDetail
{
    QString name;        // complete base name of the take file
    QString createTime;
    QString suffix = QStringLiteral("RAW");
    QString filePath;
    QString fileSize;
    double duration = 0.0;  // seconds; 0 when unread
    uint32_t frameCount = 0;  // frames recorded (the trailer's count, or the complete ones recovered)
    TakeSuitInfo suitInfo;
    BoneLengthList boneLengths = BoneLengthList(kBoneLengthCount, 0.0f);
    TakeMarks marks;
    QString damage;  // why the file cannot be read as a take (empty: readable)
};
