#pragma once
// One recorded frame of a take: a time stamp and the numbered member lists that the pose step's
// output writes (member 0 .. 32) plus a list of extra values.
//
// Members hold floats except member 7 (foot status bytes) and members 8 and 9 (signed 16-bit foot
// condition and phase). Entry counts per frame as the output step writes them:
//   0: 23x4  segment input orientation w,x,y,z     1: 53x4  local rotations
//   2: 23x4  global rotation per segment           3: empty
//   4: 23x3  segment position                      5: 2x3   foot report vector (left, right)
//   6: 2x3   zeros                                 7: 2     foot status byte (left, right)
//   8: 2     foot condition int16                  9: 2     foot phase int16
//  10: 2x3   first further foot vector            11: 2x3   second further foot vector
//  12: 2     first foot value                     13: 2     second foot value
//  14: 17x4  raw sensor orientation               15: 17x3  its Euler angles (degrees)
//  16: 17x3  acceleration                         17: 17x3  linear acceleration
//  18: 17x3  magnetic field                       19: 17x3  angular rate
//  20: 17x4  inverse mounting rotation            21: empty
//  22: 53x4  global rotations (53-bone order)     23: 53x3  positions (53-bone order)
//  24: 53x3  Euler angles of member 22            25: 52x4  rotation relative to the parent
//  26: 52x3  Euler angles of member 25            27: 52    joint angles (degrees)
//  28: 1x3   centre of mass                       29: 7 per tracker (x,y,z, w,x,y,z)
//  30: 32x4  hand local quaternions               31: 32x4  hand global quaternions
//  32: 30x3  finger joint positions
//
// Filled by the pose step, stored and read back by the take recorder and readers. Header-only.
// A plain value type: copied by the ring and the readers. Copy assignment keeps the capacity of the
// destination's vectors, so a ring slot that has held one frame takes the next without allocating.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class KeyFrameData
{
public:
    static constexpr int kMemberCount = 33;

    /// Kind of the values of a member.
    enum class MemberKind { Float, Byte, Int16 };
    static MemberKind memberKind(int member);
    /// Bytes of one value of a member.
    static int memberValueSize(int member);

    KeyFrameData() = default;
    ~KeyFrameData() = default;
    KeyFrameData(const KeyFrameData&) = default;
    KeyFrameData& operator=(const KeyFrameData&) = default;
    KeyFrameData(KeyFrameData&&) noexcept = default;
    KeyFrameData& operator=(KeyFrameData&&) noexcept = default;

    bool operator==(const KeyFrameData& other) const;
    bool operator!=(const KeyFrameData& other) const { return !(*this == other); }

    /// The float member of that number, null for members 7, 8, 9 and numbers out of range.
    std::vector<float>* floatMember(int member);
    const std::vector<float>* floatMember(int member) const;
    /// Number of values in a member (any kind); 0 for numbers out of range.
    std::size_t memberSize(int member) const;
    /// Empties every member and the extra values, keeping their capacity; time becomes 0.
    void clear();
    /// Swaps all contents with another record (no allocation).
    void swap(KeyFrameData& other) noexcept;

    // Append operations of the output step; each appends at the end of its member.
    void pushMember0(float w, float x, float y, float z) { push4(member0, w, x, y, z); }
    void pushMember1(float w, float x, float y, float z) { push4(member1, w, x, y, z); }
    void pushMember2(float w, float x, float y, float z) { push4(member2, w, x, y, z); }
    void pushMember4(float x, float y, float z) { push3(member4, x, y, z); }
    void pushMember5(float lx, float ly, float lz, float rx, float ry, float rz) { push6(member5, lx, ly, lz, rx, ry, rz); }
    void pushMember6(float lx, float ly, float lz, float rx, float ry, float rz) { push6(member6, lx, ly, lz, rx, ry, rz); }
    void pushMember7(uint8_t left, uint8_t right) { member7.push_back(left); member7.push_back(right); }
    void pushMember8(int16_t left, int16_t right) { member8.push_back(left); member8.push_back(right); }
    void pushMember9(int16_t left, int16_t right) { member9.push_back(left); member9.push_back(right); }
    void pushMember10(float lx, float ly, float lz, float rx, float ry, float rz) { push6(member10, lx, ly, lz, rx, ry, rz); }
    void pushMember11(float lx, float ly, float lz, float rx, float ry, float rz) { push6(member11, lx, ly, lz, rx, ry, rz); }
    void pushMember12(float left, float right) { member12.push_back(left); member12.push_back(right); }
    void pushMember13(float left, float right) { member13.push_back(left); member13.push_back(right); }
    void pushMember14(float w, float x, float y, float z) { push4(member14, w, x, y, z); }
    void pushMember15(float x, float y, float z) { push3(member15, x, y, z); }
    void pushMember16(float x, float y, float z) { push3(member16, x, y, z); }
    void pushMember17(float x, float y, float z) { push3(member17, x, y, z); }
    void pushMember18(float x, float y, float z) { push3(member18, x, y, z); }
    void pushMember19(float x, float y, float z) { push3(member19, x, y, z); }
    void pushMember20(float w, float x, float y, float z) { push4(member20, w, x, y, z); }
    void pushMember22(float w, float x, float y, float z) { push4(member22, w, x, y, z); }
    void pushMember23(float x, float y, float z) { push3(member23, x, y, z); }
    void pushMember24(float x, float y, float z) { push3(member24, x, y, z); }
    void pushMember25(float w, float x, float y, float z) { push4(member25, w, x, y, z); }
    void pushMember26(float x, float y, float z) { push3(member26, x, y, z); }
    void pushMember27(float angle) { member27.push_back(angle); }
    void pushMember28(float x, float y, float z) { push3(member28, x, y, z); }
    /// One tracker: position x, y, z and orientation w, x, y, z.
    void pushMember29(float px, float py, float pz, float w, float x, float y, float z);
    void pushMember30(float w, float x, float y, float z) { push4(member30, w, x, y, z); }
    void pushMember31(float w, float x, float y, float z) { push4(member31, w, x, y, z); }
    void pushMember32(float x, float y, float z) { push3(member32, x, y, z); }
    /// The last member, assigned whole.
    void setExtraValues(const std::vector<float>& values) { extraValues = values; }

    double time = 0.0;  // seconds (in a take file: seconds from the recording start)
    std::vector<float> member0, member1, member2, member3, member4, member5, member6;
    std::vector<uint8_t> member7;
    std::vector<int16_t> member8, member9;
    std::vector<float> member10, member11, member12, member13, member14, member15, member16,
        member17, member18, member19, member20, member21, member22, member23, member24, member25,
        member26, member27, member28, member29, member30, member31, member32;
    std::vector<float> extraValues;  // the last member

private:
    static void push3(std::vector<float>& m, float a, float b, float c)
    {
        m.push_back(a); m.push_back(b); m.push_back(c);
    }
    static void push4(std::vector<float>& m, float a, float b, float c, float d)
    {
        m.push_back(a); m.push_back(b); m.push_back(c); m.push_back(d);
    }
    static void push6(std::vector<float>& m, float a, float b, float c, float d, float e, float f)
    {
        push3(m, a, b, c); push3(m, d, e, f);
    }
};

