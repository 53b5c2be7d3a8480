/*
 * Puts several takes on one time line and exports them as one scene, and works out from file names
 * which takes belong together and what to call their actors. exportSceneTakes loads each take,
 * applies the moves by hand, lets placeSceneTakes compute the placements, settles the time range
 * and passes the actors to exportScene. The takes, times, names and placements are parallel lists
 * joined by index, so their order must stay the same throughout. Progress, warnings and failures
 * are told through the callbacks.
 */
#include "export/cli/SceneTakes.h"

#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeMarksText.h"
#include "export/SceneExport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// The file's base name without its leading "yyyyMMdd_hhmmss_".
QString withoutDate(const QString& takePath)
{
    static const QRegularExpression date(QStringLiteral("^\\d{8}_\\d{6}_"));
    QString base = QFileInfo(takePath).completeBaseName();
    return base.remove(date);
}

// Fixed to milliseconds for messages: 1.5 becomes "1.500".
QString seconds(double s) { return QString::number(s, 'f', 3); }

}  // namespace

// On failure `take` is left partly filled, with its path and a source but no marks or times, so it
// should not be used.
bool loadSceneTake(const QString& path, SceneTake& take, QString& error)
{
    take.path = QFileInfo(path).absoluteFilePath();
    take.source = std::make_unique<TakeExportSource>();
    AnimationReplay::LoadFailure failure;
    if (!AnimationReplay::prepareExport(take.path, *take.source, take.durationS, failure, &take.cutShort)) {
        error = failure.error;
        return false;
    }
    take.marks = HFileBufferInputStream::readAnimationDetail(take.path).marks;
    take.times = SceneTakeTimes();
    take.times.name = QFileInfo(path).fileName().toStdString();
    take.times.hasStart = take.marks.hasStartTime;
    take.times.firstFrameUtcMs = take.marks.firstFrameUtcMs;
    // The source knows its first key time only once prepareExport has filled it, so this has to
    // follow the load.
    take.times.firstFrameS = take.source->firstKeyTime();
    take.times.durationS = take.durationS;
    return true;
}

// Drops the date, then a trailing repeat number, then the part after the last underscore.
// "jump_left_2" becomes "jump_left" and then "jump". A name without such a part, such as "jump",
// gives an empty string.
QString takeNameOfFile(const QString& takePath)
{
    static const QRegularExpression repeat(QStringLiteral("_\\d+$"));
    QString rest = withoutDate(takePath);
    rest.remove(repeat);
    const int cut = rest.lastIndexOf(QLatin1Char('_'));
    return cut > 0 ? rest.left(cut) : QString();
}

QStringList sceneActorNames(const QStringList& takePaths)
{
    // A shared take name is looked for only among two or more takes; a single one keeps its whole
    // name apart from the date. One take that differs clears `common`, and it stays cleared.
    QString common = takePaths.size() >= 2 ? takeNameOfFile(takePaths.front()) : QString();
    for (const QString& path : takePaths)
        if (takeNameOfFile(path) != common)
            common.clear();
    QStringList names;
    for (const QString& path : takePaths) {
        QString name = withoutDate(path);
        // `common` is the start of this name and an underscore follows it, so the cut removes
        // both: "jump_left_2" with common "jump" leaves "left_2".
        if (!common.isEmpty())
            name = name.mid(common.size() + 1);
        if (name.isEmpty())
            name = QFileInfo(path).completeBaseName();
        QString unique = name;
        // Equal names are numbered from 2: "left", "left (2)", "left (3)".
        for (int n = 2; names.contains(unique); ++n)
            unique = QStringLiteral("%1 (%2)").arg(name).arg(n);
        names << unique;
    }
    return names;
}

bool sameRecording(const RecordingMember& a, const RecordingMember& b)
{
    // Starts 999 ms apart still match, 1000 ms do not. Closeness does not carry over: with gaps of
    // 600 ms, A matches B and B matches C, but A and C are 1200 ms apart.
    return a.hasStart && b.hasStart && std::llabs(a.firstFrameUtcMs - b.firstFrameUtcMs) < 1000
           && takeNameOfFile(a.path) == takeNameOfFile(b.path);
}

QStringList takesOfRecording(const RecordingMember& take, const std::vector<RecordingMember>& all)
{
    // The chosen take comes first, followed by those that match it directly, in the order of
    // `all`.
    QStringList paths{take.path};
    for (const RecordingMember& m : all)
        if (m.path != take.path && sameRecording(take, m))
            paths << m.path;
    return paths;
}

