// The router's wireless channel and the panel's once-a-second monitor: a chosen channel is sent
// to the suit's router and repeated until the router reports it or the deadline passes; the
// monitor also enables the finger controls once a glove is online and keeps re-applying the
// tracker heading while the VR tracker places the actor.
#include "calibration/ui/StandPosWidget.h"
#include "ui_StandPosWidget.h"

#include "actor/ActorModel.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/CalibrationDevices.h"
#include "calibration/CalibrationHost.h"
#include "platform/MotionCaptureSuit.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

QString StandPosWidget::buildChannelCommand(int channel)
{
    QJsonObject object;
    object.insert(QStringLiteral("apcmd"), QStringLiteral("channel -c %1").arg(channel));
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // For channel 6 the text is {"apcmd":"channel -c 6"}. Repeats build it again, so the console
    // shows one line per attempt.
    CalibrationConsole::write(text + "\r\n");
    return QString::fromUtf8(text);
}

void StandPosWidget::sendChannel(int channel) { devices().sendJson(buildChannelCommand(channel), suitNumber(), 255); }

void StandPosWidget::selectChannel(int channel)
{
    // Matches the entry's whole text, so 1 doesn't find 11; a channel not in the list leaves the
    // selection as it is.
    const int index = ui->CBX_wirelessChannel->findText(QString::number(channel), Qt::MatchExactly);
    if (index >= 0)
        ui->CBX_wirelessChannel->setCurrentIndex(index);
}

void StandPosWidget::onWirelessChannelSetChanged(int index)
{
    m_channelChangePending = true;
    m_channelRequestTimeMs = nowMs();
    // Relies on the entries being the channels in order from 1: index 5 means channel 6.
    m_requestedChannel = index + 1;
    // The deadline is fixed once per request; the monitor's repeats don't extend it.
    m_channelDeadlineMs = m_channelRequestTimeMs + m_channelTimeoutMs;
    sendChannel(m_requestedChannel);
    // Blocks a second choice until the monitor sees the channel confirmed or the deadline passed.
    ui->CBX_wirelessChannel->setEnabled(false);
}

void StandPosWidget::enableGloveControls()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->GBX_figureConfig), static_cast<QWidget*>(ui->CBX_figureCalibration),
                       static_cast<QWidget*>(ui->PB_fingerCalibration),
                       static_cast<QWidget*>(ui->progressBar_figurePos1), static_cast<QWidget*>(ui->progressBar_figurePos2),
                       static_cast<QWidget*>(ui->progressBar_figurePos3)})
        if (!w->isEnabled())
            w->setEnabled(true);
}

void StandPosWidget::onChannelMonitorTimer()
{
    std::vector<int> channels;
    // Without a report from the router nothing is decided: a pending change stays pending and the
    // box stays disabled, even past the deadline.
    if (devices().routerChannels(suitNumber(), channels)) {
        for (const int c : channels) {
            // The first value from 1 to 39 decides and the rest are ignored: {0, 6, 11} is treated
            // as channel 6.
            if (c < 1 || c > 39)
                continue;
            if (m_channelChangePending && c != m_requestedChannel) {
                if (nowMs() < m_channelDeadlineMs) {
                    sendChannel(m_requestedChannel);
                } else {
                    m_channelChangePending = false;
                    ui->CBX_wirelessChannel->setEnabled(true);
                    // After the deadline the box goes back to the channel the router really
                    // reports.
                    selectChannel(c);
                }
            } else if (m_channelChangePending) {
                m_channelChangePending = false;
                ui->CBX_wirelessChannel->setEnabled(true);
                selectChannel(c);
            } else {
                ui->CBX_wirelessChannel->setEnabled(true);
                // With no request pending the box follows the router, and is touched only when it
                // shows another channel.
                if (ui->CBX_wirelessChannel->currentIndex() + 1 != c)
                    selectChannel(c);
            }
            break;
        }
    }

    const osg::ref_ptr<ActorModel> actor = actorModel();
    if (actor) {
        const MotionCaptureSuit* suit = actor->getSuitObject();
        // One glove is enough. The controls are only ever enabled here, not disabled again when
        // the gloves go offline.
        if (suit && (suit->getIsLeftGloveOnline() || suit->getIsRightGloveOnline()))
            enableGloveControls();
    }

    if (m_captureMode == 2 && host().trackerRunState() == 2) {
        // The slider is read at each tick, so the heading sent is the one it shows now.
        m_trackerLocRotDegree[1] = static_cast<float>(ui->HS_locationAdjust_Z->value());
        sendTrackerRotation();
    }
}
