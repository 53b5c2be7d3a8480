/*
 * Turns a take's marks into text: its start as timecode, and its outages as lines in the interface
 * language or in English. Both outage functions go through the stored list in order, then add one
 * line for outages that were counted but not stored.
 */
#include "takes/TakeMarksText.h"

#include "actor/ActorModelCallback.h"
#include "core/Timecode.h"

namespace takemarks {

double takeFrameRate()
{
    // The period is in seconds per frame, so a period of 0.01 would give 100 frames a second.
    return 1.0 / ActorModelCallback::PosePeriodS;
}

QString startTimecode(const TakeMarks& marks)
{
    return marks.hasStartTime ? timecodeText(marks.firstFrameUtcMs, takeFrameRate()) : QString();
}

QString outageLines(const TakeMarks& marks)
{
    QStringList lines;
    for (const TakeOutage& o : marks.outages)
        lines << TakeMarksTexts::tr("套装 %1 无数据：%2 s 至 %3 s（%4 s），其间保持最后的姿态")
                     .arg(o.suitNumber)
                     .arg(o.startS, 0, 'f', 2)
                     .arg(o.endS, 0, 'f', 2)
                     .arg(o.endS - o.startS, 0, 'f', 2);
    // The test also keeps the unsigned subtraction from wrapping. With 70 outages counted and 64
    // stored, the line reports 6.
    if (marks.outageCount > uint32_t(marks.outages.size()))
        lines << TakeMarksTexts::tr("另有 %1 次数据中断").arg(marks.outageCount - uint32_t(marks.outages.size()));
    return lines.join(QLatin1Char('\n'));
}

QStringList outageWarnings(const TakeMarks& marks)
{
    QStringList lines;
    for (const TakeOutage& o : marks.outages)
        lines << QStringLiteral("no data came from suit %1 from %2 s to %3 s (%4 s): the frames hold the last pose")
                     .arg(o.suitNumber)
                     .arg(o.startS, 0, 'f', 3)
                     .arg(o.endS, 0, 'f', 3)
                     .arg(o.endS - o.startS, 0, 'f', 3);
    if (marks.outageCount > uint32_t(marks.outages.size()))
        lines << QStringLiteral("and %1 more outages the take could not list")
                     .arg(marks.outageCount - uint32_t(marks.outages.size()));
    return lines;
}

}  // namespace takemarks
