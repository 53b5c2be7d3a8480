/*
 * Converts a take between its structures in memory and the bytes of the file: a header, frame
 * records and a trailer. The functions share no state, so a caller may use them on any byte range
 * it has read. decodeHeader() accepts a range that stops early and tells how far it got. Frames
 * are checked as a whole by scanFramePayload() before decodeFramePayload() copies a value. Each
 * frame record starts with its payload length, and the trailer has a zero in that place, which is
 * how a walk through the records recognises the end.
 */
#include "takes/TakeFileFormat.h"

#include "takes/TakeBytes.h"
#include "takes/TakeReadTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace takebytes;

namespace takefile {

void encodeHeader(const TakeFileHeader& h, std::vector<uint8_t>& out)
{
    const std::size_t start = out.size();
    out.resize(start + kFixedHeaderSize, 0);
    // This pointer is good only until the vector grows again, so every fixed field is stored
    // through it before the first putI32() below.
    uint8_t* p = out.data() + start;
    std::memcpy(p, kMagic, sizeof kMagic);
    storeU32(p + kPrefixVersionOffset, kFormatVersion);
    storeU32(p + kPrefixSoftwareVersionOffset, h.softwareVersion);
    storeU64(p + kPrefixStartTimeOffset, uint64_t(h.recordStartUtcMs));
    storeText(p + kPrefixTitleOffset, kPrefixTextBytes, h.softwareTitle);
    storeText(p + kPrefixProductOffset, kPrefixTextBytes, h.suitProductName);
    encodeMarks(h.marks, p + kPrefixMarksOffset);
    h.suitInfo.toBytes(p + kSuitInfoOffset);
    // The file has a fixed number of lengths: missing ones are written as 0 and surplus ones are
    // left out.
    for (int i = 0; i < kBoneLengthCount; ++i)
        storeF32(p + kBoneLengthOffset + 4 * i,
                 std::size_t(i) < h.boneLengths.size() ? h.boneLengths[i] : 0.0f);
    for (int i = 0; i < SegmentTableBlock::kRows * 4; ++i)
        storeF32(p + kSegmentTableOffset + 4 * i, h.segmentTable.values[i]);
    // Only the fourth value of each row needs storing, since the resize above zeroed the rest. For
    // row 1 it lies at 2497 + 16 + 12 = 2525.
    for (int r = 0; r < kRestRotationRows; ++r)
        storeF32(p + kRestRotationOffset + 16 * r + 12, 1.0f);
    p[kDerivationOffset] = h.derivation.leftSupport ? 1 : 0;
    p[kDerivationOffset + 1] = h.derivation.rightSupport ? 1 : 0;
    p[kDerivationOffset + 2] = h.derivation.useStoredSupport ? 1 : 0;

    // Both counts come before the values, so decodeHeader() can work out the full header length
    // from the first 2876 bytes.
    putI32(out, int32_t(h.basicDataFloats.size()));
    putI32(out, int32_t(h.basicDataBools.size()));
    for (float f : h.basicDataFloats)
        putF32(out, f);
    for (bool b : h.basicDataBools)
        putU8(out, b ? 1 : 0);
}

void encodeMarks(const TakeMarks& marks, uint8_t* area)
{
    // Clearing all 872 bytes first keeps unused table entries, and the last four bytes of each
    // used one, at zero.
    std::memset(area, 0, std::size_t(kPrefixSize - kPrefixMarksOffset));
    uint8_t* base = area - kPrefixMarksOffset;  // offsets below are the prefix's
    const uint32_t flags = (marks.hasStartTime ? kFlagStartTime : 0u) | (marks.outagesKnown ? kFlagOutageTable : 0u);
    storeU32(base + kPrefixFlagsOffset, flags);
    if (marks.hasStartTime)
        storeU64(base + kPrefixFirstFrameUtcOffset, uint64_t(marks.firstFrameUtcMs));
    // The table flag stays clear in this case, which lets a reader tell "not known" from a known
    // count of zero.
    if (!marks.outagesKnown)
        return;
    const std::size_t stored = std::min<std::size_t>(marks.outages.size(), TakeMarks::kMaxStoredOutages);
    // The count is the take's total and may exceed the entries that follow: a count of 50 with 10
    // listed outages is stored as 50. It is never below the number of entries written.
    storeU32(base + kPrefixOutageCountOffset, std::max<uint32_t>(marks.outageCount, uint32_t(stored)));
    for (std::size_t i = 0; i < stored; ++i) {
        uint8_t* e = base + kPrefixOutageTableOffset + kOutageEntrySize * int(i);
        storeF64(e, marks.outages[i].startS);
        storeF64(e + 8, marks.outages[i].endS);
        storeU32(e + 16, marks.outages[i].suitNumber);
    }
}

TakeMarks decodeMarks(const uint8_t* area)
{
    TakeMarks marks;
    const uint8_t* base = area - kPrefixMarksOffset;
    const uint32_t flags = loadU32(base + kPrefixFlagsOffset);
    marks.hasStartTime = (flags & kFlagStartTime) != 0;
    if (marks.hasStartTime)
        marks.firstFrameUtcMs = int64_t(loadU64(base + kPrefixFirstFrameUtcOffset));
    marks.outagesKnown = (flags & kFlagOutageTable) != 0;
    if (!marks.outagesKnown)
        return marks;
    marks.outageCount = loadU32(base + kPrefixOutageCountOffset);
    if (marks.outageCount > kMaxOutageCount) {
        // More than a take can hold: the table is damaged, and its entries are not believed.
        marks.outagesKnown = false;
        // Only the outages are dropped; the first frame's instant read above remains in the
        // result.
        marks.outageCount = 0;
        return marks;
    }
    const uint32_t stored = std::min<uint32_t>(marks.outageCount, TakeMarks::kMaxStoredOutages);
    for (uint32_t i = 0; i < stored; ++i) {
        const uint8_t* e = base + kPrefixOutageTableOffset + kOutageEntrySize * int(i);
        TakeOutage o;
        o.startS = loadF64(e);
        o.endS = loadF64(e + 8);
        o.suitNumber = loadU32(e + 16);
        // A rejected entry does not lower outageCount, so the list can be shorter than the count
        // even when the count fits the table.
        if (std::isfinite(o.startS) && std::isfinite(o.endS) && o.startS >= 0.0 && o.endS > o.startS &&
            o.endS <= kMaxFrameTimeS)
            marks.outages.push_back(o);
    }
    return marks;
}

bool decodeHeader(const uint8_t* data, std::size_t size, uint64_t fileSize, TakeFileHeader& h,
                  HeaderPart& reached, uint64_t& headerBytes, QString& why)
{
    reached = HeaderPart::None;
    headerBytes = 0;
    if (size < sizeof kMagic) {
        why = TakeReader::tr("文件太短，不是录制文件（%1 字节）").arg(size);
        return false;
    }
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        why = TakeReader::tr("不是录制文件（文件标识不符）");
        return false;
    }
    if (size < std::size_t(kPrefixSize)) {
        why = TakeReader::tr("文件头不完整（%1 / %2 字节）").arg(size).arg(kFixedHeaderSize);
        return false;
    }
    h.formatVersion = loadU32(data + kPrefixVersionOffset);
    // The version is checked before any later field is read, because the offsets used below hold
    // for the supported layout only.
    if (h.formatVersion == 0 || h.formatVersion > kFormatVersion) {
        why = TakeReader::tr("不支持的录制文件格式版本 %1").arg(h.formatVersion);
        return false;
    }
    h.softwareVersion = loadU32(data + kPrefixSoftwareVersionOffset);
    h.recordStartUtcMs = int64_t(loadU64(data + kPrefixStartTimeOffset));
    h.softwareTitle = loadText(data + kPrefixTitleOffset, kPrefixTextBytes);
    h.suitProductName = loadText(data + kPrefixProductOffset, kPrefixTextBytes);
    h.marks = decodeMarks(data + kPrefixMarksOffset);
    reached = HeaderPart::Prefix;

