// The actor list's router commands, identification colour and plot requests.
#include "docks/ActorListDock.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/tables/ActorColors.h"
#include "core/tables/SensorTables.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/actorColorSelectDialog.h"
#include "widgets/ModalRunner.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/deviceTreeModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {
// This command has no staname key, unlike the one makeSingleSensorpowerOffNetCmd builds, and is
// sent when the current row is the suit itself.
const QString PowerOffAll = QStringLiteral("{\"stacmd\":\"poweroff\"}");
const QString RouterBeep = QStringLiteral("{\"apcmd\":\"function -b short\"}");
}  // namespace

// Passes the text on through the sendJson callback in m_routers. With no callback set the command
// is dropped silently, and callers get no result either way.
void ActorListDock::sendRouterCommand(const QString& json, std::uint32_t suit)
{
    if (m_routers.sendJson)
        m_routers.sendJson(json, suit);
}

// Builds, for example, {"stacmd":"poweroff","staname":"..."} in compact form. The station name
// comes from sensorStationName, and going through QJsonDocument keeps it correctly escaped.
QString ActorListDock::makeSingleSensorpowerOffNetCmd(int index, bool isLeftGloveOnline, bool isRightGloveOnline)
{
    QJsonObject command;
    command.insert(QStringLiteral("stacmd"), QStringLiteral("poweroff"));
    command.insert(QStringLiteral("staname"),
                   QString::fromStdString(sensorStationName(index, isLeftGloveOnline, isRightGloveOnline)));
    return QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

// Switches off the whole suit when its own row is current, or one sensor when a row below it is
// current. Rows of other device kinds are ignored.
void ActorListDock::onCloseAllSensors()
{
    const deviceTreeItem* row = currentItem();
    if (!row || row->deviceKind != SuitPolicyLiveSuit)
        return;
    QString text;
    // The glove online flags reach the station name only for a row marked gloveLinked; for other
    // sensor rows both are false, so the name follows from the sensor index alone.
    if (row->isTopLevel())
        text = PowerOffAll;
    else if (row->gloveLinked)
        text = makeSingleSensorpowerOffNetCmd(row->sensorIndex, row->leftGloveOnline, row->rightGloveOnline);
    else
        text = makeSingleSensorpowerOffNetCmd(row->sensorIndex, false, false);
    // The suit id, the command and the question are all taken from the row before the box opens.
    // Nothing reads row after that, so a list that changes while the user decides does not alter
    // what is sent.
    const std::uint32_t suit = row->deviceId;
    const QString question = row->isTopLevel() ? tr("关闭“%1”的全部传感器？").arg(row->getName())
                                               : tr("关闭“%1”的传感器 %2？").arg(row->getName(), row->label);
    if (!confirm(question, tr("关机")))
        return;
    // Repeats the command for about a second, waiting before each send. With exact 250 ms waits it
    // goes out at 250, 500, 750 and 1000 ms, four times; longer waits can mean fewer, but the
    // do-while sends it at least once.
    const qint64 start = nowMs();
    do {
        sleepMs(250);
        sendRouterCommand(text, suit);
    } while (nowMs() - start < 1000);
}

// Returns true only for the Yes button. Cancel is both the default and the escape button, so a
// stray Enter, Esc or closing the box counts as no.
bool ActorListDock::confirm(const QString& question, const QString& yesText)
{
    QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::Cancel, this);
    box.button(QMessageBox::Yes)->setText(yesText);
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return ModalRunner::run(box) == QMessageBox::Yes;
}

// Works only from the suit's own row; unlike the power-off command, a sensor row does nothing
// here.
void ActorListDock::onRouterBeep()
{
    const deviceTreeItem* row = currentItem();
    if (row && row->isTopLevel() && row->deviceKind == SuitPolicyLiveSuit)
        sendRouterCommand(RouterBeep, row->deviceId);
}

