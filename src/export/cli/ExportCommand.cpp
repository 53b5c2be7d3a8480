/*
 * Turns command-line arguments into exported files. parseExportCommandLine fills an
 * ExportCommandLine and settles whether --out is a file or a folder; runExportCommand relies on
 * that, makes the paths absolute and exports the takes one by one, or all together for --scene. A
 * single take passes through exportTake, which reads and checks it, and exportOne, which drives
 * the exporter in a local event loop. runStoppableExportCommand wraps the whole run in a worker
 * thread so that the calling thread stays free to answer termination signals.
 */
#include "export/cli/ExportCommand.h"

#include "export/ExportData.h"
#include "export/SceneExport.h"
#include "export/cli/SceneTakes.h"
#include "platform/ReplacingFile.h"
#include "platform/TerminationSignals.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeMarksText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

const std::map<QString, int>& formats()
{
    static const std::map<QString, int> m = {{"bvh", 0},  {"biped-bvh", 1},  {"fbx", 2}, {"fbx-ascii", 3},
                                             {"fbx6", 5}, {"fbx6-ascii", 6}, {"c3d", 8}, {"glb", 9},
                                             {"gltf", 10}};
    return m;
}

// The line goes out in one write and is flushed, so progress shows at once even on a buffered
// stream.
void say(FILE* err, const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), err);
    std::fflush(err);
}