    // From here on a short range is no error: the result is true and `reached` names the last
    // whole part, so callers must look at both. A range of 2000 bytes ends here with Prefix.
    if (size < std::size_t(kBoneLengthOffset))
        return true;
    h.suitInfo = TakeSuitInfo::fromBytes(data + kSuitInfoOffset);
    reached = HeaderPart::SuitInfo;

    if (size < std::size_t(kSegmentTableOffset))
        return true;
    h.boneLengths.assign(kBoneLengthCount, 0.0f);
    for (int i = 0; i < kBoneLengthCount; ++i)
        h.boneLengths[i] = loadF32(data + kBoneLengthOffset + 4 * i);
    reached = HeaderPart::BoneLengths;

    // The segment table, the support flags and the two counts are taken in one stage, which needs
    // 2876 bytes; with 2870 the result stays at BoneLengths.
    if (size < std::size_t(kFixedHeaderSize) + 8)
        return true;
    for (int i = 0; i < SegmentTableBlock::kRows * 4; ++i)
        h.segmentTable.values[i] = loadF32(data + kSegmentTableOffset + 4 * i);
    h.derivation.leftSupport = data[kDerivationOffset] != 0;
    h.derivation.rightSupport = data[kDerivationOffset + 1] != 0;
    h.derivation.useStoredSupport = data[kDerivationOffset + 2] != 0;
    const int32_t floatCount = loadI32(data + kFixedHeaderSize);
    const int32_t boolCount = loadI32(data + kFixedHeaderSize + 4);
    // A negative count would turn into an enormous number in the unsigned sum below.
    if (floatCount < 0 || boolCount < 0) {
        why = TakeReader::tr("解算状态块的数量为负（%1，%2）").arg(floatCount).arg(boolCount);
        return false;
    }
    // The sum is done in 64 bits so that large counts cannot wrap: 100 floats and 10 bools give
    // 2868 + 8 + 400 + 10 = 3286. It is held against the file's size, not the range's, as the
    // range may be just the start of the file. This also bounds the resizes further down.
    headerBytes = uint64_t(kFixedHeaderSize) + 8 + 4 * uint64_t(floatCount) + uint64_t(boolCount);
    if (headerBytes > fileSize) {
        why = TakeReader::tr("解算状态块（%1 个浮点数，%2 个布尔值）超出了文件末尾")
                  .arg(floatCount).arg(boolCount);
        return false;
    }
    reached = HeaderPart::Fixed;
    // The length is known but the values are not all in the range; a caller can read headerBytes
    // bytes and decode again.
    if (size < headerBytes)
        return true;
    Reader r(data + kFixedHeaderSize + 8, size - kFixedHeaderSize - 8);
    h.basicDataFloats.resize(std::size_t(floatCount));
    for (float& f : h.basicDataFloats)
        r.f32(f);
    h.basicDataBools.resize(std::size_t(boolCount));
    // std::vector<bool> packs its elements, so each byte is read into a local first.
    for (std::size_t i = 0; i < h.basicDataBools.size(); ++i) {
        uint8_t b = 0;
        r.u8(b);
        h.basicDataBools[i] = b != 0;
    }
    reached = HeaderPart::Complete;
    return true;
}

