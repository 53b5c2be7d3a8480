/*
 * Loads recorded takes for replay, keeps them in a list and poses their actors for a play-head
 * time or a frame number. Loading has two halves: prepare indexes the file and obtains the solver
 * states, on a worker thread if wanted, and finishLoad then creates the actor and announces it in
 * the GUI thread. The scene manager's handlers call poseAtTime and poseAtFrame, which decode
 * single frames on demand. The current take also feeds the export source and has its label blink.
 * The stream clock gets a new list whenever a take comes, goes or changes its offset.
 */
#include "takes/AnimationReplay.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/DebugOutputLog.h"
#include "core/SceneRevision.h"
#include "solver/BoneLengths.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SegmentTables.h"
#include "solver/BodyPoseSolver.h"
#include "takes/SceneAnimationManager.h"
#include "takes/TakeAnimation.h"
#include "takes/TakeFiles.h"
#include "takes/TakeFramePose.h"
#include "takes/TakeReadTexts.h"
#include "takes/TakeRerun.h"
#include "takes/TreFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

// One loaded take and what is needed to pose it. Its solver states are either in `states` or
// reached through `stateOffsets`, in both cases one entry more than there are frames, so entry i
// is the state before frame i. Both stay empty when the re-run failed.
struct AnimationReplay::LoadedTake
{
    QString path;
    // The take's header, duration and recovery flag; its frames only once all of them were
    // needed (a re-run, the plots: framesDecoded), else none.
    TakeContents contents;
    bool framesDecoded = false;
    // The take's frames, decoded one at a time when asked for (shared with the actor's pose
    // channels); `shown` is the one last posed (frame shownIndex).
    std::shared_ptr<TakeFrameIndex> frames;
    KeyFrameData shown;
    // The value -1 matches no frame, so the first frameOf call has to decode.
    std::size_t shownIndex = std::size_t(-1);
    uint64_t unreadableFrames = 0;  // asked for but no longer readable (the file changed)
    osg::ref_ptr<ActorModel> actor;
    osg::ref_ptr<osgAnimation::Animation> animation;
    JointPositionTable restJoints;
    // The start state, then the state after each frame: in memory after a re-run, else read one
    // by one from the frame-amendment file (statesFile, at stateOffsets).
    std::vector<SolverStateRecord> states;
    QString statesFile;
    // Size of the take file at loading; with the duration it is handed to TreFile on each access
    // to the amendment file.
    uint64_t takeSize = 0;
    std::vector<uint64_t> stateOffsets;
    double duration = 0.0;
    // Seconds added to the play time to get the take's own time: at play time 3.0 an offset of 2.0
    // shows the take at 5.0.
    double offset = 0.0;
};

AnimationReplay::AnimationReplay(QObject* parent) : QObject(parent)
{
    m_lightTimer.setInterval(kLightPeriodMs);
    connect(&m_lightTimer, &QTimer::timeout, this, &AnimationReplay::onSetModelLightTimer);
}

AnimationReplay::~AnimationReplay()
{
    // The clock is stopped and emptied before anything is freed, as it works with the takes'
    // frames and actors.
    m_streamClock.stop();
    m_streamClock.setTakes({});
    // Destroying a joinable std::thread ends the program, so a load still running is waited for.
    // The result it queued is discarded together with this object.
    if (m_worker.joinable())
        m_worker.join();
    unloadAll();
    osg::ref_ptr<SceneAnimationManager> scene;
    // The scene may outlive this object, and its handlers capture `this`, so they have to be taken
    // out.
    if (m_scene.lock(scene)) {
        scene->setPoseHandler(nullptr);
        scene->setFrameHandler(nullptr);
        scene->setExportSource(nullptr);
    }
}