bool number(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

bool isOption(const QString& name)
{
    // Has to match the branches of takeOption: a name listed here without a branch there still
    // ends as an unknown option.
    static const QStringList names = {"--format", "--from", "--to", "--rate", "--naming", "--out", "--offset"};
    return names.contains(name);
}

// The options without a value.
bool isFlag(const QString& name) { return name == QLatin1String("--scene") || name == QLatin1String("--overlap"); }

// One option with its value; false with error when the value is missing or bad.
bool takeOption(const QString& name, const QString& value, ExportCommandLine& line, QString& error)
{
    // Success is judged by `error` staying empty, so the caller must pass it in empty. A repeated
    // option replaces the earlier value, except --offset, which collects.
    if (name == "--format") {
        line.format = value;
        line.exportType = exportTypeOfFormat(value);
        if (line.exportType < 0)
            error = QStringLiteral("unknown format \"%1\" (bvh, biped-bvh, fbx, fbx-ascii, fbx6, fbx6-ascii, glb, gltf, c3d)").arg(value);
    } else if (name == "--from") {
        line.hasFrom = number(value, line.from);
        if (!line.hasFrom || line.from < 0.0)
            error = QStringLiteral("--from needs a time in seconds, not \"%1\"").arg(value);
    } else if (name == "--to") {
        line.hasTo = number(value, line.to);
        if (!line.hasTo || line.to < 0.0)
            error = QStringLiteral("--to needs a time in seconds, not \"%1\"").arg(value);
    } else if (name == "--rate") {
        if (!number(value, line.rate) || !(line.rate >= 1.0) || line.rate > 1000.0)
            error = QStringLiteral("--rate needs a frame rate from 1 to 1000 Hz, not \"%1\"").arg(value);
    } else if (name == "--naming") {
        if (!skeletonNamingFromKey(value.toStdString(), line.naming))
            error = QStringLiteral("unknown naming \"%1\" (own, unity, mixamo, mannequin)").arg(value);
    } else if (name == "--offset") {
        // The last '=' splits the value, so a take name may contain one: "a=b=1.5" moves take
        // "a=b" by 1.5 s. A position of 0 or -1 means that the name or the '=' is missing. The
        // seconds may be negative.
        const int at = value.lastIndexOf(QLatin1Char('='));
        double seconds = 0.0;
        if (at <= 0 || !number(value.mid(at + 1), seconds))
            error = QStringLiteral("--offset needs TAKE=SECONDS, not \"%1\"").arg(value);
        else
            line.offsets.emplace_back(value.left(at), seconds);
    } else if (name == "--out") {
        // An empty value is refused because an empty `out` later stands for "no --out given".
        line.out = value;
        if (value.isEmpty())
            error = QStringLiteral("--out needs a file or folder");
    } else {
        error = QStringLiteral("unknown option %1").arg(name);
    }
    return error.isEmpty();
}

// Where the take's file goes: into the folder, or the file named by --out.
struct Target
{
    // Filled in only when `error` stays empty.
    QString path;
    QString error;
};

// The file a take gives in a folder: the take's base name and the format's ending.
QString fileNameOf(const QString& take, int exportType)
{
    // completeBaseName cuts at the last dot only, so "walk.v2.x" keeps "walk.v2".
    return QFileInfo(take).completeBaseName() + exportFileEnding(exportType);
}

// Expects `line.out` to be absolute, as runExportCommand makes it, since the current folder may
// have changed by now. The folder must already exist; it is not created here.
Target targetOf(const ExportCommandLine& line, const QString& take)
{
    const bool intoFolder = line.intoFolder;
    Target t;
    const QString folder = intoFolder ? line.out : QFileInfo(line.out).absolutePath();
    const QFileInfo dir(folder);
    if (!dir.isDir() || !dir.isWritable()) {
        t.error = QStringLiteral("the folder \"%1\" does not exist or cannot be written").arg(folder);
        return t;
    }
    t.path = intoFolder ? QDir(folder).absoluteFilePath(fileNameOf(take, line.exportType))
                        : QFileInfo(line.out).absoluteFilePath();
    return t;
}

// Runs one export through the driver and waits for its end; false with error.
bool exportOne(exportData& driver, double from, double to, double rate, const QString& take, FILE* err, QString& error)
{
    // startExport only sets the export going; the nested loop then runs until sigExportFinished
    // stores the result and quits it. That signal has to come after startExport has returned,
    // because a quit() before exec() has no effect.
    QEventLoop loop;
    bool ok = false;
    int shown = -1;
    // Ties both connections to this call: when it goes out of scope they are cut, so the lambdas
    // cannot run later on locals that are gone.
    QObject context;
    QObject::connect(&driver, &exportData::onSendProgressBarValue, &context, [&](int percent) {
        // Prints when a new ten is reached: 7 stays silent because -1 / 10 is 0, 12 prints, 19
        // does not, 23 does. 100 prints even if the ten was already shown.
        if (percent / 10 > shown / 10 || percent == 100) {
            shown = percent;
            say(err, QStringLiteral("%1: %2%").arg(QFileInfo(take).fileName()).arg(percent));
        }
    });
    QObject::connect(&driver, &exportData::sigExportFinished, &context, [&](bool done, QString message) {
        ok = done;
        error = message;
        loop.quit();
    });
    if (!driver.startExport(from, to, rate, &error))
        return false;
    loop.exec();
    return ok;
}

// The take's start as timecode, and a warning for each stretch in which no data came.
TakeMarks reportMarks(const QString& take, const QString& given, FILE* err)
{
    // Reads the take's details from the file itself, apart from the export pass, and returns them
    // because exportTake needs the start time for the driver.
    const TakeMarks marks = HFileBufferInputStream::readAnimationDetail(take).marks;
    const QString start = takemarks::startTimecode(marks);
    say(err, start.isEmpty()
                 ? QStringLiteral("%1: no start time (the take was recorded before takes kept one)").arg(given)
                 : QStringLiteral("%1: starts at %2 UTC (timecode at %3 frames a second)")
                       .arg(given, start).arg(takemarks::takeFrameRate()));
    for (const QString& warning : takemarks::outageWarnings(marks))
        say(err, QStringLiteral("%1: warning: %2").arg(given, warning));
    return marks;
}

// One take: read, checked against the range, exported. False with the message (naming the take).
bool exportTake(const ExportCommandLine& line, const QString& take, const QString& given, FILE* err)
{
    const QString name = QFileInfo(take).fileName();
    // Returns false so that each failure can be reported and returned in one statement. Messages
    // use the take as it was typed, not its absolute path.
    auto fail = [&](const QString& why) {
        say(err, QStringLiteral("%1: %2").arg(given, why));
        return false;
    };
    TakeExportSource source;
    AnimationReplay::LoadFailure failure;
    double duration = 0.0;
    bool cutShort = false;
    QString skipped;
    // Fills the source and the duration, and reports separately what was skipped or cut short;
    // those two lead to warnings and the export goes on.
    if (!AnimationReplay::prepareExport(take, source, duration, failure, &cutShort, &skipped))
        return fail(QStringLiteral("cannot be read: %1").arg(failure.error));
    const TakeMarks marks = reportMarks(take, given, err);
    if (!skipped.isEmpty())
        say(err, QStringLiteral("%1: warning: %2").arg(given, skipped));
    if (cutShort)
        say(err, QStringLiteral("%1: warning: the take was cut short (its recording did not end properly): it ends at "
                                "%2 s, and what was recorded after %2 s is missing")
                     .arg(given, QString::number(duration, 'f', 3)));
    const double from = line.hasFrom ? line.from : 0.0;
    const double to = line.hasTo ? line.to : duration;
    // The 1e-9 s margin lets an end equal to the duration pass despite rounding. For a take of
    // 12.5 s, --to 12.5 passes, while --from 12.5 alone fails because the range would be empty.
    if (from > duration + 1e-9 || to > duration + 1e-9 || !(to > from))
        return fail(QStringLiteral("the range %1 s to %2 s is not inside the take (0 s to %3 s)")
                        .arg(from).arg(to).arg(duration));
    const Target target = targetOf(line, take);
    if (!target.error.isEmpty())
        return fail(target.error);
    // Declared after `source`, so it is destroyed first and its pointer to the source stays valid
    // throughout its life.
    exportData driver;
    ExportOptions options;
    options.naming = line.naming;
    driver.setExportOptions(options);
    driver.setTakeName(QFileInfo(take).completeBaseName().toStdString());
    // -1 tells the driver that the take has no known start time.
    driver.setTakeStart(marks.hasStartTime ? marks.firstFrameUtcMs : -1, takemarks::takeFrameRate());
    driver.setExportSource(&source);
    driver.setExportTarget(line.exportType, target.path.toStdString());
    QString error;
    if (!exportOne(driver, from, to, line.rate, take, err, error))
        return fail(QStringLiteral("not exported: %1").arg(error));
    say(err, QStringLiteral("%1: written %2").arg(name, target.path));
    return true;
}

// The take an --offset names: as given, by its file name or by its file name without the ending; -1.
int sceneTakeIndex(const QStringList& takes, const QString& name)
{
    // The first take that matches in any of the three ways wins. With "a/x.t" and "b/x.t", the
    // name "x.t" means the first, and the second needs its full "b/x.t".
    for (int i = 0; i < takes.size(); ++i) {
        const QFileInfo f(takes[i]);
        if (takes[i] == name || f.fileName() == name || f.completeBaseName() == name)
            return i;
    }
    return -1;
}

// --scene: every take into the one file. 0 when written, 1 when not.
int runSceneExport(const ExportCommandLine& line, const QStringList& paths, FILE* err)
{
    // `line.takes` holds the names as typed and `paths` the same takes, in the same order, as
    // absolute paths. The first serve messages and --offset, the second opens the files.
    SceneTakesRequest request;
    request.takes = paths;
    request.given = line.takes;
    request.exportType = line.exportType;
    request.out = line.out;
    request.overlap = line.overlap;
    request.hasFrom = line.hasFrom;
    request.hasTo = line.hasTo;
    request.from = line.from;
    request.to = line.to;
    request.rate = line.rate;
    request.naming = line.naming;
    // The lookup is the one checkTargets made on the same typed names, so a name that passed there
    // finds the same take here.
    for (const auto& offset : line.offsets)
        request.moves.emplace_back(sceneTakeIndex(line.takes, offset.first), offset.second);
    int shown = -1;
    const QString file = QFileInfo(line.out).fileName();
    // The null pointer means there is no cancel flag: a run from the command line is ended by a
    // signal instead.
    const bool ok = exportSceneTakes(
        request, [err](const QString& text) { say(err, text); },
        [&](int percent) {
            if (percent / 10 > shown / 10 || percent == 100) {
                shown = percent;
                say(err, QStringLiteral("%1: %2%").arg(file).arg(percent));
            }
        },
        nullptr);
    return ok ? 0 : 1;
}

// An --out file: one take, the format's ending. A folder: no two takes of one file name.
void checkTargets(ExportCommandLine& line, QString& error)
{
    // A scene goes into one file, so folder targets are refused here and the checks for single
    // takes are skipped. The caller has already made sure that there is a take and a known export
    // type.
    if (line.scene) {
        line.intoFolder = false;
        const QString ending = exportFileEnding(line.exportType);
        if (!sceneExportSupports(line.exportType))
            error = QStringLiteral("--scene cannot write %1: a BVH file holds one skeleton (use fbx, fbx-ascii, glb, "
                                   "gltf or c3d)").arg(line.format);
        else if (line.out.isEmpty() || QFileInfo(line.out).isDir() || line.out.endsWith(QLatin1Char('/')))
            error = QStringLiteral("--scene needs --out with the scene's file");
        else if (!line.out.endsWith(ending, Qt::CaseInsensitive))
            error = QStringLiteral("--out \"%1\" does not end in \"%2\", the ending of %3 files")
                        .arg(line.out, ending, line.format);
        // Testing `error` first keeps an earlier message from being replaced by one about an
        // offset.
        for (const auto& offset : line.offsets)
            if (error.isEmpty() && sceneTakeIndex(line.takes, offset.first) < 0)
                error = QStringLiteral("--offset names \"%1\", which is none of the takes").arg(offset.first);
        return;
    }
    if (line.overlap || !line.offsets.empty()) {
        error = QStringLiteral("--overlap and --offset need --scene");
        return;
    }
    // A path that does not exist counts as a file unless it ends in '/': "clips" then fails the
    // ending check, while "clips/" passes as a folder and targetOf looks later whether it exists.
    line.intoFolder = line.out.isEmpty() || QFileInfo(line.out).isDir() || line.out.endsWith(QLatin1Char('/'));
    if (!line.intoFolder) {
        // Type 1 is held to a plain .bvh when the user names the file; in a folder its name comes
        // from exportFileEnding.
        const QString ending = line.exportType == 1 ? QStringLiteral(".bvh") : exportFileEnding(line.exportType);
        if (line.takes.size() > 1)
            error = QStringLiteral("several takes need a folder: --out \"%1\" is not an existing folder (end it with / "
                                   "for one)").arg(line.out);
        else if (!line.out.endsWith(ending, Qt::CaseInsensitive))
            error = QStringLiteral("--out \"%1\" does not end in \"%2\", the ending of %3 files")
                        .arg(line.out, ending, line.format);
        return;
    }
    // Takes from different folders can share a base name: "a/walk.x" and "b/walk.x" give the same
    // output name, and the second would replace the first.
    std::map<QString, QString> written;   // file name -> the take that gives it
    for (const QString& take : line.takes) {
        const QString name = fileNameOf(take, line.exportType);
        const auto it = written.find(name);
        if (it != written.end()) {
            error = QStringLiteral("\"%1\" and \"%2\" would both be written to %3: export them into different folders")
                        .arg(it->second, take, name);
            return;
        }
        written[name] = take;
    }
}

}  // namespace

