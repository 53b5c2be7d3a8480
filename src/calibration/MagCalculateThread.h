#pragma once
// Magnetometer calibration fit: collects the magnetometer samples of the 17 body sensors of one
// suit and, per sensor, fits an ellipsoid to them once enough have been gathered. A fit gives a
// 3 x 3 correction matrix W and a centre c that map the fitted ellipsoid onto a sphere:
// |W (m - c)| = 480 in fitting units (raw magnetometer value x 10). A fit is committed when the
// samples cover most directions (at most 5 of the 32 direction cells hold fewer than 50 samples),
// or, with poor coverage, once the sensor's ring of 6000 samples is full.
//
// Threads: the GUI thread adds samples and resets sensors; the fitting thread (run) copies a
// sensor's samples under the buffer mutex, fits outside it and commits the result under it.
// Every accessor below takes the mutex; results cross by value. stop() ends the loop within one
// sensor step; the destructor stops and joins the thread before the buffers go.

#include <Eigen/Core>

#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The sample ring of one sensor and its last committed fit (guarded by the thread's mutex).
struct MagSampleBuffer
{
    static constexpr int Capacity = 6000;

    std::vector<std::array<float, 3>> samples = std::vector<std::array<float, 3>>(Capacity);  // fitting units
    int writeIndex = 0;  // slot of the next sample
    int count = 0;       // samples stored, Capacity once the ring has wrapped
    std::array<float, 9> correctionMatrix{};  // W, row-major
    std::array<float, 3> centre{};            // c
    std::uint8_t fitDone = 0;

    void reset();
    void add(float x, float y, float z);
};

// A cell of directions: azimuth (atan2) and elevation (atan) strictly inside both ranges.
struct MagDirectionBin
{
    double azimuthMin, azimuthMax, elevationMin, elevationMax;
    bool contains(double azimuth, double elevation) const
    {
        return azimuth > azimuthMin && azimuth < azimuthMax && elevation > elevationMin && elevation < elevationMax;
    }
};

class MagCalculateThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 17;
    static constexpr int MinFitSamples = 2000;
    static constexpr int LoopMinSamples = 100;
    static constexpr int SparseBinLimit = 50;
    static constexpr int MaxSparseBins = 5;
    static constexpr int RefitAttempts = 5;
    static constexpr double SphereRadius = 480.0;

    struct FitResult
    {
        std::array<float, 9> correctionMatrix{};
        std::array<float, 3> centre{};
    };

    explicit MagCalculateThread(QObject* parent = nullptr);
    ~MagCalculateThread() override;

    // Stores (10x, 10y, 10z) for a sensor 0..16; other indexes and non-numbers are dropped.
    void addSample(int sensorIndex, float x, float y, float z);
    // Starts a sensor's collection again (MagSampleBuffer::reset).
    void resetSensor(int sensorIndex);
    int sampleCount(int sensorIndex) const;
    int writeIndex(int sensorIndex) const;
    // The committed fit of a sensor; false while there is none.
    bool fitResult(int sensorIndex, FitResult& out) const;
    int droppedSamples() const { return m_dropped.load(); }

    // Runs processSensor for a sensor at once, in the caller's thread.
    void processSensorAt(int sensorIndex);
    // Clears the run flag; the loop ends within one sensor step.
    void stop();
    bool isRunning() const { return m_running.load(); }

    const std::vector<MagDirectionBin>& directionBins() const { return m_directionBins; }

    // The ellipsoid fit of the first n samples (fitting units): centre c and W, the symmetric
    // square root of 480^2 M for the fitted ellipsoid (m - c)^T M (m - c) = 1. The samples are
    // centred and scaled before the fit, so its outcome does not hang on their offset or size;
    // samples exactly on an ellipsoid give that ellipsoid. False when they fix no ellipsoid: fewer
    // than 10, a value that is not a number, all in a plane or on a line, on a quadric of another
    // kind.
    static bool fitEllipsoid(const std::vector<std::array<float, 3>>& samples, int n, Eigen::Vector3d& centre,
                             Eigen::Matrix3d& correction);

protected:
    void run() override;

private:
    void processSensor(int sensorIndex);
    void commit(int sensorIndex, const Eigen::Vector3d& centre, const Eigen::Matrix3d& correction);

    std::atomic<bool> m_running{true};
    std::array<std::unique_ptr<MagSampleBuffer>, SensorCount> m_sampleBuffers;
    std::vector<MagDirectionBin> m_directionBins;
    mutable std::mutex m_bufferMutex;
    std::atomic<int> m_dropped{0};
};
