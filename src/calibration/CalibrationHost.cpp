/*
 * Supplies the default behaviour of the calibration's view of the application. Callers go through
 * instance(), which yields the installed host or a built-in absent one. The actor list is empty
 * here, while recorder, replay and tracker calls are passed on to the application context or the
 * tracker services. An installed host overrides what it can answer better.
 */
#include "calibration/CalibrationHost.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "core/GlobalContext.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "trackers/TrackerServices.h"

namespace {
// A plain base object, so the base class methods themselves define how an absent host behaves.
CalibrationHost g_absentHost;
CalibrationHost* g_host = nullptr;
}  // namespace

CalibrationHost* CalibrationHost::instance() { return g_host ? g_host : &g_absentHost; }

// Just the pointer is stored: a host must be uninstalled with null before it is destroyed, or
// instance() would return a dangling pointer.
void CalibrationHost::install(CalibrationHost* host) { g_host = host; }

QWeakPointer<ActorItem> CalibrationHost::getActorItems(std::uint32_t suitNumber) const
{
    (void)suitNumber;
    return {};
}

QMap<std::uint32_t, QSharedPointer<ActorItem>> CalibrationHost::getActorMap() const { return {}; }

osg::ref_ptr<ActorModel> CalibrationHost::getActorModel(std::uint32_t suitNumber) const
{
    // Goes through the virtual getter, so a host that overrides only getActorItems() gets a
    // working model lookup too. The strong references keep item and connection alive until the
    // model has been taken from them.
    const QSharedPointer<ActorItem> item = getActorItems(suitNumber).toStrongRef();
    if (!item)
        return nullptr;
    const QSharedPointer<ModelConnection> connection = item->getModelConnections().toStrongRef();
    return connection ? connection->getActorModel() : nullptr;
}

bool CalibrationHost::isRecording() const
{
    // Without a context or a recorder the pointer is null and the answer is false.
    const GlobalContext* context = GlobalContext::existingInstance();
    const AnimationRecordManage* recorder = context ? context->getAnimationRecordManage() : nullptr;
    return recorder && recorder->isRecording();
}

void CalibrationHost::showReplayBone(bool show)
{
    const GlobalContext* context = GlobalContext::existingInstance();
    if (AnimationReplay* replay = context ? context->getAnimationReplay() : nullptr)
        replay->showBone(show);
}

void CalibrationHost::showReplaySkin(bool show)
{
    const GlobalContext* context = GlobalContext::existingInstance();
    if (AnimationReplay* replay = context ? context->getAnimationReplay() : nullptr)
        replay->showSkin(show);
}

int CalibrationHost::trackerRunState() const { return TrackerServices::trackerRunState(); }

void CalibrationHost::setTrackingEnabled(bool enabled) { TrackerServices::setTrackingEnabled(enabled); }

bool CalibrationHost::chooseTrackerSerial(QWidget* parent, const QString& current, QString& chosen)
{
    return TrackerServices::chooseTrackerSerial(parent, current, chosen);
}

QWidget* CalibrationHost::createTrackerMonitor(QWidget* parent, const QString& text)
{
    return TrackerServices::createTrackerMonitor(parent, text);
}

void CalibrationHost::bindSuitTracker(w9SuitMgr* suits, std::uint32_t suitNumber, const QString& serial)
{
    const GlobalContext* context = GlobalContext::existingInstance();
    // A missing context still leads to the call, with a null receiver, so the suit settings are
    // passed on either way.
    TrackerServices::bindSuitTracker(context ? context->getLlnet() : nullptr, suits, suitNumber, serial);
}
