/*
 * Connects the instance channel to the window in two steps. The judge answers a request at once
 * and reserves a place in m_waiting for an accepted take; open() later gives the place back, asks
 * refusal() again and passes the take to the window. Since refusal() also looks at m_waiting and
 * m_opening, one take at most is between acceptance and the end of its opening.
 */
#include "shell/HandedOverTakes.h"

#include "core/FaultLog.h"
#include "docks/AnimationManagerDock.h"
#include "platform/InstanceChannel.h"
#include "shell/MotionSimple.h"
#include "shell/RemoteRecording.h"
#include "takes/AnimationRecordManage.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeFiles.h"

#include <QDir>

#include <algorithm>

HandedOverTakes::HandedOverTakes(MotionSimple& window, InstanceChannel& channel)
    : QObject(&window), m_window(window), m_channel(&channel)
{
    channel.setJudge([this](const QString& take) {
        const QString reason = refusal(take);
        if (reason.isEmpty())
            ++m_waiting;
        else
            tellRefused(take, reason);
        return reason;
    });
    connect(&channel, &InstanceChannel::openRequested, this, &HandedOverTakes::open);
    connect(&channel, &InstanceChannel::raiseRequested, this, [this] { m_window.takeFromAnotherStart(QString()); });
}

HandedOverTakes::~HandedOverTakes()
{
    // The judge captures this object, so it is taken out if the channel still exists.
    if (m_channel)
        m_channel->setJudge({});
}

QString HandedOverTakes::refusal(const QString& take) const
{
    if (m_window.isQuitting() || !m_window.animationManagerDock())
        return tr("程序正在退出");
    if (m_window.recorder() && m_window.recorder()->isRecording())
        return tr("录制进行中");
    if (m_window.remoteRecording() && m_window.remoteRecording()->countDown().isRunning())
        return tr("录制倒计时进行中");
    // Keeps m_waiting at 0 or 1: the judge adds one only after this test has passed.
    if (m_opening || m_waiting > 0)
        return tr("另一个交来的录制文件尚未打开完毕");
    const QString notAFile = notATakeFileReason(take);
    if (!notAFile.isEmpty())
        return notAFile;
    QString why;
    if (!HFileBufferInputStream::checkHeader(take, &why))
        return tr("文件已损坏：%1").arg(why);
    if (m_window.animationManagerDock()->isPlayedFile(take))
        return tr("该录制文件已经打开");
    return QString();
}

void HandedOverTakes::tellRefused(const QString& take, const QString& reason) const
{
    FaultReport fault;
    fault.key = QStringLiteral("handover:") + take;
    fault.subject = tr("交来的录制文件 %1").arg(QDir::toNativeSeparators(take));
    fault.reason = reason;
    if (m_window.recorder() && m_window.recorder()->isRecording())
        fault.stillWorks = tr("录制继续进行");
    reportFault(fault);
}

void HandedOverTakes::open(const QString& take)
{
    // Given back before refusal() is asked; with the count still at 1 the take would be refused
    // because of its own reservation.
    m_waiting = std::max(0, m_waiting - 1);
    // Things may have changed since the answer went out (a recording started meanwhile).
    const QString reason = refusal(take);
    if (!reason.isEmpty()) {
        tellRefused(take, reason);
        return;
    }
    // Opening may ask the user something, and this object may be gone when the call returns;
    // m_opening is then not touched.
    QPointer<HandedOverTakes> self(this);
    m_opening = true;
    m_window.takeFromAnotherStart(take);
    if (self)
        m_opening = false;
}