// ---- inline definitions

namespace keyframedetail {

using FloatMember = std::vector<float> KeyFrameData::*;

// Float members by number; null for the byte and int16 members.
inline const FloatMember kFloatMembers[KeyFrameData::kMemberCount] = {
    &KeyFrameData::member0,  &KeyFrameData::member1,  &KeyFrameData::member2,
    &KeyFrameData::member3,  &KeyFrameData::member4,  &KeyFrameData::member5,
    &KeyFrameData::member6,  nullptr,                 nullptr,
    nullptr,                 &KeyFrameData::member10, &KeyFrameData::member11,
    &KeyFrameData::member12, &KeyFrameData::member13, &KeyFrameData::member14,
    &KeyFrameData::member15, &KeyFrameData::member16, &KeyFrameData::member17,
    &KeyFrameData::member18, &KeyFrameData::member19, &KeyFrameData::member20,
    &KeyFrameData::member21, &KeyFrameData::member22, &KeyFrameData::member23,
    &KeyFrameData::member24, &KeyFrameData::member25, &KeyFrameData::member26,
    &KeyFrameData::member27, &KeyFrameData::member28, &KeyFrameData::member29,
    &KeyFrameData::member30, &KeyFrameData::member31, &KeyFrameData::member32,
};

// Bitwise float comparison, so NaN payloads read back from a file compare equal.
inline bool sameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace keyframedetail

inline KeyFrameData::MemberKind KeyFrameData::memberKind(int member)
{
    if (member == 7)
        return MemberKind::Byte;
    if (member == 8 || member == 9)
        return MemberKind::Int16;
    return MemberKind::Float;
}

inline int KeyFrameData::memberValueSize(int member)
{
    switch (memberKind(member)) {
    case MemberKind::Byte: return 1;
    case MemberKind::Int16: return 2;
    case MemberKind::Float: break;
    }
    return 4;
}

inline std::vector<float>* KeyFrameData::floatMember(int member)
{
    if (member < 0 || member >= kMemberCount || !keyframedetail::kFloatMembers[member])
        return nullptr;
    return &(this->*keyframedetail::kFloatMembers[member]);
}

inline const std::vector<float>* KeyFrameData::floatMember(int member) const
{
    if (member < 0 || member >= kMemberCount || !keyframedetail::kFloatMembers[member])
        return nullptr;
    return &(this->*keyframedetail::kFloatMembers[member]);
}

inline std::size_t KeyFrameData::memberSize(int member) const
{
    if (member == 7)
        return member7.size();
    if (member == 8)
        return member8.size();
    if (member == 9)
        return member9.size();
    const std::vector<float>* m = floatMember(member);
    return m ? m->size() : 0;
}

inline void KeyFrameData::clear()
{
    time = 0.0;
    for (int i = 0; i < kMemberCount; ++i)
        if (std::vector<float>* m = floatMember(i))
            m->clear();
    member7.clear();
    member8.clear();
    member9.clear();
    extraValues.clear();
}

inline void KeyFrameData::swap(KeyFrameData& other) noexcept
{
    std::swap(time, other.time);
    for (int i = 0; i < kMemberCount; ++i)
        if (const auto m = keyframedetail::kFloatMembers[i])
            (this->*m).swap(other.*m);
    member7.swap(other.member7);
    member8.swap(other.member8);
    member9.swap(other.member9);
    extraValues.swap(other.extraValues);
}

inline bool KeyFrameData::operator==(const KeyFrameData& other) const
{
    if (std::memcmp(&time, &other.time, sizeof time) != 0)
        return false;
    for (int i = 0; i < kMemberCount; ++i) {
        const auto m = keyframedetail::kFloatMembers[i];
        if (m && !keyframedetail::sameFloats(this->*m, other.*m))
            return false;
    }
    return member7 == other.member7 && member8 == other.member8 && member9 == other.member9 &&
           keyframedetail::sameFloats(extraValues, other.extraValues);
}

inline void KeyFrameData::pushMember29(float px, float py, float pz, float w, float x, float y, float z)
{
    push3(member29, px, py, pz);
    push4(member29, w, x, y, z);
}
