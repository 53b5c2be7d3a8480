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
    EXPECT_EQ(getSoftwareTitle(), "Kinovara " + getVersionText());
    EXPECT_EQ(getVersionText(), KINO_PROJECT_VERSION);
    EXPECT_EQ(getSoftwareVersion(), 0x02000000u);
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
        {1, 4, "", "F4"},          {2, 0, "", "Alt+N"}, {3, 0, "", "Alt+D"}, {4, 2, "", "Alt+I"},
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

namespace {
// The main window's menus as the finished window shows them: per menu, whether each numbered
// entry is shown (File; Motion with the glove set-up entry and the display options hidden;
// Config with the connection help hidden; Windows with the face tracking and frame-correction
// entries hidden; Help with only About shown; Debug).
QList<QList<bool>> windowEntries()
{
    const bool y = true, n = false;
    return {{y, y, y, y}, {y, n, y, y, y, n, n, n, n, n, n}, {y, y, n, y},
            {y, y, y, y, y, n, y, y, y, n, y}, {n, n, n, y}, {y}};
}

QStringList keyList(std::initializer_list<const char*> keys)
{
    QStringList list;
    for (const char* key : keys)
        list << QString::fromLatin1(key);
    return list;
}
}  // namespace

// What each kind of file means, and that storing the keys given out reads back the same keys.
TEST_F(ShortCutKeys, FilesOfEveryVersionReadAsMeantAndRoundTrip)
{
    const QStringList none4 = keyList({"", "", "", ""});
    const QStringList none11 = keyList({"", "", "", "", "", "", "", "", "", "", ""});
    // The window's default keys: recording starts with F2 and stops with F3; About has none.
    const QList<QStringList> defaults = {keyList({"Alt+O", "F11", "F10", "Alt+E"}),
                                         keyList({"Alt+M", "", "F2", "F3", "F4", "", "", "", "", "", ""}),
                                         keyList({"Alt+N", "", "", ""}),
                                         keyList({"Alt+D", "", "", "", "", "", "", "", "", "", ""}),
                                         none4,
                                         keyList({""})};
    QList<QStringList> earlierEdited = defaults;
    earlierEdited[1] = keyList({"Alt+S", "", "Ctrl+R", "F2", "F3", "", "", "", "", "", ""});
    earlierEdited[4] = keyList({"", "", "", "Alt+G"});
    const QList<QStringList> earlierSingle = {none4, none11, none4, none11, keyList({"", "", "", "Ctrl+H"}),
                                              keyList({""})};
    const QList<QStringList> byEveryEntry = {none4, keyList({"", "", "F2", "F3", "", "", "", "", "", "", ""}),
                                             none4, none11, keyList({"", "", "", "F12"}), keyList({""})};
    // Earlier versions stored the default table by the shown entries when OK was pressed.
    const QByteArray untouchedEarlier =
        "[File]\n0=Alt+O\n1=F11\n2=F10\n3=Alt+E\n[Motion]\n0=Alt+S\n1=F1\n2=F2\n3=F3\n"
        "[Config]\n0=Alt+N\n1=\n2=\n[Windows]\n0=Alt+D\n1=\n2=\n3=\n4=\n5=\n6=\n7=\n8=\n[Help]\n0=Alt+G\n";
    struct Case
    {
        const char* what;
        QByteArray ini;
        QList<QStringList> keys;
    };
    const Case cases[] = {
        {"no user key", "", defaults},
        {"untouched earlier list", untouchedEarlier, defaults},
        {"earlier list, one key set", QByteArray(untouchedEarlier).replace("1=F1\n", "1=Ctrl+R\n"), earlierEdited},
        {"earlier single key", "[IndexMenuMap]\n0=File\n[Help]\n0=Ctrl+H\n", earlierSingle},
        {"by every entry", "[IndexMenuMap]\nPositions=AllEntries\n[Motion]\n1=F9\n2=F2\n3=F3\n[Help]\n3=F12\n",
         byEveryEntry},
        {"by every entry, all empty", "[IndexMenuMap]\nPositions=AllEntries\n[Motion]\n0=\n2=\n", defaults},
    };
    const QList<QList<bool>> shown = windowEntries();
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        QList<QStringList> read;
        {
            QSettings settings(iniPath, QSettings::IniFormat);
            read = ShortCutKeyMap::keysOf(settings, shown);
        }
        EXPECT_EQ(read, c.keys) << c.what;
        // Stored as given out (the map's own entries too) and read again: the same keys.
        {
            QSettings settings(iniPath, QSettings::IniFormat);
            for (const auto& [key, value] : ShortCutKeyMap::mapEntries())
                settings.setValue(key, value);
            for (const auto& [key, value] : ShortCutKeyMap::userEntries(read))
                settings.setValue(key, value);
        }
        QSettings settings(iniPath, QSettings::IniFormat);
        EXPECT_EQ(ShortCutKeyMap::keysOf(settings, shown), read) << c.what;
        EXPECT_EQ(settings.value(QStringLiteral("Motion/2")).toString(), read[1][2]) << c.what;
        EXPECT_EQ(settings.value(QStringLiteral("IndexMenuMap/Positions")).toString(), QStringLiteral("AllEntries"));
    }
}