void encodeFrame(const KeyFrameData& k, double time, std::vector<uint8_t>& out)
{
    // An index is kept rather than a pointer, because the appends below may move the vector's
    // storage.
    const std::size_t lengthAt = out.size();
    putU32(out, 0);  // payload length, filled below
    putF64(out, time);
    for (int m = 0; m < KeyFrameData::kMemberCount; ++m) {
        putU32(out, uint32_t(k.memberSize(m)));
        // Members 7, 8 and 9 have no float vector; they hold bytes and 16-bit integers and take
        // the other branches.
        if (const std::vector<float>* f = k.floatMember(m)) {
            for (float v : *f)
                putF32(out, v);
        } else if (m == 7) {
            for (uint8_t v : k.member7)
                putU8(out, v);
        } else {
            for (int16_t v : (m == 8 ? k.member8 : k.member9))
                putI16(out, v);
        }
    }
    putU32(out, uint32_t(k.extraValues.size()));
    for (float v : k.extraValues)
        putF32(out, v);
    // The length leaves out its own four bytes. A frame with no values at all has a time and 34
    // counts, so it stores 8 + 136 = 144.
    storeU32(out.data() + lengthAt, uint32_t(out.size() - lengthAt - 4));
}

bool scanFramePayload(const uint8_t* data, std::size_t size, FrameLayout& layout, QString& why)
{
    Reader r(data, size);
    if (!r.f64(layout.time)) {
        why = TakeReader::tr("帧太短，容不下时间戳");
        return false;
    }
    if (!std::isfinite(layout.time)) {
        why = TakeReader::tr("帧的时间戳不是数值");
        return false;
    }
    // The loop runs one step past the last member; that step is the extra values, which are 4-byte
    // floats.
    for (int m = 0; m <= KeyFrameData::kMemberCount; ++m) {
        uint32_t count = 0;
        if (!r.u32(count)) {
            why = TakeReader::tr("帧在成员 %1 的数量之前就结束了").arg(m);
            return false;
        }
        const std::size_t valueSize = m < KeyFrameData::kMemberCount ? KeyFrameData::memberValueSize(m) : 4;
        // The product is formed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32
        // bits and pass.
        if (uint64_t(count) * valueSize > r.remaining()) {
            why = TakeReader::tr("成员 %1 的数量 %2 超出了帧末尾").arg(m).arg(count);
            return false;
        }
        layout.at[std::size_t(m)] = uint32_t(r.position());
        layout.count[std::size_t(m)] = count;
        r.skip(std::size_t(count) * valueSize);
    }
    if (r.remaining() != 0) {
        why = TakeReader::tr("帧的最后一个成员之后还有 %1 字节").arg(r.remaining());
        return false;
    }
    return true;
}

