#pragma once
// Room for translated texts. The forms keep the sizes they were drawn with for the Chinese texts;
// a translation that needs more room than a widget was given raises that widget's size to what
// its text needs in its font and style (and no further). A text that fits changes nothing.
// GUI thread only; call after the texts are set (after setupUi and after a retranslation).

#include <QString>

class QAbstractButton;
class QHeaderView;
class QLabel;
class QTreeView;
class QWidget;

namespace textroom {

/// The width the button needs to show its text and icon whole (its style's margins included).
int buttonWidthForText(const QAbstractButton* button);

/// Raises the button's width to buttonWidthForText when it is narrower: its minimum width, its
/// maximum width when that is smaller, and its current width when no layout manages it.
void fitButton(QAbstractButton* button);

/// The same for a label that does not wrap its text.
void fitLabel(QLabel* label);

/// fitButton for every button and fitLabel for every label among `root` and its descendants.
void fitTexts(QWidget* root);

/// The width a header section needs to show its text whole (margins and sort mark included).
int sectionWidthForText(const QHeaderView* header, int logicalIndex);

/// Widens every shown section of the header that is narrower than its text needs.
void fitHeaderSections(QHeaderView* header);

/// Widens the column of the view to the widest of its shown items when they need more room.
void fitColumnToItems(QTreeView* view, int column);

}  // namespace textroom
