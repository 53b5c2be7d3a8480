// The USB device library object, its backends and the suit objects' reply caches.
#include "FakeZkusbBackend.h"
#include "platform/MotionCaptureSuit.h"
#include "platform/zkusb.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

TEST(UsbRecords, LayoutsAreLittleEndianAtTheirOffsets)
{
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef rt;
    rt.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpWriteRate);
    // 0x0164 is split low byte first: 0x64 at offset 6, 0x01 at offset 7.
    rt.setRate(0x0164);
    rt.setReboot(true);
    EXPECT_EQ(rt.b[5], 1);
    EXPECT_EQ(rt.b[6], 0x64);
    EXPECT_EQ(rt.b[7], 0x01);
    EXPECT_EQ(rt.b[8], 1);
    // Filling in a request does not mark it as answered; only a reply carries a non-zero value
    // here.
    EXPECT_EQ(rt.answered(), 0u);

    ReqSensorConfig_KD3410_UART_PC2ND_TypeDef req;
    // Four bytes from offset 6, lowest first: 0x11 at 6 up to 0x14 at 9.
    req.setFinger(0x14030011u);
    EXPECT_EQ(req.b[5], 1);
    EXPECT_EQ(req.b[6], 0x11);
    EXPECT_EQ(req.b[9], 0x14);

    BiasScall_F_TypeDef rec;
    const float bias[3] = {0.5f, -1.0f, 2.0f};
    const float scale[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The serial starts at offset 1, not 0, so its lowest byte 0xD4 is found there.
    rec.fill(0xA1B2C3D4u, bias, scale);
    EXPECT_TRUE(rec.filled());
    EXPECT_EQ(rec.b[1], 0xD4);
    EXPECT_EQ(rec.serial(), 0xA1B2C3D4u);
    EXPECT_FLOAT_EQ(rec.bias(1), -1.0f);
    // The nine scale values are stored row by row: row 2, column 1 is element 2 * 3 + 1 = 7, which
    // holds 8.
    EXPECT_FLOAT_EQ(rec.scale(2, 1), 8.0f);
}

// The caches have slots 0 to 46. An index outside them is dropped on writing and gives an empty
// value on reading, so callers need no range check of their own.
TEST(UsbSuitCaches, SetAndReadBackPerIndexAndIgnoreOutOfRange)
{
    MotionCaptureSuit suit(0x1403);
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef reply;
    reply.setAnswered(7);
    reply.setRate(100);
    suit.setReqRtTransByIndexInSuit(reply, 46);
    suit.setReqRtTransByIndexInSuit(reply, 47);  // ignored
    EXPECT_EQ(suit.getReqRtTransByIndexInSuit(46).rate(), 100);
    EXPECT_EQ(suit.getReqRtTransByIndexInSuit(45).answered(), 0u);
    // A default record comes back here, told from a real reply by its zero answered().
    EXPECT_EQ(suit.getReqRtTransByIndexInSuit(-1).answered(), 0u);

    suit.setIMUCaliStageByIndexInSuit(3, 2);
    EXPECT_EQ(suit.getIMUCaliStageByIndexInSuit(3), 2);
    EXPECT_EQ(suit.getIMUCaliStageByIndexInSuit(99), 0);

    BiasScall_F_TypeDef rec;
    const float bias[3] = {1, 2, 3};
    const float scale[9] = {};
    rec.fill(42, bias, scale);
    // Gyro and accelerometer records are kept apart: filling slot 20 of one leaves slot 20 of the
    // other empty.
    suit.setBiasScall_F_ByIndexInSuit(SensorQuantity::Gyro, rec, 20);
    EXPECT_EQ(suit.getGyroBiasScall_F_ByIndexInSuit(20).serial(), 42u);
    EXPECT_FALSE(suit.getAccelBiasScall_F_ByIndexInSuit(20).filled());
    // Storing an empty record is how a slot is cleared.
    suit.setBiasScall_F_ByIndexInSuit(SensorQuantity::Gyro, BiasScall_F_TypeDef{}, 20);
    EXPECT_FALSE(suit.getGyroBiasScall_F_ByIndexInSuit(20).filled());

    const float la[3] = {0.01f, -0.02f, 0.03f};
    const float gy[3] = {1.5f, 0, -1.5f};
    // The three magnitudes go in as acceleration, linear acceleration, magnetic field; the
    // distinct values would show two of them swapped.
    suit.setLastSamplesByIndexInSuit(5, 1.005f, 0.02f, 0.45f, la, gy);
    EXPECT_FLOAT_EQ(suit.getLastAccelModByIndexInSuit(5), 1.005f);
    EXPECT_FLOAT_EQ(suit.getLastLAccelModByIndexInSuit(5), 0.02f);
    EXPECT_FLOAT_EQ(suit.getLastMagModByIndexInSuit(5), 0.45f);
    EXPECT_EQ(suit.getLastLAccelByIndexInSuit(5), (std::vector<float>{0.01f, -0.02f, 0.03f}));
    EXPECT_EQ(suit.getLastGyroByIndexInSuit(5), (std::vector<float>{1.5f, 0, -1.5f}));
    // Out of range still gives three zeros rather than an empty vector, so a caller may index the
    // result.
    EXPECT_EQ(suit.getLastGyroByIndexInSuit(47), (std::vector<float>{0, 0, 0}));

    suit.setQuatAxisLockByIndexInSuit(16, false, true, false);
    EXPECT_EQ(suit.getQuatAxisLockByIndexInSuit(16), (std::array<bool, 3>{false, true, false}));
}

