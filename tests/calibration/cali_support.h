#pragma once
// Helpers of the calibration tests: a recording view, a host and devices standing in for the
// application, a live actor on a controlled clock, and a synthetic wearer whose sensors sit at
// known mounting rotations on a skeleton whose segments stand upright at a known heading in the
// I-Pose.

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/CalibrationHost.h"
#include "calibration/CalibrationView.h"
#include "calibration/StandPosSequence.h"
#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <osg/Quat>
#include <osg/Timer>
#include <osg/Vec3f>

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace cali_test {

constexpr double kPi = 3.14159265358979323846;
inline double deg(double radians) { return radians * 180.0 / kPi; }
inline double rad(double degrees) { return degrees * kPi / 180.0; }

inline QString modelPath() { return QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc"); }

// a (x) b as osg::Quat.
inline osg::Quat mul(const osg::Quat& a, const osg::Quat& b) { return b * a; }
inline osg::Quat axisAngle(double degrees, const osg::Vec3d& axis) { return osg::Quat(rad(degrees), axis); }
// Angle between two rotations in degrees (q and -q alike).
inline double angleBetween(const osg::Quat& a, const osg::Quat& b)
{
    const double dot = std::fabs(a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w()) /
                       std::sqrt(a.length2() * b.length2());
    return deg(2.0 * std::acos(std::min(1.0, dot)));
}
inline osg::Quat randomRotation(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    osg::Quat q(n(rng), n(rng), n(rng), n(rng));
    return q / std::sqrt(q.length2());
}
// Equal bit patterns of every component (the previous calibration kept exactly).
inline bool sameBits(const osg::Quat& a, const osg::Quat& b)
{
    return std::memcmp(&a, &b, sizeof(osg::Quat)) == 0;
}

// Captures the calibration's console text for the life of the object.
struct ConsoleCapture
{
    QByteArray text;
    ConsoleCapture()
    {
        CalibrationConsole::setSink([this](const QByteArray& t) { text += t; });
    }
    ~ConsoleCapture() { CalibrationConsole::setSink({}); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    int count(const char* line) const { return text.count(line); }
};

// Everything the sequence shows, as it stands after the last call.
struct RecordingView : CalibrationView
{
    QString status;
    int statusPx = 0;
    QString tips;
    std::array<int, IndicatorCount> progress{};
    QStringList pictures;
    int sounds = 0;
    QStringList messages;
    QStringList messageStyles;
    std::map<int, bool> checks;
    QStringList gaitTexts;
    QString statusBar;
    int statusBarMs = 0;
    std::function<void()> onStatus;

    void setStatusText(const QString& text, int px) override
    {
        status = text;
        statusPx = px;
        if (onStatus)
            onStatus();
    }
    void setTipsText(const QString& text) override { tips = text; }
    void setProgress(Indicator which, int value) override { progress[which] = value; }
    void showPicture(const QString& path) override { pictures << path; }
    void playSound(const QString&) override { ++sounds; }
    void showInformation(const QString& text, const QString& style) override
    {
        messages << text;
        messageStyles << style;
    }
    void setStepChecked(Step step, bool checked) override { checks[step] = checked; }
    void setGaitButtonText(const QString& text) override { gaitTexts << text; }
    void showStatusBarMessage(const QString& text, int ms) override
    {
        statusBar = text;
        statusBarMs = ms;
    }
};

struct FakeHost : CalibrationHost
{
    std::map<std::uint32_t, QSharedPointer<ActorItem>> items;
    bool recording = false;
    int mode = 0;
    int switches = 0;

    QWeakPointer<ActorItem> getActorItems(std::uint32_t suit) const override
    {
        const auto it = items.find(suit);
        return it == items.end() ? QWeakPointer<ActorItem>() : it->second.toWeakRef();
    }
    bool isRecording() const override { return recording; }
    int viewMode() const override { return mode; }
    void switchToLive() override
    {
        ++switches;
        mode = 0;
    }
};

struct Sent
{
    QString json;
    std::uint32_t suit;
    std::uint8_t target;
};

struct FakeDevices : CalibrationDevices
{
    std::vector<Sent> sent;
    std::map<std::uint32_t, MotionCaptureSuit*> suits;
    osg::Vec3f trackerRaw{0, 0, 0};
    bool trackerBound = false;
    std::vector<osg::Vec3f> origins;

    void sendJson(const QString& json, std::uint32_t suit, std::uint8_t target) override
    {
        sent.push_back({json, suit, target});
    }
    MotionCaptureSuit* findSuit(std::uint32_t suit) const override
    {
        const auto it = suits.find(suit);
        return it == suits.end() ? nullptr : it->second;
    }
    void getSuitTrackerRawLocation(std::uint32_t, osg::Vec3f& p) const override
    {
        if (trackerBound)
            p = trackerRaw;
    }
    void setSuitTrackerLocOrigin(std::uint32_t, const osg::Vec3f& p) override { origins.push_back(p); }
};

// A controllable clock for an actor's channels, in seconds.
struct ChannelClock
{
    double nowS = 10.0;
    osg::Timer_t tick() const { return static_cast<osg::Timer_t>(nowS / osg::Timer::instance()->getSecondsPerTick()); }
};

// A live actor of one suit with its connection and list item.
struct LiveRig
{
    std::uint32_t suit;
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    QSharedPointer<ActorItem> item;
    ChannelClock clock;
    bool loaded = false;

    explicit LiveRig(std::uint32_t suitNumber) : suit(suitNumber)
    {
        connection.reset(new ModelConnection);
        loaded = connection->load(modelPath());
        connection->setSuitNumber(suit);
        ActorCreateInfo info;
        info.name = QStringLiteral("Actor %1").arg(suit);
        info.suitNumber = suit;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->setTickSource([this] { return clock.tick(); });
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        SuitCreatePolity policy = SuitPolicyLiveSuit;
        item.reset(new ActorItem(nullptr, suit, policy, info.name));
        item->setModelConnection(connection);
    }
    ~LiveRig() { actor->detachConnection(); }
    LiveRig(const LiveRig&) = delete;
    LiveRig& operator=(const LiveRig&) = delete;

    ModelConnectionItem* entry(int sensorIndex) const { return connection->findItemBySensor(sensorIndex); }
    void calibration(int sensorIndex, osg::Quat& reference, osg::Quat& body) const
    {
        osg::Quat pose;
        connection->getItemCalibration(entry(sensorIndex), reference, body, pose);
    }
    // S * R^-1 * q * S^-1 of a sensor's entry.
    osg::Quat calibrated(int sensorIndex, const osg::Quat& q) const
    {
        osg::Quat r, s;
        calibration(sensorIndex, r, s);
        return ModelConnection::calibratedOrientation(q, r, s);
    }
};

// One sensor sample as a frame of the suit.
struct SensorSample
{
    osg::Quat orientation;                 // sensor to world
    osg::Vec3f accel{0, 0, 1};             // g, sensor axes
    float nodeAngle = 0.0f;                // degrees
    std::uint8_t caliStatus = 1;
    std::uint8_t disturbed = 0;
};

inline SensorFrame makeFrame(std::uint32_t suit, int position, std::uint32_t frameNumber, const SensorSample& s)
{
    SensorFrame f;
    f.setSensorId(suit, static_cast<std::uint32_t>(position));
    f.setFrameNumber(frameNumber);
    f.setQuaternionWxyz(float(s.orientation.w()), float(s.orientation.x()), float(s.orientation.y()),
                        float(s.orientation.z()));
    const float a[3] = {s.accel.x(), s.accel.y(), s.accel.z()};
    f.setAccel(a);
    f.setNodeAngle(s.nodeAngle);
    f.setCaliStatus(s.caliStatus);
    f.setDisturbFlag(s.disturbed);
    return f;
}

// A sequence bound to a rig's actor, with its view, host and devices, on a controlled clock.
struct SequenceRig
{
    LiveRig rig;
    RecordingView view;
    FakeHost host;
    FakeDevices devices;
    double timerNowMs = 1000.0;
    std::uint32_t tickCount = 51234;  // the device command's millisecond tick count
    std::unique_ptr<StandPosSequence> seq;

    explicit SequenceRig(std::uint32_t suit, int policy = 1) : rig(suit)
    {
        seq = std::make_unique<StandPosSequence>(nullptr, [this] { return timerNowMs; });
        seq->setView(&view);
        seq->setHost(&host);
        seq->setDevices(&devices);
        seq->setTickCountSource([this] { return tickCount; });
        host.items[suit] = rig.item;
        seq->setActorModel(rig.actor);
        seq->bind(suit, policy, 0);
    }

    // One timer pass 10 ms later (frames delivered first by feed, if given).
    void pass(const std::function<void()>& feed = {})
    {
        if (feed)
            feed();
        timerNowMs += 10.0;
        tickCount += 10;
        seq->timer().runPass();
    }
    void passes(int n, const std::function<void()>& feed = {})
    {
        for (int i = 0; i < n; ++i)
            pass(feed);
    }
    // Runs until the calibration has ended (or limit passes).
    int runToEnd(const std::function<void()>& feed = {}, int limit = 10000)
    {
        int n = 0;
        while (seq->isCalibrating() && n < limit) {
            pass(feed);
            ++n;
        }
        return n;
    }
};

}  // namespace cali_test

// What the status shows for a row of the tables: a pose ("Z-Pose") as its sentence, a countdown
// ("3>I-Pose") as its seconds and the pose that follows, anything else as it is.
inline QString shownStatus(const char* row)
{
    const QString text = QString::fromUtf8(row);
    const int next = text.indexOf(QLatin1Char('>'));
    if (next > 0)
        return QStringLiteral("%1 秒后 · %2").arg(text.left(next), StandPosSequence::poseInstruction(text.mid(next + 1)));
    const QString pose = StandPosSequence::poseInstruction(text);
    return pose.isEmpty() ? text : pose;
}
