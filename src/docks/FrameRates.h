#pragma once
// The fixed key frame rates the time line and the export dialog offer, in one order: the index
// of a rate is its entry in both lists. Their names are in the user's language.

#include <QString>

class QComboBox;

namespace framerates {

constexpr int kCount = 15;

// The rate of entry index (0 .. kCount-1) in frames per second; 0 outside.
double rate(int index);
// The entry's name: with its rate ("NTSC 丢帧 (29.97 fps)") for a list with room, or short ("NTSC
// 丢帧") for a narrow box, whose list then shows the long name as the entry's tooltip.
QString name(int index, bool withRate);
// Puts the kCount rate entries in front of the entries the box has (its form's custom entry).
void addEntries(QComboBox* box, bool withRate);

}  // namespace framerates