bool exportSceneTakes(const SceneTakesRequest& line, const std::function<void(const QString&)>& say,
                      const std::function<void(int)>& progress, const std::atomic<bool>* cancel)
{
    const QStringList& paths = line.takes;
    QStringList given = line.given;
    // Takes without a given name are shown by their file name, so `given` can be indexed like
    // `paths` from here on.
    for (int i = given.size(); i < paths.size(); ++i)
        given << QFileInfo(paths[i]).fileName();
    const QStringList names = sceneActorNames(paths);
    std::vector<SceneTake> takes(size_t(paths.size()));
    std::vector<SceneTakeTimes> times;
    for (int i = 0; i < paths.size(); ++i) {
        QString error;
        // One unreadable take stops the whole scene before anything is exported.
        if (!loadSceneTake(paths[i], takes[size_t(i)], error)) {
            say(QStringLiteral("%1: cannot be read: %2").arg(given[i], error));
            say(QStringLiteral("scene not exported"));
            return false;
        }
        SceneTake& take = takes[size_t(i)];
        take.actor = names[i];
        const QString start = takemarks::startTimecode(take.marks);
        say(start.isEmpty() ? QStringLiteral("%1: no start time (the take was recorded before takes kept one)").arg(given[i])
                            : QStringLiteral("%1: starts at %2 UTC").arg(given[i], start));
        if (take.cutShort)
            say(QStringLiteral("%1: warning: the take was cut short (its recording did not end properly): it ends "
                               "at %2 s").arg(given[i], seconds(take.durationS)));
        // Replaces the file name set by loadSceneTake, so that messages made from the times use
        // the name the caller gave.
        take.times.name = given[i].toStdString();
        times.push_back(take.times);
    }
    // Moves for the same take add up, so 0.5 and -0.2 give 0.3 s, and an index outside the list is
    // skipped. This must come before placeSceneTakes, which works from these times.
    for (const auto& move : line.moves)
        if (move.first >= 0 && size_t(move.first) < times.size())
            times[size_t(move.first)].moveS += move.second;
    const SceneTimeline timeline = placeSceneTakes(times);
    for (const std::string& warning : timeline.warnings)
        say(QStringLiteral("warning: %1").arg(QString::fromStdString(warning)));
    for (size_t i = 0; i < takes.size(); ++i) {
        const ScenePlacement& p = timeline.takes[i];
        say(QStringLiteral("%1: actor \"%2\", offset %3 s%4: recorded from %3 s to %5 s of the scene")
                .arg(given[int(i)], takes[i].actor, seconds(p.offsetS),
                     times[i].moveS != 0.0 ? QStringLiteral(" (moved by hand %1 s)").arg(seconds(times[i].moveS))
                                           : QString(),
                     seconds(p.endS)));
    }
    if (timeline.hasOrigin)
        say(QStringLiteral("scene: the takes' first frames spread over %1 s; the scene starts at %2 UTC")
                     .arg(seconds(double(timeline.startSpreadMs) / 1000.0),
                          QDateTime::fromMSecsSinceEpoch(timeline.originUtcMs, Qt::UTC).toString(Qt::ISODateWithMs)));
    double begin = timeline.beginS, end = timeline.endS;
    if (line.overlap) {
        if (!timeline.hasOverlap) {
            say(QStringLiteral("scene: the takes have no time in common: nothing exported (leave out --overlap)"));
            return false;
        }
        begin = timeline.overlapBeginS;
        end = timeline.overlapEndS;
    }
    // Keeps the allowed span before --from and --to narrow it. With an overlap of 4 s to 12 s,
    // --from 5 gives 5 s to 12 s, and --from 2 is refused even if the scene itself starts at 0.
    const double spanBegin = begin, spanEnd = end;
    if (line.hasFrom)
        begin = line.from;
    if (line.hasTo)
        end = line.to;
    // The small margin accepts limits that differ from the span by rounding alone; the last test
    // refuses an empty or reversed range.
    if (begin < spanBegin - 1e-9 || end > spanEnd + 1e-9 || !(end > begin)) {
        say(QStringLiteral("scene: the range %1 s to %2 s is not inside the scene (%3 s to %4 s)")
                     .arg(seconds(begin), seconds(end), seconds(spanBegin), seconds(spanEnd)));
        return false;
    }
    say(QStringLiteral("scene: %1 s to %2 s of the scene's time; before its start and after its end each actor "
                            "holds its first and last pose")
                 .arg(seconds(begin), seconds(end)));
    std::vector<SceneExportActor> actors;
    for (size_t i = 0; i < takes.size(); ++i) {
        SceneExportActor a;
        a.name = takes[i].actor.toStdString();
        // A bare pointer: `takes` owns the source and must outlive the exportScene call below.
        a.source = takes[i].source.get();
        a.placement = timeline.takes[i];
        a.durationS = takes[i].durationS;
        actors.push_back(a);
    }
    SceneExportRequest request;
    request.exportType = line.exportType;
    request.path = line.out.toStdString();
    request.beginS = begin;
    request.endS = end;
    request.rate = line.rate;
    request.options.naming = line.naming;
    request.sceneName = QFileInfo(line.out).completeBaseName().toStdString();
    // -1 stands for a scene without a known start time.
    request.originUtcMs = timeline.hasOrigin ? timeline.originUtcMs : -1;
    request.timecodeRate = takemarks::takeFrameRate();
    std::string error;
    const bool ok = exportScene(actors, request, progress, cancel, error);
    if (!ok) {
        say(QStringLiteral("scene not exported: %1").arg(QString::fromStdString(error)));
        return false;
    }
    say(QStringLiteral("scene written %1 (%2 actors)").arg(line.out).arg(actors.size()));
    return true;
}