bool decodeFramePayload(const uint8_t* data, std::size_t size, KeyFrameData& k, QString& why, uint64_t keep)
{
    FrameLayout layout;
    if (!scanFramePayload(data, size, layout, why))
        return false;
    // `k` is first touched here, after the scan has accepted the payload, so a refused frame
    // leaves it as it was.
    k.time = layout.time;
    for (int m = 0; m <= KeyFrameData::kMemberCount; ++m) {
        // A member that is not kept gets count 0, which also empties whatever a reused `k` held
        // from an earlier frame.
        const std::size_t count = keep & (uint64_t(1) << m) ? layout.count[std::size_t(m)] : 0;
        const uint8_t* p = data + layout.at[std::size_t(m)];
        if (m == 7) {
            k.member7.assign(p, p + count);
        } else if (m == 8 || m == 9) {
            std::vector<int16_t>& dst = m == 8 ? k.member8 : k.member9;
            dst.resize(count);
            le::loadArray(p, dst.data(), count);
        } else {
            std::vector<float>& dst = m < KeyFrameData::kMemberCount ? *k.floatMember(m) : k.extraValues;
            dst.resize(count);
            le::loadArray(p, dst.data(), count);
        }
    }
    return true;
}

void encodeTrailer(uint32_t frameCount, double durationS, std::vector<uint8_t>& out)
{
    // No encoded frame has a payload length of 0, so this value cannot be mistaken for one. The
    // four fields add up to 4 + 4 + 4 + 8 = 20 bytes.
    putU32(out, 0);
    putU32(out, frameCount);
    for (char c : kTrailerTag)
        putU8(out, uint8_t(c));
    putF64(out, durationS);
}

bool decodeTrailer(const uint8_t* last, uint32_t& frameCount, double& durationS)
{
    // The zero length and the tag must both match before the count and duration are read.
    if (loadU32(last) != 0 || std::memcmp(last + 8, kTrailerTag, sizeof kTrailerTag) != 0)
        return false;
    frameCount = loadU32(last + 4);
    durationS = loadF64(last + 12);
    return std::isfinite(durationS) && durationS >= 0.0;
}

bool frameTimeInSpan(double timeS, double spanS)
{
    // The half millisecond absorbs the rounding of the span: with a span of 10.0 a time of 10.0004
    // passes and 10.0006 does not.
    return std::isfinite(timeS) && timeS >= 0.0 && timeS <= std::min(spanS, kMaxFrameTimeS) + 0.0005;
}

double roundToMs(double seconds)
{
    // Halves round away from zero; 1.23456 becomes 1235 / 1000 = 1.235.
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace takefile