// Moves the handlers and the export source from the old manager to the new one; null only
// detaches. Takes already loaded are not registered with the new manager, since finishLoad does
// that once per load, so set the manager before loading.
void AnimationReplay::setSceneAnimationManager(SceneAnimationManager* manager)
{
    osg::ref_ptr<SceneAnimationManager> old;
    if (m_scene.lock(old)) {
        old->setPoseHandler(nullptr);
        old->setFrameHandler(nullptr);
        old->setExportSource(nullptr);
    }
    m_scene = manager;
    m_streamClock.setShare(manager ? manager->clockShare() : nullptr);
    if (manager) {
        manager->setPoseHandler([this](double t) { poseAtTime(t); });
        manager->setFrameHandler([this](int index) { return poseAtFrame(index); });
        manager->setExportSource(&m_export);
    }
}

QString AnimationReplay::moviePath(const QString& takePath)
{
    // Swaps the last three characters, so "a.RAW" becomes "a.avi"; the path is assumed to end in a
    // three-letter extension. A path shorter than that gives just "avi".
    return takePath.left(std::max(0, int(takePath.size()) - 3)) + "avi";
}

// Paths are compared character by character, so two spellings of one file count as two takes. The
// pointer is valid until the take is unloaded.
AnimationReplay::LoadedTake* AnimationReplay::find(const QString& path) const
{
    for (const auto& t : m_takes)
        if (t->path == path)
            return t.get();
    return nullptr;
}

namespace {

// The frame members a replayed take uses: the solver inputs of a re-run (0, 5, 7..14, 16..20),
// the posed segments and hands (2, 4, 30, 31, 32), the animation's rotations (22), the root
// placed by a tracker (29) and the centre of mass (28, plotted). The others
// are checked while reading but not kept, which nearly halves the memory of a long take.
constexpr uint64_t replayMembers()
{
    uint64_t mask = 0;
    // Bit m selects member m. Code that starts using another member of a replayed frame must add
    // its number here, or the member is not kept.
    for (int m : {0, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 22, 28, 29, 30, 31, 32})
        mask |= uint64_t(1) << m;
    return mask;
}
constexpr uint64_t kReplayMembers = replayMembers();

// What the global pose channels read of a frame: members 2, 4, 30, 31 and 32.
constexpr uint64_t kPoseChannelMembers =
    (uint64_t(1) << 2) | (uint64_t(1) << 4) | (uint64_t(1) << 30) | (uint64_t(1) << 31) | (uint64_t(1) << 32);

}  // namespace

// Hands out the take's only decoded frame slot. The next call with another index overwrites it, so
// the pointer must not be kept. Null means the frame could not be read.
const KeyFrameData* AnimationReplay::frameOf(LoadedTake& take, std::size_t index)
{
    if (take.shownIndex == index)
        return &take.shown;
    // The slot is marked empty before decoding, because a failed read may leave it half
    // overwritten and it must not pass for the old frame later.
    take.shownIndex = std::size_t(-1);
    if (!take.frames || !take.frames->read(index, take.shown, kReplayMembers | kTakeFramePoseMembers)) {
        // The file was cut or changed after it was opened: nothing to show for this frame.
        if (take.unreadableFrames++ == 0)
            qWarning("Take file \"%s\": frame %zu can no longer be read", qPrintable(take.path), index);
        return nullptr;
    }
    take.shownIndex = index;
    return &take.shown;
}

bool AnimationReplay::decodeAllFrames(LoadedTake& take)
{
    if (take.framesDecoded)
        return true;
    // The flag means "tried", not "complete". Only the first call's result tells whether every
    // frame was read; later calls return true and leave contents.frames as it is.
    take.framesDecoded = true;
    if (take.frames && take.frames->readAll(take.contents.frames, kReplayMembers))
        return true;
    // Adds the shortfall: of 1000 indexed frames with 990 read, 10 are counted as unreadable.
    take.unreadableFrames += (take.frames ? take.frames->size() : 0) - take.contents.frames.size();
    qWarning("Take file \"%s\": only %zu of its frames can still be read", qPrintable(take.path),
             take.contents.frames.size());
    return false;
}

