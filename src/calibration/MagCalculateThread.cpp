#include "calibration/MagCalculateThread.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// 32 direction cells: 8 azimuth sectors of 45 degrees times 4 elevation bands of equal area
// (edges at -30, 0 and +30 degrees), so that evenly spread directions fill them evenly. The outer
// edges lie beyond the value ranges of atan2 and atan.
std::vector<MagDirectionBin> makeDirectionBins()
{
    const double elevationEdges[5] = {-kPi / 2.0 - 0.01, -kPi / 6.0, 0.0, kPi / 6.0, kPi / 2.0 + 0.01};
    std::vector<MagDirectionBin> bins;
    for (int e = 0; e < 4; ++e) {
        for (int a = 0; a < 8; ++a) {
            const double low = a == 0 ? -kPi - 0.01 : -kPi + a * kPi / 4.0;
            const double high = a == 7 ? kPi + 0.01 : -kPi + (a + 1) * kPi / 4.0;
            bins.push_back({low, high, elevationEdges[e], elevationEdges[e + 1]});
        }
    }
    return bins;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MagSampleBuffer

void MagSampleBuffer::reset()
{
    for (auto& s : samples)
        s = {0.0f, 0.0f, 0.0f};
    writeIndex = 0;
    count = 0;
    correctionMatrix = {};
    centre = {};
    fitDone = 0;
}

void MagSampleBuffer::add(float x, float y, float z)
{
    samples[static_cast<std::size_t>(writeIndex)] = {x, y, z};
    if (writeIndex == Capacity - 1) {
        writeIndex = 0;
        count = Capacity;
    } else {
        ++writeIndex;
        if (count < Capacity)
            count = writeIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// MagCalculateThread

MagCalculateThread::MagCalculateThread(QObject* parent) : QThread(parent), m_directionBins(makeDirectionBins())
{
    for (auto& buffer : m_sampleBuffers)
        buffer = std::make_unique<MagSampleBuffer>();
}

MagCalculateThread::~MagCalculateThread()
{
    stop();
    wait();
}

void MagCalculateThread::stop() { m_running.store(false); }

void MagCalculateThread::addSample(int sensorIndex, float x, float y, float z)
{
    if (sensorIndex < 0 || sensorIndex >= SensorCount || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        ++m_dropped;
        return;
    }
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    m_sampleBuffers[static_cast<std::size_t>(sensorIndex)]->add(10.0f * x, 10.0f * y, 10.0f * z);
}

void MagCalculateThread::resetSensor(int sensorIndex)
{
    if (sensorIndex < 0 || sensorIndex >= SensorCount)
        return;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    m_sampleBuffers[static_cast<std::size_t>(sensorIndex)]->reset();
}

int MagCalculateThread::sampleCount(int sensorIndex) const
{
    if (sensorIndex < 0 || sensorIndex >= SensorCount)
        return 0;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    return m_sampleBuffers[static_cast<std::size_t>(sensorIndex)]->count;
}

int MagCalculateThread::writeIndex(int sensorIndex) const
{
    if (sensorIndex < 0 || sensorIndex >= SensorCount)
        return 0;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    return m_sampleBuffers[static_cast<std::size_t>(sensorIndex)]->writeIndex;
}

bool MagCalculateThread::fitResult(int sensorIndex, FitResult& out) const
{
    if (sensorIndex < 0 || sensorIndex >= SensorCount)
        return false;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    const MagSampleBuffer& b = *m_sampleBuffers[static_cast<std::size_t>(sensorIndex)];
    if (!b.fitDone)
        return false;
    out.correctionMatrix = b.correctionMatrix;
    out.centre = b.centre;
    return true;
}

void MagCalculateThread::processSensorAt(int sensorIndex)
{
    if (sensorIndex >= 0 && sensorIndex < SensorCount)
        processSensor(sensorIndex);
}

void MagCalculateThread::run()
{
    while (m_running.load()) {
        for (int k = 0; k < SensorCount; ++k) {
            if (!m_running.load())
                return;
            bool due = false;
            {
                std::lock_guard<std::mutex> lock(m_bufferMutex);
                const MagSampleBuffer& b = *m_sampleBuffers[static_cast<std::size_t>(k)];
                due = !b.fitDone && b.count > LoopMinSamples;
            }
            if (due)
                processSensor(k);
            QThread::msleep(1);
        }
        QThread::msleep(1);
    }
}

void MagCalculateThread::commit(int sensorIndex, const Eigen::Vector3d& centre, const Eigen::Matrix3d& w)
{
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    MagSampleBuffer& b = *m_sampleBuffers[static_cast<std::size_t>(sensorIndex)];
    for (int i = 0; i < 3; ++i)
        b.centre[static_cast<std::size_t>(i)] = static_cast<float>(centre(i));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            b.correctionMatrix[static_cast<std::size_t>(3 * r + c)] = static_cast<float>(w(r, c));
    }
    b.fitDone = 1;
}

void MagCalculateThread::processSensor(int sensorIndex)
{
    std::vector<std::array<float, 3>> copy;
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(m_bufferMutex);
        const MagSampleBuffer& b = *m_sampleBuffers[static_cast<std::size_t>(sensorIndex)];
        if (b.fitDone)
            return;
        n = b.count;
        if (n < MinFitSamples)
            return;
        // The fit reads the first n samples only: a ring that has not wrapped holds no others.
        copy.assign(b.samples.begin(), b.samples.begin() + n);
    }

    Eigen::Vector3d centre;
    Eigen::Matrix3d w;
    if (!fitEllipsoid(copy, n, centre, w))
        return;

    // Direction of every sample on the corrected sphere, and the cells they fall in.
    std::vector<std::vector<int>> binned(m_directionBins.size());
    for (int i = 0; i < n; ++i) {
        const auto& s = copy[static_cast<std::size_t>(i)];
        const Eigen::Vector3d u = w * (Eigen::Vector3d(s[0], s[1], s[2]) - centre);
        const double azimuth = std::atan2(u.y(), u.x());
        const double elevation = std::atan(u.z() / std::sqrt(u.y() * u.y() + u.x() * u.x()));
        for (std::size_t k = 0; k < m_directionBins.size(); ++k) {
            if (m_directionBins[k].contains(azimuth, elevation)) {
                binned[k].push_back(i);
                break;
            }
        }
    }
    int sparse = 0;
    for (const auto& bin : binned) {
        if (static_cast<int>(bin.size()) < SparseBinLimit)
            ++sparse;
    }

    if (sparse <= MaxSparseBins) {
        // Refit on an even selection of at most 50 samples per cell, so that densely sampled
        // directions do not outweigh the rest.
        for (int attempt = 0; attempt < RefitAttempts; ++attempt) {
            std::vector<std::array<float, 3>> selection;
            for (const auto& bin : binned) {
                const int size = static_cast<int>(bin.size());
                const int step = size / SparseBinLimit;
                if (step == 0) {
                    for (int index : bin)
                        selection.push_back(copy[static_cast<std::size_t>(index)]);
                    continue;
                }
                for (int k = 0; k < SparseBinLimit; ++k) {
                    int j = step * k + attempt;
                    if (j > size - 1)
                        j -= size;
                    selection.push_back(copy[static_cast<std::size_t>(bin[static_cast<std::size_t>(j)])]);
                }
            }
            Eigen::Vector3d refitCentre;
            Eigen::Matrix3d refitW;
            if (fitEllipsoid(selection, static_cast<int>(selection.size()), refitCentre, refitW)) {
                commit(sensorIndex, refitCentre, refitW);
                return;
            }
        }
        commit(sensorIndex, centre, w);
        return;
    }
    // Poor coverage: wait for more samples, unless the ring is already full.
    if (n == MagSampleBuffer::Capacity)
        commit(sensorIndex, centre, w);
}

bool MagCalculateThread::fitEllipsoid(const std::vector<std::array<float, 3>>& samples, int n,
                                      Eigen::Vector3d& centreOut, Eigen::Matrix3d& correctionOut)
{
    if (n < 10 || n > static_cast<int>(samples.size()))
        return false;
    Eigen::MatrixXd d(n, 10);
    for (int i = 0; i < n; ++i) {
        const double x = samples[static_cast<std::size_t>(i)][0];
        const double y = samples[static_cast<std::size_t>(i)][1];
        const double z = samples[static_cast<std::size_t>(i)][2];
        d.row(i) << x * x, y * y, z * z, x * y, x * z, y * z, x, y, z, 1.0;
    }
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(10, 10);
    c(0, 1) = c(1, 0) = 2.0;
    c(3, 3) = -1.0;

    const Eigen::MatrixXd s = d.transpose() * d;
    if (!s.allFinite())
        return false;
    Eigen::EigenSolver<Eigen::MatrixXd> sSolver(s, false);
    if (sSolver.info() != Eigen::Success)
        return false;
    const Eigen::VectorXcd sValues = sSolver.eigenvalues();
    for (int i = 0; i < sValues.size(); ++i) {
        if (sValues(i).imag() != 0.0 || sValues(i).real() <= 0.0)
            return false;
    }

    Eigen::EigenSolver<Eigen::MatrixXd> solver(s.inverse() * c, true);
    if (solver.info() != Eigen::Success)
        return false;
    const Eigen::VectorXd values = solver.eigenvalues().real();
    int best = 0;
    for (int i = 1; i < values.size(); ++i) {
        if (values(i) > values(best))
            best = i;
    }
    if (!(values(best) > 0.0))
        return false;
    Eigen::VectorXd q = solver.eigenvectors().col(best).real();

    const double w = q.dot(c * q);
    if (!(w >= 0.0))
        return false;
    auto quadric = [](const Eigen::VectorXd& v) {
        Eigen::Matrix3d a;
        a << v(0), v(3) / 2.0, v(4) / 2.0, v(3) / 2.0, v(1), v(5) / 2.0, v(4) / 2.0, v(5) / 2.0, v(2);
        return a;
    };
    if (!(quadric(q).determinant() * q(0) > 0.0))
        return false;
    q *= std::sqrt(1.0 / w);
    const Eigen::Matrix3d a = quadric(q);
    const Eigen::Vector3d b(q(6) / 2.0, q(7) / 2.0, q(8) / 2.0);
    const double constant = q(9);

    const Eigen::Vector3d centre = -a.inverse() * b;
    const double k = 1.0 / (centre.dot(a * centre) - constant);
    const Eigen::Matrix3d m = SphereRadius * SphereRadius * k * a;
    // Only a positive definite M describes an ellipsoid; anything else has no square root.
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> definite(m, Eigen::EigenvaluesOnly);
    if (!m.allFinite() || definite.info() != Eigen::Success || !(definite.eigenvalues().minCoeff() > 0.0))
        return false;

    Eigen::JacobiSVD<Eigen::MatrixXd> svd(Eigen::MatrixXd(m), Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd roots = svd.singularValues().cwiseSqrt();
    const Eigen::MatrixXd u = svd.matrixU();
    const Eigen::Matrix3d correction = u * roots.asDiagonal() * u.inverse();
    if (!centre.allFinite() || !correction.allFinite())
        return false;
    centreOut = centre;
    correctionOut = correction;
    return true;
}
