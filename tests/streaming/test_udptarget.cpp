/*
 * Checks how a UdpTarget is built from text and what a default-constructed UdpTxRule holds, using
 * plain values without a socket or settings. Parsing reports acceptance separately from the
 * address, so a text can be accepted and still leave a null address.
 */
#include "streaming/udptxrule.h"

#include <gtest/gtest.h>

namespace {

// For a refused text the address and port here are not compared; the target must keep what it had.
struct ParseCase {
    const char* text;
    bool accepted;
    const char* address;  // expected address text ("" = null address)
    quint16 port;
};

TEST(UdpTarget, ParseTable)
{
    const ParseCase cases[] = {
        {"127.0.0.1:5001", true, "127.0.0.1", 5001},
        {"10.0.0.2:6000", true, "10.0.0.2", 6000},
        {"", false, "", 0},
        {"127.0.0.1", false, "", 0},            // no port
        {"localhost:5001", false, "", 0},       // host name, not dotted
        {"127.0.0.1:5", false, "", 0},          // one-digit port does not match
        {"x127.0.0.1:5001", true, "", 5001},    // matches, address part is not an address
        {"127.0.0.1:99999", false, "", 0},      // out-of-range port refused
        {"192.168.1.20:65535", true, "192.168.1.20", 65535},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        UdpTarget target;
        // No row expects port 7, so a refused parse that still wrote the port would show.
        target.port = 7;
        EXPECT_EQ(target.parse(QString::fromLatin1(c.text)), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(target.port, c.port);
            EXPECT_EQ(target.address.isNull() ? QString() : target.address.toString(), QString::fromLatin1(c.address));
        } else {
            EXPECT_EQ(target.port, 7);  // unchanged
            EXPECT_TRUE(target.address.isNull());
        }
    }
}

TEST(UdpTarget, FromStrings)
{
    const UdpTarget a = UdpTarget::fromStrings("192.168.0.5", "7000");
    EXPECT_EQ(a.address.toString(), "192.168.0.5");
    EXPECT_EQ(a.port, 7000);
    // There is no success flag here, so a port that is not a number shows up as 0.
    EXPECT_EQ(UdpTarget::fromStrings("192.168.0.5", "abc").port, 0);
    EXPECT_EQ(intToStdString(-42), "-42");
}

TEST(UdpTxRule, Defaults)
{
    const UdpTxRule rule;
    EXPECT_EQ(rule.kind, 4);
    EXPECT_EQ(rule.eulerOrder, 4);
    EXPECT_FALSE(rule.binary || rule.text || rule.relativeRotation);
    // Default precision differs by block: 3 for positions, 2 for Euler angles, 4 for the gyro.
    EXPECT_EQ(rule.bonePosition.precision, 3);
    EXPECT_EQ(rule.skeletonEuler.precision, 2);
    EXPECT_EQ(rule.sensorEuler.precision, 2);
    EXPECT_EQ(rule.sensorGyro.precision, 4);
}

}  // namespace