// The common entry test for checking, exporting and loading: it succeeds only for a file with at
// least one complete frame. On false, `failure` holds the path, a text and the kind of fault. A
// visitor is served in the same pass over the file.
bool AnimationReplay::indexForReplay(const QString& path, TakeFrameIndex& index, TakeFrameVisitor* visitor,
                                     LoadFailure& failure)
{
    // Cleared first, so a reused object carries nothing over from an earlier attempt; the path is
    // set on success too.
    failure = LoadFailure();
    failure.path = path;
    if (path.isEmpty()) {
        failure.error = TakeReader::tr("未指定录制文件");
        failure.fault.kind = TakeReadFault::Unreadable;
        return false;
    }
    if (!HFileBufferInputStream::indexTake(path, index, &failure.error, visitor, &failure.fault))
        return false;
    if (index.size() == 0) {
        failure.error = takeFileError(path, TakeReader::tr("文件中没有一个完整的帧"));
        failure.fault.kind = TakeReadFault::NoFrames;
        return false;
    }
    return true;
}

QString AnimationReplay::skippedFramesNote(const TakeFrameIndex& index)
{
    if (index.skippedFrames() == 0)
        return QString();
    return TakeReader::tr("%1 帧的时间不晚于前一帧，未播放（第一个为第 %2 帧）")
        .arg(index.skippedFrames())
        .arg(index.firstSkippedFrame());
}

// Empty both when no frame was skipped and when the path is not loaded.
QString AnimationReplay::skippedFramesNote(const QString& path) const
{
    const LoadedTake* take = find(path);
    return take && take->frames ? skippedFramesNote(*take->frames) : QString();
}

// Applies the same test as the first step of loading and throws the index away. A re-run that
// fails later in a load is not foreseen here.
bool AnimationReplay::checkTake(const QString& path, LoadFailure& failure)
{
    TakeFrameIndex index;
    return indexForReplay(path, index, nullptr, failure);
}

// Builds an export source straight from the file, without an actor or an entry in the take list.
// The outputs are written only after the file passed the index test, and the last two may be null.
bool AnimationReplay::prepareExport(const QString& path, TakeExportSource& source, double& duration,
                                    LoadFailure& failure, bool* cutShort, QString* skipped)
{
    TakeFrameIndex index;
    takeanimation::AnimationBuilder animation;
    if (!indexForReplay(path, index, &animation, failure))
        return false;
    double lastKey = 0.0;
    osg::ref_ptr<osgAnimation::Animation> built = animation.finish(&lastKey);
    // Cuts to whole milliseconds: a last key at 12.3456 s becomes 12345 ms and so 12.345 s.
    duration = std::floor(lastKey * 1000.0) / 1000.0;
    const TakeFileHeader& h = index.header();
    JointPositionTable rest;
    takererun::restJoints(h, rest);
    // As the replay actor does: a table it would refuse gives the default skeleton.
    if (!isValidJointTable(rest) || !(hipHeight(h.boneLengths) > 0.0f))
        initDefaultJointPositions(rest);
    const std::array<float, 3> ref = h.segmentTable.rootReference();
    // The offset is 0.0 because a take exported from its file has no place on the replay's time
    // line; setCurrentAnimation passes the take's own offset instead.
    source.setTake(built, rest, osg::Vec3f(ref[0], ref[1], ref[2]), 0.0);
    if (cutShort)
        *cutShort = index.recovered();
    if (skipped)
        *skipped = skippedFramesNote(index);
    return true;
}

void AnimationReplay::reportLoadFailure(const LoadFailure& failure)
{
    // Kept before the signal goes out, which carries only the path and the text and not the kind
    // of fault.
    m_lastFailure = failure;
    writeRunLogLine(QStringLiteral("Replay: %1").arg(failure.error));
    emit sigLoadFailed(failure.path, failure.error);
}

