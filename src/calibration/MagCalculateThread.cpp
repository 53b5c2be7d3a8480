#include "calibration/MagCalculateThread.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <Eigen/QR>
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

using Vector10d = Eigen::Matrix<double, 10, 1>;
using Matrix10d = Eigen::Matrix<double, 10, 10>;

// Singular values of the design matrix below this fraction of the largest count as zero. Single
// precision samples of a perfect ellipsoid stay near 1e-7 of it, a magnetometer's own resolution
// (whole raw units) far above it.
constexpr double kRankTolerance = 1e-6;
// The smallest eigenvalue of a definite matrix, as a fraction of the largest, that is not taken
// for rounding (an ellipsoid 10,000 times longer than wide).
constexpr double kDefiniteTolerance = 1e-8;

// The constraint 4 q_xx q_yy - q_xy^2 = 1 as a quadratic form q^T C q; every ellipsoid meets it
// once its coefficients are scaled.
Matrix10d constraintMatrix()
{
    Matrix10d c = Matrix10d::Zero();
    c(0, 1) = c(1, 0) = 2.0;
    c(3, 3) = -1.0;
    return c;
}

// The quadric q . (x^2, y^2, z^2, xy, xz, yz, x, y, z, 1) = 0 nearest to the points in the least
// squares of q's values at them (S = D^T D), under the constraint: the eigenvector of S^-1 C with
// the largest eigenvalue. It is computed from the singular values and vectors of D (through its
// triangular factor), S = V Sigma^2 V^T, as that of the symmetric Sigma^-1 V^T C V Sigma^-1, whose
// only positive eigenvalue it is. Points exactly on a quadric (no noise) make S singular: its one
// null vector is then the quadric. More than one null vector: the points fix no quadric (too few
// distinct points, all in a plane, on a line).
bool fitQuadric(const Eigen::MatrixX3d& p, Vector10d& q)
{
    Eigen::Matrix<double, Eigen::Dynamic, 10> d(p.rows(), 10);
    for (Eigen::Index i = 0; i < p.rows(); ++i) {
        const double x = p(i, 0), y = p(i, 1), z = p(i, 2);
        d.row(i) << x * x, y * y, z * z, x * y, x * z, y * z, x, y, z, 1.0;
    }
    const Matrix10d r = Eigen::HouseholderQR<Eigen::Matrix<double, Eigen::Dynamic, 10>>(d)
                            .matrixQR()
                            .topRows<10>()
                            .triangularView<Eigen::Upper>();
    const Eigen::JacobiSVD<Matrix10d> svd(r, Eigen::ComputeFullV);
    const Vector10d sigma = svd.singularValues();
    if (!sigma.allFinite() || !(sigma(0) > 0.0))
        return false;
    const int nullity = static_cast<int>((sigma.array() <= kRankTolerance * sigma(0)).count());
    if (nullity > 1)
        return false;
    if (nullity == 1) {
        q = svd.matrixV().col(9);
        return true;
    }
    const Matrix10d whiten = svd.matrixV() * sigma.cwiseInverse().asDiagonal();
    const Eigen::SelfAdjointEigenSolver<Matrix10d> eigen(whiten.transpose() * constraintMatrix() * whiten);
    if (eigen.info() != Eigen::Success || !(eigen.eigenvalues()(9) > 0.0))
        return false;
    q = whiten * eigen.eigenvectors().col(9);
    return q.allFinite();
}

// The centre c and matrix M of the ellipsoid (p - c)^T M (p - c) = 1 that the quadric q
// describes; false for any other quadric (one that does not meet the constraint, a quadratic part
// that is not definite, an ellipsoid with no real points).
bool ellipsoidOfQuadric(Vector10d q, Eigen::Vector3d& centre, Eigen::Matrix3d& m)
{
    if (!(q.dot(constraintMatrix() * q) > 0.0))
        return false;
    if (q(0) < 0.0)
        q = -q;
    Eigen::Matrix3d a;
    a << q(0), q(3) / 2.0, q(4) / 2.0, q(3) / 2.0, q(1), q(5) / 2.0, q(4) / 2.0, q(5) / 2.0, q(2);
    const Eigen::Vector3d b(q(6) / 2.0, q(7) / 2.0, q(8) / 2.0);
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(a);
    const Eigen::Vector3d values = eigen.eigenvalues();
    if (eigen.info() != Eigen::Success || !(values(0) > kDefiniteTolerance * values(2)))
        return false;
    centre = -(eigen.eigenvectors() * values.cwiseInverse().asDiagonal() * eigen.eigenvectors().transpose()) * b;
    const double level = centre.dot(a * centre) - q(9);
    if (!(level > 0.0))
        return false;
    m = a / level;
    return centre.allFinite() && m.allFinite();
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
    Eigen::MatrixX3d points(n, 3);
    for (int i = 0; i < n; ++i) {
        const auto& s = samples[static_cast<std::size_t>(i)];
        points.row(i) << s[0], s[1], s[2];
    }
    if (!points.allFinite())
        return false;
    // The fit works on the samples moved to their mean and scaled to a root-mean-square distance
    // of 1 from it, so that the design matrix's columns (squares, products, coordinates and 1)
    // are of like size and no digits are lost to the field's offset.
    const Eigen::RowVector3d mean = points.colwise().mean();
    points.rowwise() -= mean;
    const double scale = std::sqrt(points.rowwise().squaredNorm().mean());
    if (!(scale > 0.0) || !std::isfinite(scale))
        return false;
    points /= scale;

    Eigen::Matrix<double, 10, 1> q;
    if (!fitQuadric(points, q))
        return false;
    Eigen::Vector3d centre;
    Eigen::Matrix3d m;
    if (!ellipsoidOfQuadric(q, centre, m))
        return false;
    // Back to fitting units: m = mean + scale p.
    centre = mean.transpose() + scale * centre;
    m *= SphereRadius * SphereRadius / (scale * scale);
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> root(m);
    if (root.info() != Eigen::Success || !(root.eigenvalues().minCoeff() > 0.0))
        return false;
    const Eigen::Matrix3d correction =
        root.eigenvectors() * root.eigenvalues().cwiseSqrt().asDiagonal() * root.eigenvectors().transpose();
    if (!centre.allFinite() || !correction.allFinite())
        return false;
    centreOut = centre;
    correctionOut = correction;
    return true;
}