TEST(UsbLibrary, WithoutADeviceThereIsNoSuitAndCommandsAreDroppedWithATrace)
{
    zkusb library;
    EXPECT_EQ(library.backend().name(), QStringLiteral("no USB device"));
    EXPECT_EQ(library.getMotionCaptureSuit(0x1403), nullptr);
    // Text still buffered from earlier tests would otherwise be flushed into the captured output.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.setZero(0x140306u, 1));
    EXPECT_FALSE(library.nodeCall(QStringLiteral("readHubConfig"), 0x14033Eu));
    const std::string out = testing::internal::GetCapturedStdout();
    // The id is padded to eight lower-case hex digits, and the line ends with a carriage return
    // and a line feed.
    EXPECT_NE(out.find("setZero to 0x00140306 dropped\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("readHubConfig to 0x0014033e dropped\r\n"), std::string::npos) << out;
}

TEST(UsbLibrary, CommandsReachTheBackendAsRecordsAndRepliesFillTheCache)
{
    zkusb library;
    auto owned = std::make_unique<FakeZkusbBackend>();
    // Ownership moves to the library below; this plain pointer is kept to inspect the fake and is
    // valid only while the library holds that backend.
    FakeZkusbBackend* fake = owned.get();
    MotionCaptureSuit* suit = fake->addSuit(0x1403);
    // Stands in for the device: it answers a rate request by writing into the suit's cache, and
    // leaves the other commands without a reply.
    fake->setScript([suit](const ZkusbCommand& c, FakeZkusbBackend&) {
        if (c.kind != ZkusbCommand::ReqRtTrans)
            return;
        ReqRtTrans_KD3410_UART_PC2ND_TypeDef reply;
        reply.setAnswered(c.sensorId);
        reply.setRate(50);
        // The low byte of the sensor id is the slot in the suit: 0x140304 goes to slot 4.
        suit->setReqRtTransByIndexInSuit(reply, int(c.sensorId & 0xFF));
    });
    library.setBackend(std::move(owned));
    EXPECT_EQ(library.getMotionCaptureSuit(0x1403), suit);

    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpReadRate);
    EXPECT_TRUE(library.reqRtTrans(0x140304u, request));
    ReqSensorConfig_KD3410_UART_PC2ND_TypeDef config;
    config.setFinger(0x140311u);
    EXPECT_TRUE(library.reqMagConfig(0x140306u, config));
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(library.sendRawStreamData(0x140302u, bytes, 4));
    // The cache and the list of sent commands are read only once the fake has worked through its
    // commands.
    fake->waitIdle();

    EXPECT_EQ(suit->getReqRtTransByIndexInSuit(4).rate(), 50);
    const auto sent = fake->sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].kind, ZkusbCommand::ReqRtTrans);
    // The record travels whole, 11 bytes here and 12 for the sensor configuration, with the
    // operation at offset 5: 2 for reading the rate.
    EXPECT_EQ(sent[0].payload.size(), 11);
    EXPECT_EQ(sent[0].payload[5], char(2));
    EXPECT_EQ(sent[1].kind, ZkusbCommand::ReqMagConfig);
    EXPECT_EQ(sent[1].sensorId, 0x140306u);
    EXPECT_EQ(sent[1].payload.size(), 12);
    // Raw data is passed on as given, without a record around it.
    EXPECT_EQ(sent[2].payload, QByteArray("\x01\x02\x03\x04", 4));
}

TEST(UsbLibrary, AnnouncementsFromABackendThreadArriveAsSignals)
{
    zkusb library;
    // The spies must be connected before the thread starts, or an early announcement would be
    // missed.
    QSignalSpy suits(&library, &zkusb::newSuitCreated);
    QSignalSpy sensors(&library, &zkusb::newKD3410USBSensorCreated);
    QSignalSpy counts(&library, &zkusb::usbPlugedUnpluged);
    std::thread backend([&] {
        library.announceSuit(HandsOnly, 0x1403);
        library.announceUsbSensor(0xABCD);
        library.announceDeviceCount(1, 0, 0, 1);
    });
    // No event loop runs between this join and the checks, so the signals must have been recorded
    // by the time the thread ends.
    backend.join();
    ASSERT_EQ(suits.size(), 1);
    // The suit number is the second signal argument; the property comes first, as in
    // announceSuit().
    EXPECT_EQ(suits[0][1].value<uint32_t>(), 0x1403u);
    EXPECT_EQ(suits[0][0].value<MotionCaptureSuit_Property>(), HandsOnly);
    ASSERT_EQ(sensors.size(), 1);
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][3].value<uint32_t>(), 1u);
}