// May run on the worker thread, so it uses no member data of this object, creates no actor and
// emits no signal. Null means the load failed and `failure` says why.
std::shared_ptr<AnimationReplay::LoadedTake> AnimationReplay::prepare(const QString& path, LoadFailure& failure)
{
    auto take = std::make_shared<LoadedTake>();
    take->path = path;
    // The frames are checked and indexed here, but decoded only when they are asked for.
    // The animation is built in the same pass over the file.
    take->frames = std::make_shared<TakeFrameIndex>();
    takeanimation::AnimationBuilder animation;
    if (!indexForReplay(path, *take->frames, &animation, failure))
        return nullptr;
    double lastKey = 0.0;
    take->animation = animation.finish(&lastKey);
    // The take's duration in whole milliseconds, as the trailer gives it.
    take->duration = std::floor(lastKey * 1000.0) / 1000.0;
    take->contents.header = take->frames->header();
    take->contents.duration = take->frames->duration();
    take->contents.recovered = take->frames->recovered();
    const TakeFileHeader& h = take->contents.header;
    takererun::restJoints(h, take->restJoints);
    // The solver states of every frame: a frame-amendment file that belongs to the take is only
    // indexed here (poseAtFrame reads the one state it needs); otherwise the take is re-run now
    // and the file written.
    const QString tre = findCompanionFile(path, QString::fromStdString(AmendmentFileSuffix));
    std::vector<uint64_t> offsets;
    take->takeSize = uint64_t(QFileInfo(path).size());
    // The amendment file is used only if its entry count fits: a take of 100 frames needs 101, the
    // start state and one after each frame. Otherwise the slower path below decodes the whole
    // take.
    if (!tre.isEmpty() && TreFile::index(tre, take->takeSize, take->contents.duration, offsets) &&
        offsets.size() == take->frames->size() + 1) {
        take->statesFile = tre;
        take->stateOffsets = std::move(offsets);
        return take;
    }
    // A re-run needs every frame.
    if (!decodeAllFrames(*take)) {
        failure.error = takeFileError(path, TakeReader::tr("读取时文件被修改"));
        failure.fault.kind = TakeReadFault::Changed;
        return nullptr;
    }
    // A failed re-run does not fail the load. The states are cleared, so the size test in
    // poseAtFrame finds none and the recorded pose stays on show.
    QString rerunError;
    if (!takererun::loadOrRerun(path, take->contents, take->states, nullptr, &rerunError))
        take->states.clear();
    if (!rerunError.isEmpty())
        qWarning("%s", qPrintable(rerunError));
    return take;
}

// Creates the replay actor from the take's header and registers the animation with the actor's own
// manager. The actor is not announced yet; finishLoad does that after it has been posed.
void AnimationReplay::attachActor(LoadedTake& take)
{
    const TakeFrameIndex& frames = *take.frames;
    const TakeFileHeader& h = take.contents.header;
    ActorCreateInfo info;
    info.name = QFileInfo(take.path).completeBaseName();
    info.suitNumber = 0;
    info.policy = SuitPolicyReplay;
    info.live = false;
    take.actor = new ActorModel(info);
    ActorModel& actor = *take.actor;
    actor.setTakeLabelColor(uint32_t(h.suitInfo.colorRed), uint32_t(h.suitInfo.colorGreen),
                            uint32_t(h.suitInfo.colorBlue));
    actor.refreshNameColor();
    // When the actor refuses the table, restJoints is overwritten with the one it really uses, so
    // an export of this take works on the same skeleton as the replay.
    if (!actor.setJointPositions(take.restJoints, hipHeight(h.boneLengths)))
        actor.getJointPositions(take.restJoints);  // lengths that give no skeleton: keep the default
    actor.setTakeSolverState(h.basicDataFloats, h.basicDataBools, h.derivation);
    ActorModel::TakeSegmentTable table{};
    for (int r = 0; r < SegmentTableBlock::kRows; ++r)
        for (int c = 0; c < 4; ++c)
            table[std::size_t(r)][std::size_t(c)] = h.segmentTable.at(r, c);
    actor.setTakeSegmentTable(table);
    actor.restoreSolverState();
    actor.setTakeGloveInfo(h.suitInfo.leftGlove != 0, h.suitInfo.rightGlove != 0, h.suitInfo.softwareVersion);

    KeyFrameData first;
    // Both conditions are needed: a glove flag in the header and a first frame whose member 30 has
    // 128 entries. The mask decodes that one member only.
    const bool gloveHands = (h.suitInfo.leftGlove != 0 || h.suitInfo.rightGlove != 0) && frames.size() > 0 &&
                            frames.read(0, first, uint64_t(1) << 30) && first.member30.size() == 128;
    // Built from the take's frames when first asked for; the actor may outlive the take, whose
    // frames it then no longer reads.
    const std::weak_ptr<const TakeFrameIndex> source = take.frames;
    actor.setGlobalPoseSource(
        frames.size(),
        [source](std::size_t i, KeyFrameData& into) {
            // Locking keeps the index alive for the length of the read. Once the take is unloaded
            // the lock gives null and the read reports false.
            const std::shared_ptr<const TakeFrameIndex> f = source.lock();
            return f && f->read(i, into, kPoseChannelMembers);
        },
        gloveHands);
    actor.setTakeDuration(take.duration);
    if (osg::ref_ptr<osgAnimation::BasicAnimationManager> m = actor.getAnimationManager())
        m->registerAnimation(take.animation.get());
}

