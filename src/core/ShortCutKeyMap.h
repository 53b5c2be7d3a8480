#pragma once
// The menu shortcut key map of the settings file. The user's keys of menu m (menu bar position
// from 0: File, Motion, Config, Windows, Help) are stored under the group named by
// "IndexMenuMap/<m>" ("File", "Motion", "Config", "Windows", "Help"), one key per shown action,
// "<group>/<action position>" = key text ("Ctrl+O"). The default keys are the built-in table
// below; they are never read from the file.
//
// Nothing is written by this class: the main window writes mapEntries() whenever it applies the
// keys, and the settings dialog writes them together with the user's keys, so that the file
// describes itself. GUI-free; any thread with its own QSettings object.

#include <QList>
#include <QPair>
#include <QString>

class QSettings;

class ShortCutKeyMap
{
public:
    static constexpr int kMenuCount = 5;

    ShortCutKeyMap() = default;

    /// The user's key of (menu, action), or empty when none is stored. Menus outside 0..4 have
    /// no keys.
    QString getKey(const QSettings& settings, int menu, int action) const;
    /// The built-in default key of (menu, action), or empty.
    QString getDefaultKey(const QSettings& settings, int menu, int action) const;
    QString getDefaultKey(int menu, int action) const;

    /// The group of the user's keys of a menu ("File"...), empty outside 0..4.
    static QString userGroup(int menu);
    /// The group of the default keys ("DefaultFile"...), empty outside 0..4.
    static QString defaultGroup(int menu);
    /// Every key and value that describes the map in the file: "IndexMenuMap/0".."4",
    /// "DefaultIndexMenuMap/0".."4" and the default keys ("DefaultFile/0" = "Alt+O", ...).
    static QList<QPair<QString, QString>> mapEntries();
};
