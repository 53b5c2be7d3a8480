/*
 * Checks the byte layout of a sensor frame, its passage through Qt's meta-type system, and the
 * status a suit object keeps and signals. The frame tests write through setters and read back
 * either raw bytes at fixed offsets or the getters, so a field that moves fails here. The suit
 * test changes the status on a worker thread and receives the signal on the test's own thread
 * through a queued connection.
 */
#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Copies the bytes out instead of casting the pointer, because many offsets, such as 222 or 913,
// are not aligned for the type read.
template <typename T>
T at(const SensorFrame& f, std::size_t off)
{
    T v;
    std::memcpy(&v, f.data() + off, sizeof(T));
    return v;
}
}  // namespace

TEST(SensorFrame, FieldsSitAtTheirOffsets)
{
    SensorFrame f;
    EXPECT_EQ(sizeof(f), 1021u);
    f.setFirstWord(0x11223344u);
    f.setQuaternionWxyz(1.0f, 2.0f, 3.0f, 4.0f);
    // Each component has its own value, so a swapped or shifted vector shows up as a wrong number.
    const float v1[3] = {5, 6, 7}, v2[3] = {8, 9, 10}, v3[3] = {11, 12, 13}, v4[3] = {14, 15, 16},
                v5[3] = {17, 18, 19}, va[3] = {20, 21, 22}, vb[3] = {23, 24, 25};
    f.setFootVector(v1);
    f.setAccel(v2);
    f.setLinearAccel(v3);
    f.setGyro(v4);
    f.setMag(v5);
    const std::uint32_t fingers[5] = {101, 102, 103, 104, 105};
    f.setFingerValues(fingers);
    f.setFootCondition(0xFFFF);
    f.setFootPhase(7);
    f.setFootValueA(1.5f);
    f.setFootValueB(2.5f);
    f.setFootVectorA(va);
    f.setFootVectorB(vb);
    f.setAuxValue(0xA5A5A5A5u);
    f.setSensorId(0x1234u, 45u);
    f.setStatusFlag(3);
    f.setReceiveTimeMs(123.25);
    f.setFrameNumber(987654u);
    f.setCaliStatus(1);

    // For the three-component vectors the first and last floats are checked, 8 bytes apart; the
    // foot vector, for example, holds 5 at 68 and 7 at 76.
    const struct {
        std::size_t off;
        float value;
    } floats[] = {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {68, 5}, {76, 7}, {80, 8}, {88, 10}, {96, 11}, {104, 13},
                  {112, 14}, {120, 16}, {124, 17}, {132, 19}, {222, 1.5f}, {226, 2.5f}, {230, 20}, {238, 22},
                  {374, 23}, {382, 25}};
    for (const auto& c : floats)
        EXPECT_EQ(at<float>(f, c.off), c.value) << c.off;
    EXPECT_EQ(at<std::uint32_t>(f, 0), 0x11223344u);
    EXPECT_EQ(at<std::uint32_t>(f, 166), 101u);
    EXPECT_EQ(at<std::uint32_t>(f, 182), 105u);
    EXPECT_EQ(at<std::uint16_t>(f, 218), 0xFFFFu);
    EXPECT_EQ(at<std::uint16_t>(f, 220), 7u);
    EXPECT_EQ(at<std::uint32_t>(f, 913), 0xA5A5A5A5u);
    EXPECT_EQ(at<std::uint32_t>(f, 917), (0x1234u << 8) | 45u);
    EXPECT_EQ(at<std::uint8_t>(f, 921), 3u);
    EXPECT_EQ(at<double>(f, 938), 123.25);
    EXPECT_EQ(at<std::uint32_t>(f, 962), 987654u);
    EXPECT_EQ(at<std::uint8_t>(f, 980), 1u);
    EXPECT_EQ(f.getSuitNumber(), 0x1234u);
    EXPECT_EQ(f.getSensorPosition(), 45u);

    // Copies are whole and independent.
    SensorFrame g = f;
    EXPECT_EQ(std::memcmp(g.data(), f.data(), 1021), 0);
}

TEST(SensorFrame, PositionIsTheLowSixBits)
{
    SensorFrame f;
    // The low byte 0xFF keeps only its low six bits as the position, 0x3F, while the suit number
    // starts at bit 8 and reads 0x0507.
    f.setSensorId(0x0507FFu);
    EXPECT_EQ(f.getSuitNumber(), 0x0507u);
    EXPECT_EQ(f.getSensorPosition(), 0x3Fu);
}

TEST(SensorFrame, VectorTravelsThroughAQueuedConnection)
{
    registerSensorFrameMetaTypes();
    // Qt looks up queued argument types by their name as text, so both spellings must be
    // registered.
    EXPECT_TRUE(QMetaType::isRegistered(QMetaType::type("vector<SensorFrame>")));
    EXPECT_TRUE(QMetaType::isRegistered(QMetaType::type("std::vector<SensorFrame>")));
    const QVariant v = QVariant::fromValue(std::vector<SensorFrame>(2));
    EXPECT_EQ(v.value<std::vector<SensorFrame>>().size(), 2u);
}

TEST(MotionCaptureSuit, StatusWordGloveFlagsAndSignalFromAnotherThread)
{
    MotionCaptureSuit suit(7);
    EXPECT_EQ(suit.getSensorStatusVec().size(), 47u);
    EXPECT_FALSE(suit.getIsLeftGloveOnline());
    suit.setGloveOnline(true, false);
    EXPECT_TRUE(suit.getIsLeftGloveOnline());
    EXPECT_FALSE(suit.getIsRightGloveOnline());

    int received = 0;
    std::uint32_t word = 0;
    QObject receiver;
    QObject::connect(&suit, &MotionCaptureSuit::sensorStatusChanged, &receiver,
                     [&](std::vector<MotionCaptureSuit::ZKR5SensorStatus> list) {
                         ++received;
                         word = list.at(3).statusWord();
                     },
                     Qt::QueuedConnection);
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list(5);
    list[3].setStatusWord(0x01020304u);
    list[3].raw[0] = 1;
    QThread* worker = QThread::create([&] { suit.setSensorStatusVec(list); });
    worker->start();
    // The worker uses the list and the suit by reference, so it must finish before either goes
    // away; the queued call then waits until processEvents runs it on this thread.
    worker->wait();
    delete worker;
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(word, 0x01020304u);
    const auto back = suit.getSensorStatusVec();
    // Storing five entries leaves the suit's list at 47.
    ASSERT_EQ(back.size(), 47u);
    std::uint32_t raw;
    std::memcpy(&raw, back[3].raw + 20, 4);
    EXPECT_EQ(raw, 0x01020304u);
    EXPECT_TRUE(suit.getOnlineStatusByIndexInSuit(3));
    EXPECT_FALSE(suit.getOnlineStatusByIndexInSuit(99));
}
