#pragma once
// The menu shortcut key map of the settings file. The user's keys of menu m (menu bar position
// from 0: File, Motion, Config, Windows, Help) are stored under the group named by
// "IndexMenuMap/<m>" ("File", "Motion", "Config", "Windows", "Help"), one key per entry,
// "<group>/<entry position>" = key text ("Ctrl+O"). The default keys are the built-in table
// below, by the same positions; they are never read from the file.
//
// Positions: an entry's position counts every entry of its menu that is neither a separator nor
// opens a submenu, shown or hidden, so a key stays with its command whatever the window shows.
// Files with "IndexMenuMap/Positions" = "AllEntries" are written so. Files without it were
// written by earlier versions, whose positions counted only the entries the finished window
// showed; they are read by that counting, and a file whose keys are exactly what those versions
// listed for the default keys (an OK pressed without touching a key) reads as the default keys.
// Hidden entries answer no key: they get none when keys are given out, and are stored empty.
//
// Keys by name: files with "IndexMenuMap/Positions" = "ByName" store the user's keys by the
// action's object name instead, "Shortcuts/<objectName>" = key text (empty: none), so that a menu
// edit never moves a key onto another command. A command the file does not name gets its default
// key. Files stored by position are read by position once and then written by name (the main
// window converts them at start, the settings dialog writes by name).
//
// Nothing is written by this class: the main window writes mapEntries() whenever it applies the
// keys, and the settings dialog writes them together with userEntries(), so that the file
// describes itself. GUI-free; any thread with its own QSettings object.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QSettings;

class ShortCutKeyMap
{
public:
    static constexpr int kMenuCount = 5;

    ShortCutKeyMap() = default;

    /// The text stored for (menu, position) in the user's group of the menu, or empty. Menus
    /// outside 0..4 have no keys.
    QString getKey(const QSettings& settings, int menu, int action) const;
    /// The built-in default key of (menu, position), or empty.
    QString getDefaultKey(const QSettings& settings, int menu, int action) const;
    QString getDefaultKey(int menu, int action) const;

    /// The group of the user's keys of a menu ("File"...), empty outside 0..4.
    static QString userGroup(int menu);
    /// The group of the default keys ("DefaultFile"...), empty outside 0..4.
    static QString defaultGroup(int menu);
    /// Every key and value that describes the map in the file: "IndexMenuMap/0".."4",
    /// "DefaultIndexMenuMap/0".."4" and the default keys ("DefaultFile/0" = "Alt+O", ...).
    static QList<QPair<QString, QString>> mapEntries();

    /// The key of every entry as the window gives it out. shown[m][p] tells whether entry p of
    /// menu m is shown; the result has the same shape. Hidden entries and menus past the fifth
    /// get none. When the file holds at least one user key of a shown entry, every shown entry
    /// gets its user key (empty: none); otherwise every shown entry gets its default key.
    static QList<QStringList> keysOf(const QSettings& settings, const QList<QList<bool>>& shown);
    /// Whether the file stores keys by name.
    static bool storesByName(const QSettings& settings);
    /// Whether the file holds user keys by position (a file to convert to keys by name).
    static bool holdsPositionalKeys(const QSettings& settings, const QList<QList<bool>>& shown);
    /// As keysOf above, with names[m][p] the object name of entry p of menu m: by name when the
    /// file stores keys so, else by position.
    static QList<QStringList> keysOf(const QSettings& settings, const QList<QList<bool>>& shown,
                                     const QList<QStringList>& names);
    /// The keys and values that store keys[m][p] by the entries' names (the shown entries that
    /// have one), and the marker "ByName".
    static QList<QPair<QString, QString>> namedEntries(const QList<QStringList>& names, const QList<QList<bool>>& shown,
                                                       const QList<QStringList>& keys);
    /// The keys and values that store keys[m][p] as the user's keys of the first five menus (every
    /// position given, empty ones too), and the positions marker (files by position; tests).
    static QList<QPair<QString, QString>> userEntries(const QList<QStringList>& keys);

private:
    static QList<QStringList> positionalUserKeys(const QSettings& settings, const QList<QList<bool>>& shown,
                                                 bool* userKeys);
};
