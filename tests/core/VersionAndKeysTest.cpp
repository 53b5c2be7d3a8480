// Version arithmetic, the plot request record and the shortcut key map.
#include "SettingsFixture.h"

#include "core/KineTMMime.h"
#include "core/ShortCutKeyMap.h"
#include "core/SoftwareVersion.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(SoftwareVersion, CompareAndTextTable)
{
    struct Case
    {
        uint32_t a, b;
        int order;
    };
    const Case cases[] = {
        {makeVersion(2, 0, 1), getSoftwareVersion(), 1},
        {getSoftwareVersion(), makeVersion(2, 0, 1), -1},
        {makeVersion(2, 0, 0) | 0x7Fu, makeVersion(2, 0, 0), 0},
        {makeVersion(3, 0, 0), makeVersion(2, 255, 255), 1},
        {makeVersion(1, 9, 0), makeVersion(1, 10, 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareVersion(c.a, c.b), c.order) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(versionToString(makeVersion(10, 0, 12)), "10.0.12");
    EXPECT_EQ(getSoftwareTitle(), "Daktilune 2.0.0");
    EXPECT_EQ(getSoftwareVersion(), 0x02000000u);
    EXPECT_EQ(buildDateText(), QString::fromUtf8("2022年8月11日"));
    // A part outside a byte keeps to its own byte.
    EXPECT_EQ(versionToString(makeVersion(1, 256, 2)), "1.0.2");
    EXPECT_EQ(versionToString(makeVersion(1, 2, 300)), "1.2.44");
}

TEST(KineTMMime, RecordRoundTripAndBadPayloads)
{
    KineTMMime request;
    request.plotType = KineTMMime::kPlotLiveSensorDrag;
    request.nodeType = 3;
    request.deviceKind = 2;
    request.sensorIndex = 9;
    request.deviceId = 0x140300;
    request.setName(QString::fromUtf8("左手 sensor"));
    const QByteArray bytes = request.toBytes();
    ASSERT_EQ(bytes.size(), 274);
    EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 0x14);

    KineTMMime back;
    ASSERT_TRUE(back.fromBytes(bytes));
    // Packed members are copied out before comparing (no reference to a misaligned field).
    const int32_t plotType = back.plotType;
    const uint32_t deviceId = back.deviceId;
    EXPECT_EQ(plotType, 7);
    EXPECT_EQ(deviceId, 0x140300u);
    EXPECT_EQ(back.nameText(), QString::fromUtf8("左手 sensor"));

    KineTMMime untouched;
    EXPECT_FALSE(untouched.fromBytes(bytes.left(273)));
    EXPECT_FALSE(untouched.fromBytes(bytes + 'x'));
    const int32_t untouchedType = untouched.plotType;
    EXPECT_EQ(untouchedType, 0);

    // A payload without a terminating zero still gives a bounded name.
    QByteArray noZero = bytes;
    noZero.replace(18, 256, QByteArray(256, 'a'));
    ASSERT_TRUE(back.fromBytes(noZero));
    EXPECT_EQ(back.nameText().size(), 255);

    // A long name is cut on a character boundary.
    KineTMMime longName;
    longName.setName(QString(200, QChar(0x4E2D)));  // three bytes each
    EXPECT_EQ(longName.nameText(), QString(85, QChar(0x4E2D)));
}

using ShortCutKeys = SettingsFixture;

TEST_F(ShortCutKeys, UserAndDefaultKeys)
{
    writeIni("[IndexMenuMap]\n0=File\n1=MyMotion\n[File]\n0=Ctrl+O\n[MyMotion]\n2=Ctrl+R\n");
    QSettings settings(iniPath, QSettings::IniFormat);
    ShortCutKeyMap map;
    struct Case
    {
        int menu, action;
        const char* user;
        const char* def;
    };
    const Case cases[] = {
        {0, 0, "Ctrl+O", "Alt+O"}, {0, 3, "", "Alt+E"}, {0, 4, "", ""},   {1, 2, "Ctrl+R", "F2"},
        {1, 4, "", "F4"},          {2, 0, "", "Alt+N"}, {3, 0, "", "Alt+D"}, {4, 2, "", "Alt+A"},
        {5, 0, "", ""},            {-1, 0, "", ""},     {0, -1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.getKey(settings, c.menu, c.action), QString::fromLatin1(c.user)) << c.menu << "/" << c.action;
        EXPECT_EQ(map.getDefaultKey(settings, c.menu, c.action), QString::fromLatin1(c.def))
            << c.menu << "/" << c.action;
    }
    const auto entries = ShortCutKeyMap::mapEntries();
    EXPECT_TRUE(entries.contains(qMakePair(QStringLiteral("IndexMenuMap/4"), QStringLiteral("Help"))));
    EXPECT_TRUE(entries.contains(qMakePair(QStringLiteral("DefaultHelp/1"), QStringLiteral("Alt+U"))));
    // Nothing is written by reading.
    EXPECT_FALSE(readIni().contains("Default"));
}
