/*
 * Converts the suit block between its struct and its fixed byte form, and compares header records.
 * Both directions use the same offset constants, so moving a field here moves it for writing and
 * reading alike, and files already written would then be misread.
 */
#include "takes/TakeRecords.h"

#include "takes/TakeBytes.h"

#include <cstring>

using namespace takebytes;

namespace {
constexpr int kSuitNumberAt = 0;
constexpr int kStatusWordsAt = 4;
// Not a multiple of 4, and neither are the offsets after it, so these fields cannot be read
// through a cast to an integer pointer or a plain struct.
constexpr int kColorAt = 261;
constexpr int kVersionAt = 513;
constexpr int kTitleAt = 518;
constexpr int kGloveModelAt = 582;
constexpr int kLeftGloveAt = 586;
constexpr int kRightGloveAt = 590;
}  // namespace

void TakeSuitInfo::toBytes(uint8_t* out) const
{
    // Clears the gaps between the fields, such as bytes 192..260 and 273..512, which no store
    // below touches.
    std::memset(out, 0, kSize);
    storeU32(out + kSuitNumberAt, suitNumber);
    // The last word, index 46, starts at 4 + 184 = 188 and ends at byte 191.
    for (int i = 0; i < kSensorStatusWordCount; ++i)
        storeU32(out + kStatusWordsAt + 4 * i, sensorStatusWords[i]);
    storeI32(out + kColorAt, colorRed);
    storeI32(out + kColorAt + 4, colorGreen);
    storeI32(out + kColorAt + 8, colorBlue);
    storeU32(out + kVersionAt, softwareVersion);
    storeText(out + kTitleAt, kTitleBytes, softwareTitle);
    storeI32(out + kGloveModelAt, gloveModel);
    storeI32(out + kLeftGloveAt, leftGlove);
    storeI32(out + kRightGloveAt, rightGlove);
}

TakeSuitInfo TakeSuitInfo::fromBytes(const uint8_t* in)
{
    // Bytes outside the listed fields are ignored, so reading a block and writing it again turns
    // them to zero.
    TakeSuitInfo s;
    s.suitNumber = loadU32(in + kSuitNumberAt);
    for (int i = 0; i < kSensorStatusWordCount; ++i)
        s.sensorStatusWords[i] = loadU32(in + kStatusWordsAt + 4 * i);
    s.colorRed = loadI32(in + kColorAt);
    s.colorGreen = loadI32(in + kColorAt + 4);
    s.colorBlue = loadI32(in + kColorAt + 8);
    s.softwareVersion = loadU32(in + kVersionAt);
    s.softwareTitle = loadText(in + kTitleAt, kTitleBytes);
    s.gloveModel = loadI32(in + kGloveModelAt);
    s.leftGlove = loadI32(in + kLeftGloveAt);
    s.rightGlove = loadI32(in + kRightGloveAt);
    return s;
}

bool TakeSuitInfo::operator==(const TakeSuitInfo& o) const
{
    return suitNumber == o.suitNumber && sensorStatusWords == o.sensorStatusWords &&
           colorRed == o.colorRed && colorGreen == o.colorGreen && colorBlue == o.colorBlue &&
           softwareVersion == o.softwareVersion && softwareTitle == o.softwareTitle &&
           gloveModel == o.gloveModel && leftGlove == o.leftGlove && rightGlove == o.rightGlove;
}

bool SegmentTableBlock::operator==(const SegmentTableBlock& o) const
{
    // Compares bits, not numbers: a NaN equals the same NaN, while 0.0 and -0.0 differ. This fits
    // a table whose floats may carry other 32-bit values.
    return std::memcmp(values.data(), o.values.data(), sizeof(float) * values.size()) == 0;
}
