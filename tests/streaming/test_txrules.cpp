/*
 * Checks that the socket's transmit rule, target list and send interval follow from the settings,
 * and that a rule change reaches the bytes a buffer streams. Most tests put keys in a
 * TempSettings, then construct a UdpSocket and inspect what it took from them. That order matters:
 * the socket reads its settings while it is constructed, so keys must be in place first. Later
 * changes go through applyTxRule or setTxFrameRate.
 */
#include "framedecoder.h"
#include "streamtestsupport.h"

namespace {

using Keys = std::map<std::string, std::string>;

// The settings are declared before the socket so that they exist when its constructor runs. The
// rule is returned by value and so outlives both.
UdpTxRule ruleFrom(const Keys& keys)
{
    TempSettings settings(keys);
    UdpSocket socket(nullptr, false);
    return socket.getTxRule();
}

TEST(TxRules, NoKeysGivesUnity3D)
{
    // An absent unity3D key counts as on, which is why an empty settings file gives kind 1 and not
    // the kind 4 of a default-constructed rule.
    const UdpTxRule rule = ruleFrom({});
    EXPECT_EQ(rule.kind, 1);
    EXPECT_TRUE(rule.skeletonEuler.enabled);
    EXPECT_FALSE(rule.skeletonQuat.enabled);
    EXPECT_TRUE(rule.relativeRotation);
    EXPECT_TRUE(rule.bonePosition.enabled);
    EXPECT_TRUE(rule.binary);
    EXPECT_FALSE(rule.text);
    EXPECT_EQ(rule.eulerOrder, 4);
}

TEST(TxRules, AllOffKeepsConstructorDefaults)
{
    // Unity3D has to be switched off explicitly, since leaving the key out would select it. With
    // nothing selected the rule stays at kind 4 with its blocks off.
    const UdpTxRule rule = ruleFrom({{"PreDefinedUDPTxRule/unity3D", "false"}});
    EXPECT_EQ(rule.kind, 4);
    EXPECT_FALSE(rule.binary || rule.text || rule.bonePosition.enabled || rule.skeletonEuler.enabled);
}

TEST(TxRules, Unity3DAndV2GivesKind5WithTemplateFromSettings)
{
    // Unity3D is not listed and is therefore on as well; V2 wins over it, giving 5 instead of 1.
    const UdpTxRule rule = ruleFrom({{"PreDefinedUDPTxRule/unity3DV2", "true"},
                                     {"PreDefinedUDPTxRule/unity3DSkeletonTemplate", "3"},
                                     {"PreDefinedUDPTxRule/unity3DSkeletonTemplateAposeArmAngle", "30"}});
    EXPECT_EQ(rule.kind, 5);
    EXPECT_EQ(rule.templateNumber, 3);
    EXPECT_EQ(rule.aposeArmAngle, 30);
    EXPECT_TRUE(rule.binary);
    EXPECT_FALSE(rule.text);
}

TEST(TxRules, UserDefReadsTransUdpKeysAndKeepsTemplate)
{
    // Three choices are on here: unity3D by default, V2 and userDef. UserDef wins, so the kind is
    // 4, yet the template number 2 is still read.
    const UdpTxRule rule = ruleFrom({{"PreDefinedUDPTxRule/unity3DV2", "1"},
                                     {"PreDefinedUDPTxRule/unity3DSkeletonTemplate", "2"},
                                     {"PreDefinedUDPTxRule/userDef", "1"},
                                     {"TransUDP/SkeletonQuat", "0"},
                                     {"TransUDP/AxisOrder", "YZX"},
                                     {"TransUDP/rtSensorGyro", "yes"},
                                     {"TransUDP/TypeString", "true"}});
    EXPECT_EQ(rule.kind, 4);
    EXPECT_EQ(rule.templateNumber, 2);
    // No angle key is given, so this is the default angle.
    EXPECT_EQ(rule.aposeArmAngle, 45);
    EXPECT_FALSE(rule.skeletonQuat.enabled);
    // Absent TransUDP keys do not share one default: the Euler skeleton and binary come out on,
    // the magnetometer block off.
    EXPECT_TRUE(rule.skeletonEuler.enabled);
    EXPECT_EQ(rule.eulerOrder, 3);
    EXPECT_TRUE(rule.sensorGyro.enabled);
    EXPECT_FALSE(rule.sensorMag.enabled);
    EXPECT_TRUE(rule.binary);
    EXPECT_TRUE(rule.text);  // both on: JSON frames
}

TEST(TxRules, UnknownAxisOrderKeepsPrevious)
{
    const UdpTxRule rule = ruleFrom({{"PreDefinedUDPTxRule/userDef", "1"}, {"TransUDP/AxisOrder", "zxy"}});
    EXPECT_EQ(rule.eulerOrder, 4);
}

TEST(TxRules, ApplyMotionBuilderKeepsTemplateAndPrecisions)
{
    TempSettings settings;
    UdpSocket socket(nullptr, false);
    UdpTxRule custom;
    custom.kind = 4;
    custom.templateNumber = 5;
    custom.aposeArmAngle = 12;
    custom.bonePosition.precision = 6;
    // A kind 4 rule is taken with its own template, angle and precisions, which gives the next
    // step values to preserve.
    socket.applyTxRule(custom);
    EXPECT_EQ(socket.getTxRule().templateNumber, 5);

    UdpTxRule choice;
    choice.kind = 3;
    choice.templateNumber = 1;  // not used for kinds 1-3
    socket.applyTxRule(choice);
    const UdpTxRule rule = socket.getTxRule();
    EXPECT_EQ(rule.kind, 3);
    EXPECT_TRUE(rule.skeletonQuat.enabled);
    EXPECT_FALSE(rule.skeletonEuler.enabled);
    // These three values come from the custom rule: choosing kind 3 changes which blocks are on
    // but ignores the template 1 and the default precision 3 that choice carries.
    EXPECT_EQ(rule.templateNumber, 5);
    EXPECT_EQ(rule.aposeArmAngle, 12);
    EXPECT_EQ(rule.bonePosition.precision, 6);

    UdpTxRule bogus;
    bogus.kind = 9;
    // A kind outside the known ones is ignored, leaving the previous rule in force.
    socket.applyTxRule(bogus);
    EXPECT_EQ(socket.getTxRule().kind, 3);
}

// The arm triple of the A-pose templates in the bytes a buffer streams now.
static std::array<float, 3> streamedArmTriple(ActorPosBuffer& buffer, int templateNumber)
{
    // The rule is passed to DataSerialize directly, so a template can be tried without
    // applyTxRule, which would itself refresh the angle under test.
    const UdpTxRule rule = predefinedRule(5, templateNumber);
    buffer.serializeAndSend(2, 0, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    const DecodedFrame d = decodeFrame(frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour())),
                                       FrameLayout::Template, blocksOf(rule));
    // EXPECT is needed here because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(d.ok);
    return d.arm;
}

