/*
 * Forwards the calibration's device calls to a network receiver and a card monitor, which each
 * method fetches through the virtual receiver() and monitor() and checks for null. Suit and
 * tracker calls go to the receiver, commands and router queries to the monitor. The context
 * variant overrides just those two getters, so the forwarding code is shared.
 */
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
        // Looked up on every call and not cached, so a receiver registered or removed later is
        // noticed at the next call.
        const GlobalContext* context = GlobalContext::existingInstance();
        return context ? context->getLlnet() : nullptr;
    }
    llnetcardmonitor* monitor() const override
    {
        const GlobalContext* context = GlobalContext::existingInstance();
        return context ? context->getLlnetcardmonitor() : nullptr;
    }
};

// Holds no device pointers of its own: the inherited ones stay null and are bypassed by the
// overridden getters.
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
    // The array starts with the caller's position, so if the receiver writes nothing, the same
    // values are copied back.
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

void NetCalibrationDevices::setSuitTrackerLocRotation(std::uint32_t suitNumber, const float degrees[3])
{
    if (llnet* r = receiver())
        r->setSuitTrackerLocRotation(suitNumber, degrees);
}

void NetCalibrationDevices::bindTrackerToSuit(std::uint32_t suitNumber, const QString& serial)
{
    if (llnet* r = receiver())
        r->bindTrackerToSuit(suitNumber, serial);
}

void NetCalibrationDevices::unbindTrackerFromSuit(std::uint32_t suitNumber)
{
    if (llnet* r = receiver())
        r->unbindTrackerFromSuit(suitNumber);
}

bool NetCalibrationDevices::routerChannels(std::uint32_t suitNumber, std::vector<int>& channels) const
{
    // Cleared before any test, so a false return always leaves an empty list and no channels of an
    // earlier suit.
    channels.clear();
    const llnetcardmonitor* m = monitor();
    int card = -1;
    int router = -1;
    // The suit is first resolved to a card and router index, which then select the group to read;
    // failure of either step ends the query.
    if (!m || !m->findRouterOfSuit(suitNumber, card, router))
        return false;
    RemoteKD3440_TypeDef group;
    if (!m->getRouterInfo(card, router, &group))
        return false;
    for (const ChildRouter_TypeDef& child : group.childs)
        channels.push_back(static_cast<int>(child.wifiChannel));
    return true;
}