// Rebuilds the clock's whole list from m_takes. `leaving` names a take that is being unloaded but
// is still in the list, since unload runs before its entry is erased.
void AnimationReplay::refreshStreamTakes(const LoadedTake* leaving)
{
    std::vector<ReplayStreamClock::Take> takes;
    for (const std::shared_ptr<LoadedTake>& t : m_takes) {
        if (!t || t.get() == leaving || !t->actor.valid())
            continue;
        ReplayStreamClock::Take take;
        take.frames = t->frames;
        take.actor = t->actor.get();
        take.offsetS = t->offset;
        const TakeSuitInfo& suit = t->contents.header.suitInfo;
        // Only the low 8 bits of a colour value are kept, so 300 would become 44.
        take.colour[0] = uint8_t(suit.colorRed & 0xFF);
        take.colour[1] = uint8_t(suit.colorGreen & 0xFF);
        take.colour[2] = uint8_t(suit.colorBlue & 0xFF);
        takes.push_back(std::move(take));
    }
    m_streamClock.setTakes(std::move(takes));
}

// Withdraws a take from the clock, the export source, the scene and its actor's manager. The
// caller must erase the list entry afterwards.
void AnimationReplay::unload(std::shared_ptr<LoadedTake>& take)
{
    if (!take)
        return;
    refreshStreamTakes(take.get());
    if (m_current == take.get()) {
        // Has to come before m_current is cleared, as it restores the label colour through that
        // pointer.
        stopLabelBlink();
        m_current = nullptr;
        // A running export keeps reading the take through its own reference; it is released when
        // another take is made current after the export.
        if (!exportBusy())
            m_export.clearTake();
    }
    if (take->actor.valid()) {
        if (osg::ref_ptr<osgAnimation::BasicAnimationManager> m = take->actor->getAnimationManager()) {
            osg::ref_ptr<SceneAnimationManager> scene;
            if (m_scene.lock(scene))
                scene->unregisterAnimationManager(m.get());
            m->unregisterAnimation(take->animation.get());
        }
        // Emitted while the actor still exists and is in the scene, so receivers can let go of it
        // in time.
        emit sigReplayActorRemoved(take->actor.get());
        take->actor->removeFromScene();
    }
}

void AnimationReplay::setSelectAnimation(bool IsAddList, QString filePath)
{
    // A take already loaded is left as it is, and with IsAddList false the other takes then stay
    // loaded too.
    if (find(filePath))
        return;
    LoadFailure failure;
    std::shared_ptr<LoadedTake> take = prepare(filePath, failure);
    finishLoad(IsAddList, filePath, std::move(take), failure);
}