// Keys are matched exactly, including case. The -1 equals the default of
// ExportCommandLine::exportType, so one test for a negative type covers both.
int exportTypeOfFormat(const QString& key)
{
    const auto it = formats().find(key);
    return it == formats().end() ? -1 : it->second;
}

// Written by hand, so a new format or option has to be added here as well as in the tables above.
QString exportCommandUsage()
{
    return QStringLiteral(
        "usage: kinovara-export TAKE... --format bvh|biped-bvh|fbx|fbx-ascii|fbx6|fbx6-ascii|glb|gltf|c3d\n"
        "                       [--from S] [--to S] [--rate HZ] [--naming own|unity|mixamo|mannequin]\n"
        "                       [--out FILE|FOLDER]\n"
        "       kinovara-export --scene TAKE... --format fbx|fbx-ascii|fbx6|fbx6-ascii|glb|gltf|c3d --out FILE\n"
        "                       [--overlap] [--offset TAKE=SECONDS]... [--from S] [--to S] [--rate HZ]\n"
        "                       [--naming own|unity|mixamo|mannequin]");
}

bool parseExportCommandLine(const QStringList& arguments, ExportCommandLine& line, QString& error)
{
    // takeOption and the final return read an empty `error` as success, so text left from an
    // earlier call would make a good line fail.
    error.clear();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Anything without a leading "--" is a take, wherever it stands among the options.
        if (!a.startsWith(QLatin1String("--"))) {
            line.takes << a;
            continue;
        }
        if (isFlag(a)) {
            (a == QLatin1String("--scene") ? line.scene : line.overlap) = true;
            continue;
        }
        if (!isOption(a)) {
            error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        // The increment steps over the value, so it is not read again as a take. It is taken as it
        // stands, even if it begins with "--".
        if (!takeOption(a, arguments[++i], line, error))
            return false;
    }
    // The first problem found is the one reported. checkTargets comes last because it needs the
    // takes and a valid export type.
    if (line.takes.isEmpty())
        error = QStringLiteral("no take given");
    else if (line.exportType < 0)
        error = QStringLiteral("no --format given");
    else if (line.hasFrom && line.hasTo && !(line.to > line.from))
        error = QStringLiteral("--to must come after --from");
    else
        checkTargets(line, error);
    return error.isEmpty();
}

