#pragma once
// Qt's own file chooser, sized for its texts. Qt gives the chooser's sidebar the width of its first
// entry and its columns widths measured on fixed Latin samples, so in Chinese and Japanese (or with
// a long folder name in the sidebar) the entries and column texts are cut. fitToTexts measures the
// sidebar entries, the column titles and the values the columns show (sizes, types and dates in the
// locale the model formats them with) in the chooser's fonts and widens the sidebar, the columns
// and the window to them. GUI thread only.

#include <QString>

class QFileDialog;
class QWidget;

namespace filechooser {

/// Makes `chooser` Qt's own chooser (not the platform's) and widens its sidebar, its columns and
/// the window (up to the screen's available width) so that the sidebar entries and the column
/// titles and values show whole. The columns widen again as the shown folder's entries arrive.
/// Call after the chooser's mode, filters and sidebar are set and before it is shown.
void fitToTexts(QFileDialog& chooser);

/// A fitted chooser for an existing file, run through ModalRunner; the chosen path, empty when
/// cancelled. `start` is a folder or a file in it.
QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
/// The same for a file to save (the file need not exist).
QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
/// The same for an existing folder (folders only).
QString existingDirectory(QWidget* parent, const QString& caption, const QString& start);

}  // namespace filechooser