// False means another load is still running and this request was dropped. After true,
// sigLoadingFinished follows whether or not the load succeeds; for a take already loaded it is
// emitted before the return.
bool AnimationReplay::setSelectAnimationAsync(bool IsAddList, QString filePath)
{
    if (m_loading.load())
        return false;
    if (find(filePath)) {
        emit sigLoadingFinished(filePath);
        return true;
    }
    // The previous thread has queued its result by now and is about to end, so the wait is short.
    // Without the join, assigning to m_worker would end the program.
    if (m_worker.joinable())
        m_worker.join();
    m_loading.store(true);
    m_worker = std::thread([this, IsAddList, filePath] {
        LoadFailure failure;
        std::shared_ptr<LoadedTake> take = prepare(filePath, failure);
        // Back in the GUI thread; dropped (and the take freed) if the replay is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, IsAddList, filePath, take, failure] {
                m_loading.store(false);
                // Asked again because a blocking load may have added the same path while the
                // worker was reading.
                if (!find(filePath))
                    finishLoad(IsAddList, filePath, take, failure);
                emit sigLoadingFinished(filePath);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AnimationReplay::unloadAll()
{
    while (!m_takes.empty()) {
        // Takes go one at a time, so the clock list rebuilt inside unload names only those that
        // remain.
        unload(m_takes.back());
        m_takes.pop_back();
    }
}

void AnimationReplay::finishLoad(bool IsAddList, const QString& filePath, std::shared_ptr<LoadedTake> take,
                                 const LoadFailure& failure)
{
    if (!take) {
        reportLoadFailure(failure);
        return;
    }
    emit sigTakeRead(filePath);
    if (const QString note = skippedFramesNote(*take->frames); !note.isEmpty())
        writeRunLogLine(QStringLiteral("Replay: %1").arg(takeFileError(filePath, note)));
    // The old takes go only now that the new one has been read, so a failed load leaves the replay
    // as it was.
    if (!IsAddList)
        unloadAll();
    attachActor(*take);
    // The plain pointer is taken before `take` is moved into the list and left empty.
    LoadedTake* loaded = take.get();
    m_takes.push_back(std::move(take));
    refreshStreamTakes();
    osg::ref_ptr<SceneAnimationManager> scene;
    if (m_scene.lock(scene))
        if (osg::ref_ptr<osgAnimation::BasicAnimationManager> m = loaded->actor->getAnimationManager())
            scene->registerAnimationManager(m.get());
    // Shown at once with its pose at the play head (at the start: its first recorded pose, where
    // its actor stood), not in the model's rest pose at the origin until the play head moves.
    poseAtTime(scene.valid() ? scene->currentTime() : 0.0);
    emit sigReplayActorAdded(loaded->actor.get());
    // The totals are announced only when this is the sole take, so adding a second one does not
    // change them.
    if (m_takes.size() == 1) {
        emit currentAnimationTotalTime(loaded->duration);
        emit currentAnimationTotalFrames_debug(int(loaded->frames->size()));
    }
    emit sigLoadMovieFile(moviePath(filePath), loaded->duration);
    if (IsAddList)
        emit sigAddReplayOffset(filePath, loaded->duration);
    else
        emit sigClearReplayOffset();
}

void AnimationReplay::removeAnimation(std::string path)
{
    const QString p = QString::fromStdString(path);
    for (auto it = m_takes.begin(); it != m_takes.end(); ++it) {
        if ((*it)->path == p) {
            unload(*it);
            m_takes.erase(it);
            break;
        }
    }
    // Sent even if no such take was loaded; -1.0 stands where finishLoad passes the duration.
    emit sigLoadMovieFile(moviePath(p), -1.0);
    emit sigSubReplayOffset(p);
}

// An unknown path is ignored, and so is any change during an export, because the running export
// reads the source that would be replaced here.
void AnimationReplay::setCurrentAnimation(std::string path)
{
    LoadedTake* take = find(QString::fromStdString(path));
    if (!take || exportBusy())
        return;
    if (take != m_current)
        stopLabelBlink();
    m_current = take;
    if (!m_lightTimer.isActive())
        m_lightTimer.start();
    const std::array<float, 3> ref = take->contents.header.segmentTable.rootReference();
    m_export.setTake(take->animation, take->restJoints, osg::Vec3f(ref[0], ref[1], ref[2]), take->offset);
}

osg::ref_ptr<ActorModel> AnimationReplay::getAnimationActor(QString path) const
{
    const LoadedTake* take = find(path);
    return take ? take->actor : osg::ref_ptr<ActorModel>();
}

// Unlike getAnimationActor, this returns a pointer without a reference, so it must not be kept
// beyond the take's unloading.
ActorModel* AnimationReplay::findReplayActor(std::string path) const
{
    const LoadedTake* take = find(QString::fromStdString(path));
    return take ? take->actor.get() : nullptr;
}

// Finds a take by its file name without folder and extension; the first match wins. The first call
// decodes the whole take and may be slow, and after a read failure the list is shorter than the
// take. The glove outputs stay untouched when nothing matches.
const std::vector<KeyFrameData>* AnimationReplay::takeFramesByName(const QString& name, bool* leftGlove,
                                                                   bool* rightGlove) const
{
    for (const std::shared_ptr<LoadedTake>& take : m_takes) {
        if (!take || QFileInfo(take->path).completeBaseName() != name)
            continue;
        if (leftGlove)
            *leftGlove = take->actor && take->actor->takeHasLeftGlove();
        if (rightGlove)
            *rightGlove = take->actor && take->actor->takeHasRightGlove();
        decodeAllFrames(*take);  // the first time: what can still be read
        return &take->contents.frames;
    }
    return nullptr;
}

ActorModel* AnimationReplay::getReplayActor() const
{
    return m_current ? m_current->actor.get() : nullptr;
}

QStringList AnimationReplay::loadedTakes() const
{
    QStringList paths;
    for (const auto& t : m_takes)
        paths.append(t->path);
    return paths;
}

void AnimationReplay::setReplayOffset(const QString& path, double offsetS)
{
    LoadedTake* take = find(path);
    if (!take)
        return;
    take->offset = offsetS;
    take->actor->setReplayTimeOffset(offsetS);
    refreshStreamTakes();
    // Hands the new offset to the export source as well. During an export this has no effect, so
    // the running export keeps the old offset.
    if (take == m_current)
        setCurrentAnimation(path.toStdString());
}

// Index of the last frame at or before t, for frames sorted by time. With times 0.00, 0.01 and
// 0.02, t = 0.015 finds the third as the first later one and returns 1. A time before the first
// frame gives 0, and so does an empty list, which the caller must rule out.
std::size_t AnimationReplay::frameIndexAt(const std::vector<KeyFrameData>& frames, double t)
{
    const auto it = std::upper_bound(frames.begin(), frames.end(), t,
                                     [](double v, const KeyFrameData& f) { return v < f.time; });
    return it == frames.begin() ? 0 : std::size_t(it - frames.begin()) - 1;
}

void AnimationReplay::poseAtTime(double playTimeS)
{
    for (const auto& take : m_takes) {
        const std::vector<double>& times = take->frames->times();
        ActorModelCallback* callback = take->actor->getCallback();
        if (times.empty() || !callback)
            continue;
        // Each take has its own time, held at 0 or above: play time 1.0 with offset -3.0 gives 0
        // and not -2.0.
        const double t = std::max(0.0, playTimeS + take->offset);
        // If the frame cannot be read, this actor keeps its last pose and the other takes are
        // still posed.
        const KeyFrameData* shown = frameOf(*take, replayFrameIndexAt(times, t));
        if (!shown)
            continue;
        ActorModelCallback::Outputs out;
        takeFramePose(*shown, out);
        callback->setOutputs(out);
    }
}

// Poses the takes at the moment of one frame of the current take, or of the first loaded take when
// none is current. Returns the play time of that frame, or -1.0 when there is no frame to show.
double AnimationReplay::poseAtFrame(int index)
{
    LoadedTake* take = m_current ? m_current : (m_takes.empty() ? nullptr : m_takes.front().get());
    if (!take || take->frames->size() == 0)
        return -1.0;
    const std::size_t count = take->frames->size();
    const int last = int(count) - 1;
    // An index out of range shows the nearest end: 500 in a take of 200 frames becomes 199.
    const int i = std::clamp(index, 0, last);
    // Reverses the sum in poseAtTime: a frame at 4.0 s in a take with offset 1.5 is shown at play
    // time 2.5.
    const double playTime = take->frames->times()[std::size_t(i)] - take->offset;
    poseAtTime(playTime);
    // Fetched by index and not by time, since subtracting the offset and adding it again may round
    // to the frame before.
    const KeyFrameData* shown = frameOf(*take, std::size_t(i));
    if (!shown)
        return playTime;
    const KeyFrameData& frame = *shown;
    // Re-run the frame from the state kept before it, so the shown pose is the solver's.
    BodyPoseSolver* solver = take->actor->getReplaySolver();
    ActorModelCallback* callback = take->actor->getCallback();
    SolverStateRecord fromFile;
    const SolverStateRecord* state = nullptr;
    // Memory comes first, then a single entry read from the amendment file. If neither has frame
    // count + 1 entries or the entry cannot be read, the state stays null and the recorded pose
    // set by poseAtTime remains.
    if (take->states.size() == count + 1)
        state = &take->states[std::size_t(i)];
    else if (take->stateOffsets.size() == count + 1 &&
             TreFile::readEntry(take->statesFile, take->takeSize, take->contents.duration,
                                take->stateOffsets[std::size_t(i)], fromFile))
        state = &fromFile;
    if (solver && callback && state && solver->loadBasicData(state->floats, state->bools)) {
        solver->setDerivation(state->derivation);
        // Starts from the outputs poseAtTime has just set, so only the bones are replaced and the
        // other values stay as recorded.
        ActorModelCallback::Outputs out = callback->getOutputs();
        std::vector<boneOutput> bones;
        solver->recalculate(takererun::segmentInputs(frame, take->contents.header.segmentTable), bones);
        // A frame recorded in the tracker capture mode had its root moved to the tracker.
        if (frame.member29.size() >= 3)
            ActorModelCallback::shiftRootToTracker(bones, frame.member29.data());
        // A result without exactly one bone per segment is dropped and the recorded pose stays.
        if (bones.size() == std::size_t(SegmentCount)) {
            out.bones = std::move(bones);
            callback->setOutputs(out);
        }
    }
    return playTime;
}

void AnimationReplay::onSetModelLightTimer()
{
    // Without a current actor the timer stops itself; setCurrentAnimation starts it again.
    if (!m_current || !m_current->actor.valid()) {
        m_lightTimer.stop();
        return;
    }
    m_lightOn = !m_lightOn;
    if (m_lightOn)
        m_current->actor->setNameLabelStyle(255.0f, 0.0f, 0.0f);
    else
        m_current->actor->setNameLabelStyle(255.0f, 255.0f, 255.0f);
}

// Call this while m_current still points to the take whose label blinks; otherwise that label
// could be left red.
void AnimationReplay::stopLabelBlink()
{
    m_lightTimer.stop();
    m_lightOn = false;
    if (m_current && m_current->actor.valid())
        m_current->actor->refreshNameColor();
}

// Reaches the takes loaded at this moment; a take added later is not given this setting here.
void AnimationReplay::showBone(bool show)
{
    for (const auto& t : m_takes)
        t->actor->setShowBone(show);
}

void AnimationReplay::showSkin(bool show)
{
    for (const auto& t : m_takes)
        t->actor->setShowSkin(show);
}

// A node mask of 0 makes OSG skip the whole actor when drawing. The actors are still posed
// meanwhile, so they reappear in the pose of the current play time.
void AnimationReplay::hideReplayActors(bool hide)
{
    for (const auto& t : m_takes)
        if (osg::ref_ptr<osg::Group> root = t->actor->getRootNode())
            root->setNodeMask(hide ? 0 : 1);
    SceneRevision::touch();
}

void AnimationReplay::showGravityMarkers(bool show)
{
    for (const auto& t : m_takes)
        if (osg::ref_ptr<osg::Group> marker = t->actor->getGravityNode())
            marker->setNodeMask(show ? 1 : 0);
    SceneRevision::touch();
}
