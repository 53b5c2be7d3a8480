#pragma once
// Time-stamped foot reports of the two foot sensors (sensor types 14 LeftFoot and 17 RightFoot)
// between the network intake, which appends them, and the pose step, which samples both feet at
// its pose time.
// Thread rule: addSample runs on the capture thread, sampleFeet/setCurrentTime on the pose
// thread, clear on the thread that starts a calibration. The buffer mutex guards the queue map
// for the whole of addSample, sampleFeet and clear; each queue's mutex guards its samples and
// cursor. Lock order: buffer, then queue.
// The buffer holds no reference to its owning actor (the actor owns the buffer).

#include <osg/Vec3f>

#include <mutex>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct FootReportSample
{
    double time = 0.0;
    std::int32_t statusFlag = 0;
    osg::Vec3f footReport{0, 0, 0};
    std::uint32_t frameNumber = 0;
    std::int16_t footCondition = 0;
    std::int16_t footPhase = 0;
    osg::Vec3f footReportA{0, 0, 0};
    osg::Vec3f footReportB{0, 0, 0};
    float footValueA = 0.0f;
    float footValueB = 0.0f;

    void set(double t, std::int32_t status, const osg::Vec3f& report, std::uint32_t frame, std::int16_t condition,
             std::int16_t phase, const osg::Vec3f& a, const osg::Vec3f& b, float valueA, float valueB);
};

class FootReportQueue
{
public:
    static constexpr int TrimAt = 8999;

    void append(const FootReportSample& s);
    // Interpolated report at time t; past the newest sample the newest one whole. An empty queue
    // leaves out unchanged and returns false.
    bool sampleAt(double t, FootReportSample& out);

    int size() const;
    int cursor() const;

private:
    mutable std::mutex m_mutex;
    osg::Vec3f m_lastGood{0, 0, 0};  // pose thread only
    std::vector<FootReportSample> m_samples;
    int m_cursor = 1;
};

class FootReportBuffer
{
public:
    static constexpr int LeftFootKey = 14;
    static constexpr int RightFootKey = 17;

    FootReportBuffer() = default;
    ~FootReportBuffer();
    FootReportBuffer(const FootReportBuffer&) = delete;
    FootReportBuffer& operator=(const FootReportBuffer&) = delete;

    // Keys other than 14 and 17 are ignored.
    void addSample(double time, std::uint32_t frameNumber, std::int32_t sensorKey, std::int32_t statusFlag,
                   const osg::Vec3f& footReport, std::uint16_t condition, std::uint16_t phase,
                   const osg::Vec3f& vectorA, const osg::Vec3f& vectorB, float valueA, float valueB);
    // A foot without samples leaves its record as given.
    void sampleFeet(double time, FootReportSample& left, FootReportSample& right);
    void clear();
    void setCurrentTime(double time);
    double currentTime() const;
    // Number of samples of a foot (0 when it has no queue).
    int sampleCount(std::int32_t sensorKey) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::int32_t, std::unique_ptr<FootReportQueue>> m_queues;
    double m_currentTime = 0.0;
};