// Lets the user pick a colour for the suit, then carries it to the row, the listeners of
// suitSelectedLive, the actor model and the stored suit settings. Cancelling leaves all of them
// untouched.
void ActorListDock::onActorColorSelect()
{
    deviceTreeItem* row = currentItem();
    if (!row || row->deviceKind != SuitPolicyLiveSuit)
        return;
    // A sensor or finger row chooses for its suit: the colour is the suit row's, which shows it and
    // is the one offered, taken and announced.
    while (!row->isTopLevel() && row->parent())
        row = row->parent();
    const int oldIndex = row->colorIndex;
    int newIndex = oldIndex;
    bool accepted = false;
    // A chooser set in m_colorChooser replaces the dialog. newIndex already holds the old colour,
    // so a chooser that accepts without writing to it ends as "no change" below.
    if (m_colorChooser) {
        accepted = m_colorChooser(this, oldIndex, &newIndex);
    } else {
        auto* dialog = new actorColorSelectDialog(this, oldIndex);
        dialog->setWindowModality(Qt::ApplicationModal);
        accepted = ModalRunner::run(*dialog) == QDialog::Accepted;
        // The choice has to be read before the dialog is deleted on the next line.
        newIndex = dialog->getColorIndex();
        delete dialog;
    }
    if (!accepted)
        return;
    // Indices above 22 fall back to 0, so 23 becomes 0. Negative ones pass through here and are
    // dealt with when c is formed.
    if (newIndex > 22)
        newIndex = 0;
    // Picking the colour the row already has only prints the trace line; nothing is emitted or
    // stored.
    if (newIndex == oldIndex) {
        std::printf("currentIndex:%d\r\n", newIndex);
        std::fflush(stdout);
        return;
    }
    row->setColorIndex(newIndex);
    // A colour index below 0 (none) is sent and stored as colour 0.
    const int c = isActorColorIndex(newIndex) ? newIndex : 0;
    // c is either 0 or an index that isActorColorIndex accepted, so that check must stay in step
    // with the size of this table.
    const ActorColorEntry& rgb = actorColorTable[std::size_t(c)];
    emit suitSelectedLive(row->deviceId, row->getName(), SuitPolicyLiveSuit, row->liveIndex, c);
    // The model is recoloured only if it exists and its pose is ready; the signal above and the
    // record below do not depend on it.
    if (osg::ref_ptr<ActorModel> actor = getActorModel(row->deviceId); actor && actor->isPoseReady())
        applyActorColour(*actor, c);
    // The record is read first so that its other fields survive the write. A suit without a record
    // gets none here, whereas renameLiveActor creates one.
    SuitConfigRecord record;
    if (m_suitMgr && m_suitMgr->getSuitConfig(row->deviceId, &record)) {
        record.colorIndex = c;
        record.colorRGB = {rgb[0], rgb[1], rgb[2]};
        m_suitMgr->setSuitConfig(record);
    }
    std::printf("currentIndex:%d\r\n", newIndex);
    std::fflush(stdout);
}

