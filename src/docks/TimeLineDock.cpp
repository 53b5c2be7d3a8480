#include "docks/TimeLineDock.h"

TimeLineDock::TimeLineDock(QWidget* parent) : DockPanel(QStringLiteral("TimeLineDock"), tr("时间轴"), parent) {}

void TimeLineDock::onRecord()
{
    emit setStartRecord(m_recordChecked);
    if (m_recordControl)
        m_recordControl(m_recordChecked);
}
