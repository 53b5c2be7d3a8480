#pragma once
// Records of the pose stream's settings: the transmission rule and one stream destination.
// Plain values, copied whole; no thread rules of their own.

#include <QHostAddress>
#include <QString>

class QSettings;

#include <cstdint>
#include <string>

// One channel of a transmission rule: whether it is sent, and its decimals in text frames.
struct UdpTxChannel {
    bool enabled = false;
    int precision = 0;
};

// The streaming rule. Kinds: 1 unity3D, 2 ue4, 3 motionBuilder, 4 userDef, 5 unity3DV2.
// Euler orders: 0 XYZ, 1 XZY, 2 YXZ, 3 YZX, 4 ZXY, 5 ZYX.
struct UdpTxRule {
    enum Kind { Unity3D = 1, Ue4 = 2, MotionBuilder = 3, UserDef = 4, Unity3DV2 = 5 };

    int kind = UserDef;
    int templateNumber = 0;     // pose template of the unity3DV2 rule (0..5)
    int aposeArmAngle = 0;      // degrees; set by the unity3DV2 rule
    int ue4AposeArmAngle = 0;   // filled by the settings dialog; not read by streaming
    UdpTxChannel sensorQuat{false, 4};
    UdpTxChannel sensorEuler{false, 2};
    UdpTxChannel sensorAccel{false, 4};
    UdpTxChannel sensorLinearAccel{false, 4};
    UdpTxChannel sensorGyro{false, 4};
    UdpTxChannel sensorMag{false, 4};
    UdpTxChannel bonePosition{false, 3};
    UdpTxChannel skeletonQuat{false, 4};
    UdpTxChannel skeletonEuler{false, 2};
    bool binary = false;
    bool text = false;
    bool relativeRotation = false;
    int eulerOrder = 4;
};

// One destination of the stream.
struct UdpTarget {
    quint16 port = 0;
    QHostAddress address;  // null after default construction

    // Accepts a text holding "a.b.c.d:port" anywhere (unanchored pattern); the text is then split
    // at ':' and the first two parts give the address and the port. A port above 65535 is
    // refused (it would silently stream to another port). Returns false and leaves the record
    // unchanged when the text does not match.
    bool parse(const QString& text);
    // Address text and decimal port text; a port that is not a number (or above 65535) gives 0.
    static UdpTarget fromStrings(const QString& address, const QString& port);

    bool operator==(const UdpTarget& other) const
    {
        return port == other.port && address == other.address;
    }
};

// The user-defined rule's keys of the group TransUDP, read the same way by the streaming socket at
// start-up and by the settings dialog: absent keys give the defaults of kUserRuleKeys, texts are
// true unless empty, "0" or "false". Fills the channel flags, the frame type, the relative flag and
// (for a known order text) the Euler order of base; everything else of base is kept.
struct UserRuleKey {
    const char* key;
    bool defaultOn;
};
extern const UserRuleKey kUserRuleKeys[13];
UdpTxRule readUserRuleKeys(const QSettings& settings, UdpTxRule base);

// Decimal text of value ("%d").
std::string intToStdString(int value);