// Describes the current row as a plot request. The rule decides how the row turns into a sensor
// number, and withDeviceKind whether the row's device kind or 0 is sent.
KineTMMime ActorListDock::makePlotRequest(int plotType, SensorRule rule, bool withDeviceKind) const
{
    KineTMMime request;
    const QModelIndex current = treeView->currentIndex();
    const deviceTreeItem* node = treeModel->getItem(current);
    // This is the position among the row's siblings, not a sensor number; it is 0 when no row is
    // current.
    const int row = current.isValid() ? current.row() : 0;
    request.plotType = plotType;
    request.nodeType = 0;
    request.deviceKind = withDeviceKind ? node->deviceKind : 0;
    int sensor = 0xFF;
    switch (rule) {
    case SensorRule::Own:
    // Own and Bend differ only for rows under a sensor node: Own recognises the hand by the
    // parent's sensorIndex, Bend by the parent's position among its siblings.
    case SensorRule::Bend: {
        const deviceTreeItem* parent = node->parent();
        const bool underSensor = parent && (parent->nodeType == deviceTreeItem::LiveSensorNode ||
                                            parent->nodeType == deviceTreeItem::ReplaySensorNode);
        if (underSensor) {
            const int hand = rule == SensorRule::Own ? parent->sensorIndex : parent->childNumber();
            // Finger rows are numbered on from the body sensors: under hand 6 they start at 17,
            // under hand 10 at 32. Row 3 gives 20 under the first and 35 under the second; under
            // another parent the result is 0.
            sensor = hand == 6 ? row + 17 : hand == 10 ? row + 32 : 0;
        } else {
            // A row without a sensor index sends 0xFF, the same value that SensorRule::None gives.
            sensor = node->sensorIndex >= 0 ? node->sensorIndex : 0xFF;
        }
        break;
    }
    case SensorRule::Row: sensor = row; break;
    case SensorRule::None: sensor = 0xFF; break;
    }
    request.sensorIndex = std::uint8_t(sensor);
    request.reserved = 0xFF;
    request.deviceId = node->deviceId;
    request.setName(node->getName());
    return request;
}

// Hands the finished request to m_plotSink; without a sink it is discarded.
void ActorListDock::plot(int plotType, SensorRule rule, bool withDeviceKind)
{
    const KineTMMime request = makePlotRequest(plotType, rule, withDeviceKind);
    if (m_plotSink)
        m_plotSink(request);
}

// The live raw data plots differ only in their plot type, 10 to 16. They send the device kind and
// find the sensor through the row's own index or its hand.
void ActorListDock::onPlotLiveSensorRawDataAccel() { plot(10, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawDataLAccel() { plot(11, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawDataGyro() { plot(12, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawDataMag() { plot(13, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawDataQuat() { plot(14, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawDataEuler() { plot(15, SensorRule::Own, true); }
void ActorListDock::onPlotLiveSensorRawBaro() { plot(16, SensorRule::Own, true); }
void ActorListDock::onNetBlendSensor() { plot(9, SensorRule::Bend, true); }
void ActorListDock::onPlotLiveFootConditionPhase() { plot(4, SensorRule::Row, false); }
void ActorListDock::onPlotLiveTrackerEulerAngle() { plot(17, SensorRule::None, false); }
void ActorListDock::onPlotLiveTrackerPosition() { plot(18, SensorRule::None, false); }
// With SensorRule::Row the row's position is sent as the sensor number, so changing the order of
// the rows in the tree would change which sensor is plotted.
void ActorListDock::onPlotReplaySensorRawAccel() { plot(38, SensorRule::Row, false); }
void ActorListDock::onPlotReplaySensorRawLAccel() { plot(39, SensorRule::Row, false); }
void ActorListDock::onPlotReplaySensorRawGyro() { plot(40, SensorRule::Row, false); }
void ActorListDock::onPlotReplaySensorRawMag() { plot(41, SensorRule::Row, false); }
void ActorListDock::onPlotReplaySensorRawQuat() { plot(42, SensorRule::Row, false); }
void ActorListDock::onPlotReplaySensorRawEuler() { plot(43, SensorRule::Row, false); }
// Tracker plots send 0xFF as the sensor; the device id and name tell which tracker is meant.
void ActorListDock::onPlotReplayTrackerEulerAngle() { plot(44, SensorRule::None, false); }
void ActorListDock::onPlotReplayTrackerPosition() { plot(45, SensorRule::None, false); }
void ActorListDock::onPlotReplayFootConditionPhase() { plot(31, SensorRule::Row, false); }
void ActorListDock::onPlotReplayFootPhaseVelocity() { plot(32, SensorRule::Row, false); }
void ActorListDock::onPlotReplayFootPhaseDistance() { plot(33, SensorRule::Row, false); }
void ActorListDock::onPlotReplayFootVelocityConditionPhase() { plot(34, SensorRule::Row, false); }
void ActorListDock::onPlotReplayFootDistanceConditionPhase() { plot(35, SensorRule::Row, false); }
