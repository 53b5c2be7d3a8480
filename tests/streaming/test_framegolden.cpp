// Whole-frame fingerprints of the binary and JSON writers over many rules: any change of a byte in
// any layout, flag combination, rotation space or Euler order changes a fingerprint.
#include "framedecoder.h"

#include <cstdio>
#include <string>

namespace {

// FNV-1a, 64 bits, over the frames of a group (each frame's length first).
struct Fingerprint {
    // All three fields are part of the text that the tests compare, so frames and bytes show
    // whether a mismatch comes from a changed size or only from changed content.
    uint64_t hash = 1469598103934665603ull;
    size_t frames = 0;
    size_t bytes = 0;

    // The length goes in as eight bytes, lowest first, so the split into frames counts too: "ab"
    // then "c" hashes differently from "a" then "bc".
    void add(const char* data, size_t length)
    {
        for (int i = 0; i < 8; ++i)
            mix(uint8_t(length >> (8 * i)));
        for (size_t i = 0; i < length; ++i)
            mix(uint8_t(data[i]));
        ++frames;
        bytes += length;
    }
    // The xor comes before the multiplication, which is what makes this the 1a variant. The
    // product wraps modulo 2^64, as unsigned arithmetic allows.
    void mix(uint8_t b)
    {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    std::string text() const
    {
        // The longest text fits: two counts of up to 20 digits, two slashes, 16 hex digits and the
        // terminating zero make 59 characters.
        char out[64];
        std::snprintf(out, sizeof out, "%zu/%zu/%016llx", frames, bytes, static_cast<unsigned long long>(hash));
        return out;
    }
};

// The position in this list is the bit number in the masks, so reordering it changes the
// fingerprints. The pointer leads into the caller's rule and lives no longer than it.
UdpTxChannel* channel(UdpTxRule& rule, int i)
{
    UdpTxChannel* const all[9] = {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler,
                                  &rule.sensorQuat,   &rule.sensorEuler,  &rule.sensorAccel,
                                  &rule.sensorLinearAccel, &rule.sensorGyro, &rule.sensorMag};
    return all[i];
}

// Channel sets: none, each alone, a few mixes, all.
const unsigned kMasks[] = {0x000, 0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x080, 0x100,
                           0x003, 0x005, 0x006, 0x018, 0x0E1, 0x155, 0x0AA, 0x1FF};

// Bit i of mask switches channel i on: 0x005 has bits 0 and 2, so it enables bonePosition and
// skeletonEuler.
UdpTxRule ruleOf(int kind, unsigned mask, bool relative, int order)
{
    UdpTxRule rule;
    rule.kind = kind;
    for (int i = 0; i < 9; ++i)
        channel(rule, i)->enabled = (mask >> i) & 1u;
    rule.relativeRotation = relative;
    rule.eulerOrder = order;
    return rule;
}

class FrameGoldenTest : public ::testing::Test
{
protected:
    TempSettings settings;
    ActorPosBuffer buffer{liveActorInfo(), nullptr};

    // Runs before each frame, so no frame depends on the one before it. The frame number has four
    // different bytes, so a changed byte order shows. The pose tables are filled last and are what
    // the writers then find.
    void fill(bool relative)
    {
        buffer.serializeAndSend(2, 0x01020304u, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
        fillFixedPose(buffer, relative);
    }
    void addBinary(Fingerprint& f, const UdpTxRule& rule)
    {
        fill(rule.relativeRotation);
        const quint16 length = buffer.DataSerialize(rule, 0.94f, kTestColour());
        f.add(buffer.outputData(), length);
    }
    void addJson(Fingerprint& f, const UdpTxRule& rule)
    {
        fill(rule.relativeRotation);
        const quint16 length = buffer.genJsonStream_rapidJson(rule);
        f.add(buffer.outputData(), length);
    }
};

TEST_F(FrameGoldenTest, BinaryFramesOfEveryLayout)
{
    struct Group {
        int kind;
        bool binary;
        bool text;
        int templateNumber;
        const char* expected;
    };
    // Each expected text starts with 216 frames: 18 masks, 2 rotation spaces and 6 Euler orders.
    // Equal texts, as for kinds 1 and 2 or for templates 2 and 3 of kind 5, state that those
    // layouts give identical bytes.
    const Group groups[] = {
        {1, true, false, 0, "216/118680/202962e7d8b8e8f5"},
        {2, true, false, 0, "216/118680/202962e7d8b8e8f5"},
        {3, false, false, 0, "216/79488/b6a2d214806239bb"},
        {3, true, true, 0, "216/118680/1912555d8516a4e1"},
        {4, true, false, 0, "216/226080/c4b8a7835c33d7d4"},
        {4, false, false, 0, "216/202808/96ddddfafc2c8a8f"},
        {5, true, false, 0, "216/186648/7ed22ff13380ef65"},
        {5, true, false, 2, "216/186648/6d5549d912015e0d"},
        {5, true, false, 3, "216/186648/6d5549d912015e0d"},
        {5, true, false, 5, "216/186648/73f740cb59652b81"},
        {5, true, false, 7, "216/117960/9a47d35b8d1ab705"},
        {5, false, true, 1, "216/96336/2defdb22eed3faf3"},
    };
    for (const Group& g : groups) {
        Fingerprint f;
        // The nesting order of these loops is part of the fingerprint, because the hash depends on
        // the sequence of frames. New masks or orders need new expected texts.
        for (unsigned mask : kMasks)
            for (bool relative : {false, true})
                for (int order : {0, 1, 2, 3, 4, 5}) {
                    UdpTxRule rule = ruleOf(g.kind, mask, relative, order);
                    rule.binary = g.binary;
                    rule.text = g.text;
                    rule.templateNumber = g.templateNumber;
                    addBinary(f, rule);
                }
        EXPECT_EQ(f.text(), g.expected) << "kind " << g.kind << " binary " << g.binary << " text " << g.text
                                        << " template " << g.templateNumber;
    }
}

TEST_F(FrameGoldenTest, JsonFramesOfEveryChannelSet)
{
    Fingerprint f;
    for (unsigned mask : kMasks)
        for (bool relative : {false, true})
            for (int order : {0, 1, 2, 3, 4, 5}) {
                UdpTxRule rule = ruleOf(UdpTxRule::UserDef, mask, relative, order);
                rule.text = true;
                addJson(f, rule);
            }
    EXPECT_EQ(f.text(), "216/621000/25fed655d4c87394");
}

}  // namespace
