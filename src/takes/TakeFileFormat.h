#pragma once
// Byte layout of the take file (.RAW), written and read field by field, little-endian.
// docs/take-file.md describes it; the offsets below are the file's.
//
//   0     prefix (1024): magic "KINOTAKE", format version, packed software version, start time,
//         software title (64), suit product name (64), extension area from 152 (flags, the
//         first frame's UTC instant, outage table; zero in takes written before it)
//   1024  TakeSuitInfo (1025)
//   2049  12 bone lengths (float32)
//   2097  segment block (400)
//   2497  23 rest rotation rows (0, 0, 0, 1) (368)
//   2865  ifDerivation (3 bytes)
//   2868  ConvertBasicDataBlock: int32 float count, int32 bool count, floats, one byte per bool
//   then  frames: uint32 payload length (> 0), payload
//   end   trailer (20): uint32 0, uint32 frame count, "TEND", double duration (last 8 bytes)

#include "actor/KeyFrameData.h"
#include "takes/TakeRecords.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace takefile {

inline constexpr char kMagic[8] = {'K', 'I', 'N', 'O', 'T', 'A', 'K', 'E'};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr char kTrailerTag[4] = {'T', 'E', 'N', 'D'};

inline constexpr int kPrefixSize = 1024;
inline constexpr int kPrefixVersionOffset = 8;
inline constexpr int kPrefixSoftwareVersionOffset = 12;
inline constexpr int kPrefixStartTimeOffset = 16;
inline constexpr int kPrefixTitleOffset = 24;
inline constexpr int kPrefixProductOffset = 88;
inline constexpr int kPrefixTextBytes = 64;
// Extension area (bytes 152..1023), zero in takes written before it; readers that do not know it
// ignore it. Flags: bit 0 the first frame's instant is stored, bit 1 the outage table is written.
inline constexpr int kPrefixMarksOffset = 152;
inline constexpr int kPrefixFlagsOffset = 152;
inline constexpr int kPrefixOutageCountOffset = 156;
inline constexpr int kPrefixFirstFrameUtcOffset = 160;
inline constexpr int kPrefixOutageTableOffset = 168;
inline constexpr int kOutageEntrySize = 24;  // f64 start, f64 end, u32 suit number, u32 zero
inline constexpr uint32_t kFlagStartTime = 1u;
inline constexpr uint32_t kFlagOutageTable = 2u;
static_assert(kPrefixOutageTableOffset + TakeMarks::kMaxStoredOutages * kOutageEntrySize <= 1024,
              "the outage table fits the prefix");

inline constexpr int kSuitInfoOffset = 1024;
inline constexpr int kBoneLengthOffset = kSuitInfoOffset + TakeSuitInfo::kSize;              // 2049
inline constexpr int kSegmentTableOffset = kBoneLengthOffset + kBoneLengthCount * 4;         // 2097
inline constexpr int kRestRotationOffset = kSegmentTableOffset + SegmentTableBlock::kSize;    // 2497
inline constexpr int kRestRotationRows = 23;
inline constexpr int kDerivationOffset = kRestRotationOffset + kRestRotationRows * 16;       // 2865
inline constexpr int kFixedHeaderSize = kDerivationOffset + 3;                               // 2868
inline constexpr int kTrailerSize = 20;

/// Largest frame payload a reader accepts (a full frame is about 9 KB).
inline constexpr uint32_t kMaxFramePayload = 4u << 20;
/// Smallest frame payload: the time and 34 zero counts.
inline constexpr uint32_t kMinFramePayload = 8 + 4 * (KeyFrameData::kMemberCount + 1);
/// Latest frame time a take can hold, in seconds: the recorder stops a take 1800 s after its
/// start, and the take list shows takes of up to an hour. A reader refuses a take with a frame
/// time outside 0 .. this (or past the duration its trailer gives): such a number would size the
/// time line, the replay and every export.
inline constexpr double kMaxFrameTimeS = 3600.0;
/// Most outages one take can hold: each lasts at least a quarter second (TakeOutageWatch::kMinGapS)
/// and they do not overlap. A larger stored count is not believed (the table reads as not known).
inline constexpr uint32_t kMaxOutageCount = uint32_t(kMaxFrameTimeS * 4.0) + 1;
/// Whether a frame time may stand in a take whose frames end by `spanS` (kMaxFrameTimeS when the
/// take has no trailer): finite, not negative, not after the span (rounded to milliseconds).
bool frameTimeInSpan(double timeS, double spanS);

/// The header up to and including the solver state block.
void encodeHeader(const TakeFileHeader& header, std::vector<uint8_t>& out);

/// Writes the extension area (bytes 152..1023 of the prefix) into `area`
/// (kPrefixSize - kPrefixMarksOffset bytes).
void encodeMarks(const TakeMarks& marks, uint8_t* area);
/// Reads the extension area from `area`. Entries that are not finite or end before they start are
/// left out; an all-zero area (a take written before it existed) gives an empty record.
TakeMarks decodeMarks(const uint8_t* area);

/// How much of a header a byte range held.
enum class HeaderPart { None, Prefix, SuitInfo, BoneLengths, Fixed, Complete };

/// Decodes the header from `data` (the file's first `size` bytes, which may stop early).
/// Fills the fields of every part that is whole and returns the last whole part in `reached`.
/// Returns false with `why` when the bytes are not a take of a supported version, or when the
/// solver state block's counts point past `fileSize`. `headerBytes` is the header's length once
/// the state block's counts are known (reached == Fixed or Complete).
bool decodeHeader(const uint8_t* data, std::size_t size, uint64_t fileSize, TakeFileHeader& header,
                  HeaderPart& reached, uint64_t& headerBytes, QString& why);

/// Appends one frame record (length, payload) with the time `time`.
void encodeFrame(const KeyFrameData& frame, double time, std::vector<uint8_t>& out);
/// Every member (bits 0..32) and the extra values (bit 33).
inline constexpr uint64_t kAllFrameMembers = (uint64_t(1) << 34) - 1;
/// Where the members of one frame payload lie: its time stamp and, for members 0..32 and the
/// extra values (33), the byte offset of the first value in the payload and the value count.
struct FrameLayout
{
    double time = 0.0;
    std::array<uint32_t, KeyFrameData::kMemberCount + 1> at{};
    std::array<uint32_t, KeyFrameData::kMemberCount + 1> count{};
};
/// Checks one payload without copying it; false with `why` when a count points past its end or
/// bytes are left over.
bool scanFramePayload(const uint8_t* data, std::size_t size, FrameLayout& layout, QString& why);
/// Decodes one payload; false with `why` when a count points past its end or bytes are left over.
/// Members whose bit is clear in `keep` are checked the same way but left empty.
bool decodeFramePayload(const uint8_t* data, std::size_t size, KeyFrameData& frame, QString& why,
                        uint64_t keep = kAllFrameMembers);

void encodeTrailer(uint32_t frameCount, double durationS, std::vector<uint8_t>& out);
/// Checks the last kTrailerSize bytes of a file; true when they are a trailer with a finite,
/// non-negative duration.
bool decodeTrailer(const uint8_t* last, uint32_t& frameCount, double& durationS);

/// Seconds rounded to whole milliseconds.
double roundToMs(double seconds);

}  // namespace takefile
