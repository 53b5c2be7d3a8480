/*
 * Holds the resource path constants and derives file paths from them. Resource names go through
 * resourcePath() to runfolders::resolve(), so the result depends on the folder layout in force at
 * the time of the call. The take folder is shared state behind a mutex, and its setter normalises
 * the text so that joining a file name is plain concatenation. Take paths end in a three-letter
 * extension, which companionFilePath() swaps for another suffix.
 */
#include "core/tables/ResourcePaths.h"

#include <mutex>

#include <QDir>

#include "core/tables/RunFolders.h"
#include "core/tables/TableInit.h"

const QString ConfigFilePath KINO_TABLE_INIT = QStringLiteral("/Resources/config.ini");
const QString ColorConfigPath KINO_TABLE_INIT = QStringLiteral("/Resources/colorConfig.ini");
const QString GloveConfigPath KINO_TABLE_INIT = QStringLiteral("/Resources/datagloveconfig.ini");
const QString ReadmeChPath KINO_TABLE_INIT = QStringLiteral("/Resources/readme_ch.txt");
const QString ReadmeEnPath KINO_TABLE_INIT = QStringLiteral("/Resources/readme_en.txt");
const QString ReadmeJaPath KINO_TABLE_INIT = QStringLiteral("/Resources/readme_ja.txt");
const QString WindowIconPath KINO_TABLE_INIT = QStringLiteral(".") + QStringLiteral("/Resources/Images/Daktilune.ico");
const QString WindowPictureIconPath KINO_TABLE_INIT = QStringLiteral(".") + QStringLiteral("/Resources/Images/Daktilune.png");
const QString ImagesDir KINO_TABLE_INIT = QStringLiteral("/Resources/Images/");
const QString VrMonitorIconDir KINO_TABLE_INIT = QStringLiteral("/Resources/Images/SteamVR/vrmonitor/icons/");
const QString VrDeviceIconDir KINO_TABLE_INIT = QStringLiteral("/Resources/Images/SteamVR/htc/resources/icons/");
const QString FontFilePath KINO_TABLE_INIT = QStringLiteral("/Resources/Font/msyh.ttf");
const QString ThemeRootDir KINO_TABLE_INIT = QStringLiteral("/Resources/QSS/Theme/");
const QString DefaultThemeName KINO_TABLE_INIT = QStringLiteral("dark");
const QString BoneLengthTemplateDir KINO_TABLE_INIT = QStringLiteral("./Resources/Templates/BonesLength/");
const std::string FbxTemplatePath KINO_TABLE_INIT = "/Resources/Models/ZelkBindActorForFBX.fbx";
const QString ActorRigModelPath KINO_TABLE_INIT = QStringLiteral("/Resources/Models/ZelkActorRig.fbx");
const std::string SensorModelPath KINO_TABLE_INIT = "/Resources/Models/ZentraSensor.fbx";
const QString VideoConfigPath KINO_TABLE_INIT = QStringLiteral("/Resources/Video/config.xml");
const std::string VrActionManifestPath KINO_TABLE_INIT =
    "./Resources/openvr-binding-files/openvr_tracking_example_actions.json";
// This one carries its dot, while the suffixes below do not: companionFilePath() cuts only the
// three letters and keeps the dot of the take path.
const std::string TakeFileExtension KINO_TABLE_INIT = ".RAW";
const std::string VideoFileSuffix KINO_TABLE_INIT = "avi";
const std::string CsvFileSuffix KINO_TABLE_INIT = "csv";
const std::string C3dFileSuffix KINO_TABLE_INIT = "c3d";
const QString DownloadPageUrl KINO_TABLE_INIT = QStringLiteral("https://www.kinovara.com/kinovara/download.html");
const std::wstring InstanceMutexName KINO_TABLE_INIT = L"{07883870-DE20-4725-A1D5-3D161BB90F50}";
const std::string LiveActorLabel KINO_TABLE_INIT = "Actor(Live)";
const std::string ReplayActorLabel KINO_TABLE_INIT = "Actor(RePlay)";
const std::string UuidText KINO_TABLE_INIT = "UUID";
const std::string AmendmentFileSuffix KINO_TABLE_INIT = "TRE";

