#pragma once
// Room for translated texts. The forms keep the sizes they were drawn with for the Chinese texts;
// a translation that needs more room than a widget was given raises that widget's size to what
// its text needs in its font and style (and no further). A text that fits changes nothing.
// GUI thread only; call after the texts are set (after setupUi and after a retranslation).

#include <QSize>
#include <QString>

class QAbstractButton;
class QComboBox;
class QDockWidget;
class QHeaderView;
class QLabel;
class QLineEdit;
class QTableView;
class QTreeView;
class QWidget;

namespace textroom {

/// The width the button needs to show its text and icon whole (its style's margins included).
int buttonWidthForText(const QAbstractButton* button);

/// Raises the button's width to buttonWidthForText when it is narrower: its minimum width, its
/// maximum width when that is smaller, and its current width when no layout manages it.
void fitButton(QAbstractButton* button);

/// The same for a label that does not wrap its text; its height rises to its lines' height too.
void fitLabel(QLabel* label);

/// The width a combo box needs to show its widest entry whole in its closed box.
int comboWidthForItems(const QComboBox* combo);

/// Raises the combo box to comboWidthForItems and its list to the width of its widest entry.
void fitComboBox(QComboBox* combo);

/// fitButton for every button, fitLabel for every label and fitComboBox for every combo box among
/// `root` and its descendants.
void fitTexts(QWidget* root);

/// The width a header section needs to show its text whole (margins and sort mark included).
int sectionWidthForText(const QHeaderView* header, int logicalIndex);

/// Widens every shown section of the header that is narrower than its text needs.
void fitHeaderSections(QHeaderView* header);

/// Widens the column of the view to the widest of its shown items when they need more room.
void fitColumnToItems(QTreeView* view, int column);
/// The same for a table.
void fitColumnToItems(QTableView* view, int column);

/// Raises the view's width so that each of its shown columns holds its widest shown item (a
/// view whose last column stretches over the rest, say a menu of pages); the ancestors whose
/// maximum size is smaller then rise with it (fitToLayout).
void fitViewToItems(QTreeView* view);

/// The width a line edit needs to show `text` whole (its frame, margins and text margins included).
int lineEditWidthForText(const QLineEdit* edit, const QString& text);

/// Raises the line edit to lineEditWidthForText of `sample` (of its own text when `sample` is empty).
void fitLineEdit(QLineEdit* edit, const QString& sample = QString());

/// A name or path the user edits: the field rises to its text up to `widest` pixels, and shows the
/// text from its beginning.
void fitNameField(QLineEdit* edit, int widest);

/// Raises the widget and each of its ancestors up to its window whose maximum (or fixed) size is
/// smaller than its layout needs once its texts have grown (wrapped texts at the layout's least
/// width): their minimum and maximum sizes, and the size of a window or of a widget that no
/// layout places.
void fitToLayout(QWidget* widget);

/// The width the widest shown item of the column needs (its delegate's size hint, with the
/// indentation of tree rows in the first column), counting the rows from `fromDepth` down: 0 for
/// every row, 1 for the rows below the top level. A row whose size hint has no height is not shown.
int columnWidthForItems(const QTreeView* view, int column, int fromDepth = 0);

/// The length of the dock's title bar (its height when the title runs up its side, its width
/// otherwise) that shows its title whole beside the title bar's buttons; 0 for a dock with a
/// title bar widget of its own or without a title.
int dockLengthForTitle(const QDockWidget* dock);

/// The least size the widget's layout needs as its children are now (nested layouts measured
/// anew); an empty size for a widget without a layout.
QSize layoutMinimumSize(QWidget* widget);

/// Raises only the widget's own minimum width to the minimum its layout needs when that is larger
/// (a form's fixed minimum width can be smaller than what its translated texts need beside its
/// other parts); unlike fitToLayout it leaves its ancestors alone (a panel inside a dock, say).
void fitMinimumWidthToLayout(QWidget* widget);

}  // namespace textroom
