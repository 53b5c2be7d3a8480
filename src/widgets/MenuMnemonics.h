#pragma once
// The letters of a menu bar (Alt plus the underlined letter of a menu's title) against the keys
// of the window's commands, and tool-bar labels without the letter of their menu entry.
// GUI thread only.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QMenuBar;
class QToolBar;
class QWidget;

/// Alt plus the letter a menu title marks with '&' ("&Settings", "设置(&S)"), or empty.
QKeySequence menuMnemonic(const QString& title);
/// The letters of the bar's shown menus, in bar order.
QList<QKeySequence> menuBarMnemonics(const QMenuBar* bar);
/// Takes its key from every action of the window whose key is a letter of the bar's menus: the
/// letter opens the menu, and one key with two meanings does neither. Returns "entry: key" for
/// each key taken.
QStringList dropMnemonicClashes(QWidget* window, const QMenuBar* bar);
/// Labels every action of the tool bar by its text without the marked letter, so that no two
/// buttons show the same "(O)".
void labelToolBarPlainly(QToolBar* bar);
