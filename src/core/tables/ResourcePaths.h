#pragma once
// Resource paths, take file naming and the take folder.
//
// Paths are relative. Most begin with "/Resources/"; a reader puts "." in front (resourcePath())
// so they resolve against the current directory, the installation folder. WindowIconPath and
// WindowPictureIconPath already hold the ".", BoneLengthTemplateDir and VrActionManifestPath start
// with "./" and are used as they are; the manifest resolves against the executable's folder.
// Folder texts end with "/".
//
// The constants are built before main() runs and are read-only afterwards (any thread, no lock).
// The take folder is the one mutable value: see TakeFolder().

#include <array>
#include <string>

#include <QDateTime>
#include <QString>

extern const QString ConfigFilePath;         // "/Resources/config.ini"
extern const QString ColorConfigPath;        // "/Resources/colorConfig.ini"
extern const QString GloveConfigPath;        // "/Resources/datagloveconfig.ini" (read by nothing)
extern const QString ReadmeChPath;
extern const QString ReadmeEnPath;
extern const QString ReadmeJaPath;
extern const QString WindowIconPath;         // "./Resources/Images/Daktilune.ico"
extern const QString WindowPictureIconPath;  // "./Resources/Images/Daktilune.png" (the USB windows)
extern const QString ImagesDir;
extern const QString VrMonitorIconDir;
extern const QString VrDeviceIconDir;
extern const QString FontFilePath;
extern const QString ThemeRootDir;
extern const QString DefaultThemeName;       // "dark"
extern const QString BoneLengthTemplateDir;  // "./Resources/Templates/BonesLength/"
extern const std::string FbxTemplatePath;
extern const QString ActorRigModelPath;
extern const std::string SensorModelPath;
extern const QString VideoConfigPath;
extern const std::string VrActionManifestPath; // "./Resources/openvr-binding-files/..."
extern const std::string TakeFileExtension;  // ".RAW"
extern const std::string VideoFileSuffix;    // "avi"
extern const std::string CsvFileSuffix;      // "csv"
extern const std::string C3dFileSuffix;      // "c3d"
extern const QString DownloadPageUrl;
extern const std::wstring InstanceMutexName;
extern const std::string LiveActorLabel;     // "Actor(Live)"
extern const std::string ReplayActorLabel;   // "Actor(RePlay)"
extern const std::string UuidText;           // "UUID"

/// Suffix of a take's frame-amendment file.
extern const std::string AmendmentFileSuffix; // "TRE"
/// The 16 bone-length preset files under BoneLengthTemplateDir (female150 ... male195).
extern const std::array<QString, 16> BoneLengthPresetFiles;

/// "." followed by `constant`: the relative path of a resource under the current directory.
QString resourcePath(const QString& constant);
/// The same as 8-bit (UTF-8) text.
std::string resourcePath8(const std::string& constant);

/// The take folder: where takes are recorded, listed and opened and where run.log lies.
/// Written by the GUI thread (main() at start-up, the settings dialog when applied); readable from
/// any thread (guarded by a mutex; the getter returns a copy). The value always ends with "/"
/// unless it is empty: a folder set without the trailing separator gets one, so joining a file
/// name names a file inside the folder.
QString TakeFolder();
void setTakeFolder(const QString& folder);
/// TakeFolder() + fileName.
QString takeFolderFilePath(const QString& fileName);

/// Folder text with a trailing "/" ("" stays "").
QString withTrailingSlash(const QString& folder);
/// Default take folder: "./ExportAnimation/".
QString defaultTakeFolder();
/// Take folder at start-up from the stored ExportPath/Animation text: the default when empty.
QString startupTakeFolder(const QString& storedText);

/// Actor name made safe as part of a file name: path separators and control characters become
/// "_", so a name can never move the take out of its folder.
std::string takeFileNamePart(const std::string& actorName);
/// Path of a new take: folder (a "/" added when missing) + time as "yyyyMMdd_hhmmss" + "_" +
/// takeFileNamePart(actor name) + ".RAW", as 8-bit text.
std::string newTakePath(const QString& folder, const QDateTime& when, const std::string& actorName);
/// Companion file of a take: the take path less its last three characters, plus `suffix`
/// ("avi", "csv", "TRE"). A path of fewer than three characters gets the suffix appended.
std::string companionFilePath(const std::string& takePath, const std::string& suffix);
QString companionFilePath(const QString& takePath, const QString& suffix);

/// Absolute path of the VR action manifest, resolved against the folder of `executablePath`
/// ("." and ".." components resolved, "/" separators).
QString vrActionManifestAbsolutePath(const QString& executablePath);
