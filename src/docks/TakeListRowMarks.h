#pragma once
// What a row of the take list shows beyond the take's name, duration, size and date: its state in
// the first column (cut short and recovered, damaged, or with outages, each with its reason or
// times in the tooltip) and its start timecode (UTC, at the take's rate) in the tooltip of its
// state and name. GUI thread only.

#include "takes/TakeFolderScan.h"

class QTreeWidgetItem;

namespace takelistrow {

/// Sets the row's state column, its colours and its tooltips from `e`.
void showMarks(QTreeWidgetItem* row, const TakeListEntry& e);
/// Marks the row of a take found damaged when it was opened, with the reason as its tip.
void showDamage(QTreeWidgetItem* row, const QString& why);

}  // namespace takelistrow
