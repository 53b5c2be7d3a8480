#include "calibration/CalibrationDevices.h"

#include "core/GlobalContext.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"

namespace {

// The receiver and the card monitor registered in the application context now.
class ContextDevices : public NetCalibrationDevices
{
protected:
    llnet* receiver() const override
    {
        const GlobalContext* context = GlobalContext::existingInstance();
        return context ? context->getLlnet() : nullptr;
    }
    llnetcardmonitor* monitor() const override
    {
        const GlobalContext* context = GlobalContext::existingInstance();
        return context ? context->getLlnetcardmonitor() : nullptr;
    }
};

ContextDevices g_contextDevices;

}  // namespace

CalibrationDevices* CalibrationDevices::contextDevices() { return &g_contextDevices; }

void NetCalibrationDevices::sendJson(const QString& json, std::uint32_t suitNumber, std::uint8_t target)
{
    if (llnetcardmonitor* m = monitor())
        m->sendJson(json, suitNumber, target);
}

MotionCaptureSuit* NetCalibrationDevices::findSuit(std::uint32_t suitNumber) const
{
    const llnet* r = receiver();
    return r ? r->findSuit(suitNumber) : nullptr;
}

void NetCalibrationDevices::getSuitTrackerRawLocation(std::uint32_t suitNumber, osg::Vec3f& position) const
{
    const llnet* r = receiver();
    if (!r)
        return;
    float p[3] = {position.x(), position.y(), position.z()};
    r->getSuitTrackerRawLocation(suitNumber, p);
    position.set(p[0], p[1], p[2]);
}

void NetCalibrationDevices::setSuitTrackerLocOrigin(std::uint32_t suitNumber, const osg::Vec3f& position)
{
    if (llnet* r = receiver()) {
        const float p[3] = {position.x(), position.y(), position.z()};
        r->setSuitTrackerLocOrigin(suitNumber, p);
    }
}
