#pragma once
// The takes of a scene export as the command line and the take manager gather them: each take
// read for export (as opening it for replay does), the actor's name it gives in the scene, and
// which takes belong to one recording.
//
// A take's file is named "<yyyyMMdd_hhmmss>_[<take name>_]<actor>[_N].RAW". In a scene the actor
// keeps the file's name without its date; when every take of the scene carries the same take name
// (at least two takes), that name is left out too. Names that would repeat get " (2)", " (3)"...
// Takes of one recording (one start in the window, or one remote start on several machines)
// carry the same take name and start within a second of each other.
// GUI-free; any thread.

#include "core/tables/SkeletonNamings.h"
#include "export/SceneTimeline.h"
#include "takes/TakeExportSource.h"
#include "takes/TakeRecords.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct SceneTake
{
    QString path;        // absolute
    QString actor;       // the actor's name in the scene
    std::unique_ptr<TakeExportSource> source;
    double durationS = 0.0;
    bool cutShort = false;
    TakeMarks marks;
    SceneTakeTimes times;   // for the time line (moveS left 0)
};

/// Reads the take for a scene export; false with `error` (the reader's reason).
bool loadSceneTake(const QString& path, SceneTake& take, QString& error);

/// The actors' names of these takes in a scene, in the same order.
QStringList sceneActorNames(const QStringList& takePaths);

/// The take name of a take file (empty when it has none): the text between the date and the
/// actor's name, taken as everything up to the last "_" (a trailing "_N" of a repeated name left
/// out first).
QString takeNameOfFile(const QString& takePath);

/// What the take manager knows of a take for grouping: its path and its first frame's instant.
struct RecordingMember
{
    QString path;
    bool hasStart = false;
    int64_t firstFrameUtcMs = 0;
};
/// Whether two takes belong to one recording: the same take name, both with a start time, the
/// starts within a second.
bool sameRecording(const RecordingMember& a, const RecordingMember& b);
/// The takes among `all` that belong to the recording of `take` (the take itself included, first).
QStringList takesOfRecording(const RecordingMember& take, const std::vector<RecordingMember>& all);

/// A scene export of takes, as `kinovara-export --scene` and the take manager ask for it.
struct SceneTakesRequest
{
    QStringList takes;        // paths
    QStringList given;        // the takes as the user named them (messages); empty: the file names
    int exportType = 9;
    QString out;              // the file
    bool overlap = false;     // only the time every take was recorded
    bool hasFrom = false, hasTo = false;
    double from = 0.0, to = 0.0;   // scene time
    double rate = 100.0;
    SkeletonNaming naming = SkeletonNaming::Own;
    std::vector<std::pair<int, double>> moves;   // take index, seconds moved by hand
};

/// Reads the takes, places them on one time line and writes the scene: each take's start, actor,
/// offset and place on the scene's time, the spread of the starts, the range and every problem go
/// to `say` (English, one line each). True when the file was written. `cancel` may be null.
bool exportSceneTakes(const SceneTakesRequest& request, const std::function<void(const QString&)>& say,
                      const std::function<void(int)>& progress, const std::atomic<bool>* cancel);