TEST(TxRules, ChangedArmAngleReachesTheStreamWhenARuleIsApplied)
{
    const char* key = "PreDefinedUDPTxRule/unity3DSkeletonTemplateAposeArmAngle";
    auto settings = std::make_unique<TempSettings>(std::map<std::string, std::string>{{key, "30"}});
    UdpSocket socket(nullptr, false);
    ActorPosBuffer live(liveActorInfo(), &socket);
    ActorStreamInfo replayInfo = liveActorInfo("Take 1");
    replayInfo.liveFlag = 0;
    ActorPosBuffer replay(replayInfo, &socket);
    using Triple = std::array<float, 3>;
    for (ActorPosBuffer* buffer : {&live, &replay}) {
        // The angle appears negated in the third component, so 30 becomes -30; template 4 below
        // has no arm angle and gives zeros.
        EXPECT_EQ(streamedArmTriple(*buffer, 2), (Triple{0, 0, -30}));
        EXPECT_EQ(streamedArmTriple(*buffer, 3), (Triple{0, 0, -30}));
        EXPECT_EQ(streamedArmTriple(*buffer, 4), (Triple{0, 0, 0}));
    }

    // Reset comes first because a plain assignment would build the new object before destroying
    // the old one, whose destructor would then drop the new file.
    settings.reset();  // (its destructor forgets the settings file)
    settings = std::make_unique<TempSettings>(std::map<std::string, std::string>{{key, "60"}});
    EXPECT_EQ(streamedArmTriple(live, 2), (Triple{0, 0, -30}));  // not before a rule is applied
    // The applied rule sets no angle, so the 60 seen afterwards comes from the settings being read
    // again.
    socket.applyTxRule(UdpTxRule());
    for (ActorPosBuffer* buffer : {&live, &replay}) {
        EXPECT_EQ(streamedArmTriple(*buffer, 2), (Triple{0, 0, -60}));
        EXPECT_EQ(streamedArmTriple(*buffer, 3), (Triple{0, 0, -60}));
        EXPECT_EQ(streamedArmTriple(*buffer, 0), (Triple{0, 0, 0}));
    }
}

