#pragma once
// The texts the take list, the timeline and kinovara-export give for a take's marks: its start
// as timecode at the take's rate and its outages. GUI-free; any thread.

#include "takes/TakeRecords.h"

#include <QCoreApplication>
#include <QString>

namespace takemarks {

/// Frames a second of a recorded take (the pose step's rate).
double takeFrameRate();

/// The first frame's instant as "HH:MM:SS:FF" (UTC) at the take's rate; empty without one.
QString startTimecode(const TakeMarks& marks);

/// The outages, one a line, in the interface language ("…from 0.49 s to 7.20 s (6.71 s)…"),
/// "and N more" when the table could not hold them all; empty without any.
QString outageLines(const TakeMarks& marks);

/// The same in English for kinovara-export: one line each, "no data came from suit 41 from
/// 0.490 s to 7.200 s (6.710 s): the frames hold the last pose".
QStringList outageWarnings(const TakeMarks& marks);

}  // namespace takemarks

class TakeMarksTexts
{
    Q_DECLARE_TR_FUNCTIONS(TakeMarksTexts)
};