int runExportCommand(const ExportCommandLine& line, FILE* err)
{
    // The FBX writer reads its template rig relative to the current folder: the program's own,
    // once every path of the command line is made absolute.
    ExportCommandLine absolute = line;
    // An empty --out becomes the current folder, which has to be read before setCurrent below
    // changes it.
    if (!line.out.isEmpty())
        absolute.out = QFileInfo(line.out).absoluteFilePath();
    else
        absolute.out = QDir::currentPath();
    QStringList takes;
    for (const QString& take : line.takes)
        takes << QFileInfo(take).absoluteFilePath();
    // The current folder belongs to the whole process and stays changed after the return. From
    // here on, files must be reached through the absolute copies; `line` still serves for the
    // names in messages.
    if (line.exportType >= 2 && line.exportType <= 7)
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (line.scene)
        return runSceneExport(absolute, takes, err);
    int failed = 0;
    // A failed take is counted and the next one is still tried.
    for (int i = 0; i < takes.size(); ++i)
        if (!exportTake(absolute, takes[i], line.takes[i], err))
            ++failed;
    if (failed > 0)
        say(err, QStringLiteral("%1 of %2 takes not exported").arg(failed).arg(line.takes.size()));
    return failed == 0 ? 0 : 1;
}

int runStoppableExportCommand(const ExportCommandLine& line, FILE* err)
{
    TerminationSignals termination;
    // Stays 1 unless the worker finishes and stores its result.
    int status = 1;
    // The lambda refers to locals of this function, which is sound because wait() below comes
    // before the return.
    std::unique_ptr<QThread> worker(QThread::create([&status, &line, err] { status = runExportCommand(line, err); }));
    QEventLoop loop;
    // Connected before the start, and queued since the signal comes from the worker, so a worker
    // that ends before exec() still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // With `loop` as context the handler runs in the calling thread, while the worker may be in
    // the middle of writing.
    QObject::connect(&termination, &TerminationSignals::received, &loop, [err](int signalNumber) {
        // No file of a name stays half written: the temporary files go before anything else.
        const std::vector<std::string> targets = ReplacingFile::abandonAll();
        const char* name = signalNumber == SIGTERM ? "SIGTERM" : signalNumber == SIGINT ? "SIGINT" : "SIGHUP";
        QString text = QStringLiteral("kinovara-export: stopped by %1").arg(QLatin1String(name));
        for (const std::string& target : targets)
            text += QStringLiteral("; not written: %1").arg(QString::fromStdString(target));
        say(err, text);
        // Ended by the signal itself: a shell loop over takes stops on Ctrl+C as it should.
        TerminationSignals::endBySignal(signalNumber);
    });
    worker->start();
    loop.exec();
    // finished is sent shortly before the thread has really ended. Waiting makes `status` safe to
    // read and keeps the QThread from being destroyed while still running.
    worker->wait();
    return status;
}