// Heights rise in steps of 5 within each half: entry i is female 150 + 5i up to 7, then male 160 +
// 5(i - 8), so entry 10 is "male170.mcc".
const std::array<QString, 16> BoneLengthPresetFiles KINO_TABLE_INIT = makeQStringTable({
    "female150.mcc", "female155.mcc", "female160.mcc", "female165.mcc",
    "female170.mcc", "female175.mcc", "female180.mcc", "female185.mcc",
    "male160.mcc", "male165.mcc", "male170.mcc", "male175.mcc",
    "male180.mcc", "male185.mcc", "male190.mcc", "male195.mcc"});

namespace {
struct TakeFolderState
{
    std::mutex mutex;
    QString folder; // empty until main() sets it
};

// A function-local static is built on first use, so the state exists even for a call made during
// static initialisation.
TakeFolderState& takeFolderState()
{
    static TakeFolderState state;
    return state;
}
} // namespace

QString resourcePath(const QString& constant)
{
    const QString resolved = runfolders::resolve(constant);
    // An unchanged result means either a name outside Resources/ or one that already was
    // "./Resources/...". The "./" test tells them apart and keeps the second kind from getting
    // another dot. In the installed layout a resource name becomes a path in the config or data
    // folder instead.
    return resolved != constant || constant.startsWith(QLatin1String("./")) ? resolved : QStringLiteral(".") + constant;
}

std::string resourcePath8(const std::string& constant)
{
    return resourcePath(QString::fromStdString(constant)).toStdString();
}

QString withTrailingSlash(const QString& folder)
{
    // An empty text must stay empty, since adding "/" would turn it into the root folder. A
    // trailing backslash also counts as a separator.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString TakeFolder()
{
    TakeFolderState& state = takeFolderState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The copy is made before the lock is released, so a concurrent setTakeFolder() cannot change
    // it.
    return state.folder;
}

void setTakeFolder(const QString& folder)
{
    const QString normalised = withTrailingSlash(folder);
    TakeFolderState& state = takeFolderState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.folder = normalised;
}

QString takeFolderFilePath(const QString& fileName)
{
    // With no folder set this is the bare file name, relative to the current directory.
    return TakeFolder() + fileName;
}

QString defaultTakeFolder()
{
    // Follows the folder layout, so runfolders::useProgramFolder() has to run first for an
    // installed program to get its own default.
    return runfolders::current().defaultTakes;
}

QString startupTakeFolder(const QString& storedText)
{
    return storedText.isEmpty() ? defaultTakeFolder() : withTrailingSlash(storedText);
}

std::string takeFileNamePart(const std::string& actorName)
{
    std::string part = actorName;
    for (char& c : part) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as
        // negative, fall below 0x20 and be replaced. "A/B" becomes "A_B"; the length never
        // changes.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return part;
}

std::string newTakePath(const QString& folder, const QDateTime& when, const std::string& actorName)
{
    return withTrailingSlash(folder).toStdString()
         + when.toString(QStringLiteral("yyyyMMdd_hhmmss")).toStdString() + "_"
         + takeFileNamePart(actorName) + TakeFileExtension;
}

std::string companionFilePath(const std::string& takePath, const std::string& suffix)
{
    if (takePath.size() < 3)
        return takePath + suffix;
    // "x_Bo.RAW" has 8 characters, so the first 5, "x_Bo.", are kept and "csv" gives "x_Bo.csv".
    return takePath.substr(0, takePath.size() - 3) + suffix;
}

QString companionFilePath(const QString& takePath, const QString& suffix)
{
    if (takePath.size() < 3)
        return takePath + suffix;
    return takePath.left(takePath.size() - 3) + suffix;
}

QString vrActionManifestAbsolutePath(const QString& executablePath)
{
    const QString manifest = QString::fromStdString(VrActionManifestPath);
    if (QDir::isAbsolutePath(manifest))
        return QDir::cleanPath(manifest);
    QString exe = executablePath;
    exe.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int cut = exe.lastIndexOf(QLatin1Char('/'));
    // "/opt/app/prog" gives "/opt/app". For "/prog" the folder is empty and the "/" added below
    // restores the root. Without any separator the result stays relative, so callers need to pass
    // an absolute executable path.
    const QString folder = cut >= 0 ? exe.left(cut) : QStringLiteral(".");
    return QDir::cleanPath(folder + QLatin1Char('/') + manifest);
}