TEST(StreamSettings, AddressListFrameRateAndRegistries)
{
    TempSettings settings({{"NetUDP/AddressList", "127.0.0.1:5001;;10.0.0.2:6000;bad"},
                           {"NetUDP/txFrameRate", "25Hz"}});
    // Declared before the buffers, so it is destroyed after the objects that were given its
    // pointer.
    UdpSocket socket(nullptr, false);
    const std::list<UdpTarget> targets = socket.getAddressList();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets.front().address.toString(), "127.0.0.1");
    EXPECT_EQ(targets.front().port, 5001);
    EXPECT_EQ(targets.back().address.toString(), "10.0.0.2");
    EXPECT_EQ(targets.back().port, 6000);
    // The interval is 100 divided by the rate: 25Hz gives 4 and 50Hz gives 2. The lower-case
    // "100hz" is not recognised and changes nothing.
    EXPECT_EQ(socket.getSendInterval(), 4);
    socket.setTxFrameRate("100hz");
    EXPECT_EQ(socket.getSendInterval(), 4);
    socket.setTxFrameRate("50Hz");
    EXPECT_EQ(socket.getSendInterval(), 2);

    // A second buffer under the same suit number replaces the first; destroying the first
    // leaves the second's entry alone.
    auto first = std::make_unique<ActorPosBuffer>(liveActorInfo(), &socket);
    ActorPosBuffer second(liveActorInfo(), &socket);
    EXPECT_EQ(socket.livePosBuffer(0x1234), &second);
    first.reset();
    EXPECT_EQ(socket.livePosBuffer(0x1234), &second);
    socket.unregisterLivePosBuffer(0x1234);
    EXPECT_EQ(socket.livePosBuffer(0x1234), nullptr);
}

TEST(StreamSettings, DefaultAddressList)
{
    TempSettings settings;
    UdpSocket socket(nullptr, false);
    const std::list<UdpTarget> targets = socket.getAddressList();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets.front().address.toString(), "127.0.0.1");
    EXPECT_EQ(targets.front().port, 5001);
    EXPECT_EQ(socket.getSendInterval(), 1);
}

TEST(StreamSettings, AHandEditedListWithUnquotedSemicolonsIsReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // If the first semicolon were taken as the start of a comment, only the 5001 target would
    // remain. The trailing one must not add an empty target.
    file.write("[NetUDP]\nAddressList=127.0.0.1:5001;10.0.0.2:6000;\nCalibrateCMDPort=0\n");
    // Closing flushes the text to disk before the socket opens the file by its path.
    file.close();
    ConfigReadWrite::setSettingsFilePath(path);
    UdpSocket socket(nullptr, false);
    // The path is cleared before the assertions, so that a failure cannot leave later tests
    // pointing at a deleted directory.
    ConfigReadWrite::setSettingsFilePath(QString());
    const std::list<UdpTarget> targets = socket.getAddressList();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets.back().address.toString(), "10.0.0.2");
    EXPECT_EQ(targets.back().port, 6000);
}

}  // namespace
