// The actor's calibration hooks: the raw sensor frames a calibration reads, pausing the pose step
// while it runs, the two calibration poses, the limb-axis calibration, the sensors' status words,
// and the finger angles the calibration panel sets on the finger solvers.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/FootReportBuffer.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"

#include <mutex>

void ActorModel::storeRawSensorFrame(const SensorFrame& frame)
{
    if (frame.getSensorPosition() >= static_cast<std::uint32_t>(MaxSensorPositions))
        return;
    SensorFrame copy(frame);
    std::lock_guard<std::mutex> lock(m_rawMutex);
    const std::uint32_t id = frame.getSensorId();
    const auto it = m_rawFrames.find(id);
    const std::uint32_t count = (it != m_rawFrames.end() ? it->second.getFirstWord() : frame.getFirstWord()) + 1;
    copy.setFirstWord(count);
    m_rawFrames[id] = copy;
}

void ActorModel::copySensorFrames(std::uint32_t suitNumber, SensorFrame* out, std::uint32_t& count, bool takeOut,
                                  std::uint32_t capacity)
{
    count = 0;
    if (!out)
        return;
    std::lock_guard<std::mutex> lock(m_rawMutex);
    for (auto& entry : m_rawFrames) {
        if (count >= capacity)
            break;
        SensorFrame& f = entry.second;
        if (f.getSuitNumber() != suitNumber || f.getFirstWord() == 0)
            continue;
        out[count++] = f;
        if (takeOut)
            f.setFirstWord(0);
    }
}

void ActorModel::beginCalibration()
{
    m_callback->pause();
    m_poseReady.store(0);
    m_calibrating.store(1);
    if (m_footBuffer)
        m_footBuffer->clear();
}

void ActorModel::setCaliPoseQuatsA(const std::array<QuatWXYZ, 5>& quats) { m_caliA.quats = quats; }
void ActorModel::setCaliPoseQuatsB(const std::array<QuatWXYZ, 5>& quats) { m_caliB.quats = quats; }

void ActorModel::calibrateLimbAxes(bool enable) { m_solver->calibrateLimbAxes(enable, m_caliA, m_caliB); }

void ActorModel::markSensorLayoutValid() { m_solver->setSensorLayoutValid(1); }

void ActorModel::getSensorStatusWords(std::uint32_t* words, std::uint32_t count) const
{
    if (!words)
        return;
    // The words come from the suit object this actor's frames arrive through (set by the network
    // receiver or the actor list), not from a lookup in the USB device library: the library knows
    // only suits on its own receiver, so it would give zeros for a suit streaming over the
    // network.
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list;
    if (MotionCaptureSuit* suit = m_suit.load())
        list = suit->getSensorStatusVec();
    for (std::uint32_t i = 0; i < count; ++i)
        words[i] = i < list.size() ? list[i].statusWord() : 0u;
}

std::array<FingerSolver*, 5> ActorModel::handSolvers(bool left) const
{
    const std::size_t base = left ? 0 : 5;
    return {m_fingers[base].get(), m_fingers[base + 1].get(), m_fingers[base + 2].get(), m_fingers[base + 3].get(),
            m_fingers[base + 4].get()};
}

void ActorModel::setThumbFigureAngle(const int left[3], const int right[3])
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    if (left)
        m_fingers[0]->setPoseAngles(false, static_cast<float>(left[0]), true, static_cast<float>(left[1]), false,
                                    static_cast<float>(left[2]));
    if (right)
        m_fingers[5]->setPoseAngles(false, static_cast<float>(right[0]), true, static_cast<float>(right[1]), false,
                                    static_cast<float>(right[2]));
}

void ActorModel::setFigureFistAngle(float left, float right)
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (FingerSolver* f : handSolvers(true))
        f->setFistAngle(left);
    for (FingerSolver* f : handSolvers(false))
        f->setFistAngle(right);
}

void ActorModel::setFigureStretchAngle(float left, float right)
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (FingerSolver* f : handSolvers(true))
        f->setStretchAngle(left);
    for (FingerSolver* f : handSolvers(false))
        f->setStretchAngle(right);
}

void ActorModel::saveBothGloveCaliParams()
{
    saveGloveCaliParam(true, false);
    saveGloveCaliParam(false, true);
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (auto& f : m_fingers)
        f->needsSave = false;
}
