/*
 * Runs the recording of the live actors, while an AnimationRecordToRaw child writes the take
 * files. A start collects the ready actors, checks the folder and its free space, prepares a path,
 * a header and a ring buffer for each actor, then lets the child open the files; only actors whose
 * file opened are switched to recording. The child reports back through framesDrained and
 * takeFailed, and either can end the recording just as stopRecording does. m_mutex guards the
 * connection list, the recorded actors, the rings handed out and the take name, and is released
 * before an actor is called or a signal is emitted.
 */
#include "takes/AnimationRecordManage.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "core/SceneRevision.h"
#include "solver/BoneLengths.h"
#include "actor/ModelConnection.h"
#include "core/FaultLog.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"
#include "takes/AnimationRecordToRaw.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeFiles.h"
#include "takes/TakeRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <osg/observer_ptr>

#include <algorithm>
#include <cmath>
#include <cstring>

AnimationRecordManage::AnimationRecordManage(QObject* parent) : QObject(parent)
{
    m_toRaw = new AnimationRecordToRaw(this);
    connect(this, &AnimationRecordManage::onStartRAWRecordSignal, m_toRaw, &AnimationRecordToRaw::onStartRecord);
    connect(this, &AnimationRecordManage::onEndRAWRecordSignal, m_toRaw, &AnimationRecordToRaw::onEndRecord);
    // A direct connection runs the handler in the emitting thread before the emit returns, so a
    // take limit reached in a drain has stopped the recording by the time the child goes on. The
    // handlers therefore have to cope with being called from inside the child's own work.
    connect(m_toRaw, &AnimationRecordToRaw::framesDrained, this, &AnimationRecordManage::onFramesDrained,
            Qt::DirectConnection);
    connect(m_toRaw, &AnimationRecordToRaw::takeFailed, this, &AnimationRecordManage::onTakeFailed,
            Qt::DirectConnection);
    if (GlobalContext* ctx = GlobalContext::existingInstance()) {
        ctx->setAnimationRecordManage(this);
        ctx->setAnimationRecordToRaw(m_toRaw);
    }
    FrameBufferSource::setCurrent(this);
}

AnimationRecordManage::~AnimationRecordManage()
{
    // Closing while recording: the recording stops and every take gets its trailer now, while
    // the rings still exist (the take writer, a child, is destroyed only after them).
    stopRecording();
    // Each registration is cleared only while it still points here; a manager made later may have
    // replaced it, and clearing blindly would remove that one's entry.
    if (FrameBufferSource::current() == this)
        FrameBufferSource::setCurrent(nullptr);
    if (GlobalContext* ctx = GlobalContext::existingInstance()) {
        if (ctx->getAnimationRecordManage() == this)
            ctx->setAnimationRecordManage(nullptr);
        if (ctx->getAnimationRecordToRaw() == m_toRaw)
            ctx->setAnimationRecordToRaw(nullptr);
    }
}

// Only weak pointers are kept, so the list does not keep a connection alive. Every walk over it
// has to upgrade the entry and skip one that has expired.
void AnimationRecordManage::addModelConnections(QWeakPointer<ModelConnection> connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.push_back(std::move(connection));
}

void AnimationRecordManage::setSoftwareInfo(const std::string& title, uint32_t version,
                                            const std::string& suitProductName)
{
    m_softwareTitle = title;
    m_softwareVersion = version;
    m_suitProductName = suitProductName;
}

// The configuration is copied, so the caller's object may go away afterwards. Null switches the
// CSV output off for the next start and leaves the last copy as it was.
void AnimationRecordManage::setCsvConfig(const ExportRawBasicConfig* config)
{
    m_csvEnabled = config != nullptr;
    if (config)
        m_csvConfig = *config;
}

// Returns a copy, so callers walk the list without holding m_mutex. They call into actors on the
// way, and some lock m_mutex again afterwards, which a std::mutex does not allow twice in one
// thread.
std::vector<QWeakPointer<ModelConnection>> AnimationRecordManage::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// The caller holds m_mutex. The ring is made on an actor's first take and reused for later ones;
// as it lives behind a unique_ptr, its address stays the same when other actors are added.
KeyFrameRingBuffer* AnimationRecordManage::ringOf(const ActorModel* actor)
{
    std::unique_ptr<KeyFrameRingBuffer>& ring = m_rings[actor];
    if (!ring)
        ring = std::make_unique<KeyFrameRingBuffer>();
    return ring.get();
}

// Hands out a ring only while the actor is among those recorded: null before the start, after the
// stop and once its take has failed, even though the ring itself still exists in m_rings.
KeyFrameRingBuffer* AnimationRecordManage::getFrameBuffer(const ActorModel* actor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const ActorModel* a : m_recorded)
        if (a == actor)
            return m_rings[actor].get();
    return nullptr;
}

osg::Vec3f AnimationRecordManage::standingPlace(const ActorModel& actor, const osg::Vec3f& fallback)
{
    const ActorModelCallback* callback = actor.getCallback();
    if (!callback)
        return fallback;
    const std::vector<boneOutput> bones = callback->getBoneOutputs();
    if (bones.empty())
        return fallback;
    // Before its first pose an actor's outputs hold the pelvis at the origin; a solved pelvis stands
    // at hip height.
    const osg::Vec3f pelvis = toOsg(bones.front().position);
    // Needed beside the comparison with the origin: a NaN compares unequal to everything, so a
    // broken pose would otherwise pass as a real place and end up in the header.
    const bool finite = std::isfinite(pelvis.x()) && std::isfinite(pelvis.y()) && std::isfinite(pelvis.z());
    return finite && pelvis != osg::Vec3f() ? pelvis : fallback;
}

void AnimationRecordManage::fillTakeHeader(const ActorModel& actor, TakeFileHeader& h) const
{
    h.softwareTitle = m_softwareTitle;
    h.softwareVersion = m_softwareVersion;
    h.suitProductName = m_suitProductName;
    // toMSecsSinceEpoch counts from the UTC epoch whatever zone the QDateTime is in, so the local
    // current time still gives a UTC stamp.
    h.recordStartUtcMs = (m_now ? m_now() : QDateTime::currentDateTime()).toMSecsSinceEpoch();
    AnimationRecordToRaw::onWriteSuitInfoToFile(actor, h.suitInfo);
    // Set after onWriteSuitInfoToFile, so these two values stand whatever that call put into the
    // suit information.
    h.suitInfo.softwareVersion = m_softwareVersion;
    h.suitInfo.softwareTitle = m_softwareTitle;
    JointPositionTable joints;
    actor.getJointPositions(joints);
    // Without a full set of rest joints the bone lengths and rows 0 to 22 and 24 keep the values
    // the header came with; row 23 below does not depend on the joints.
    if (joints.size() == std::size_t(kRestJointCount)) {
        computeBoneLengths(joints, h.boneLengths);
        // Rows 0..22: each segment's rest offset and length.
        std::vector<SegmentDefinition> segments;
        buildSegmentDefinitions(segments, joints);
        for (std::size_t i = 0; i < segments.size() && i < std::size_t(kSolverSegmentCount); ++i) {
            for (int c = 0; c < 3; ++c)
                h.segmentTable.at(int(i), c) = segments[i].offset[std::size_t(c)];
            h.segmentTable.at(int(i), 3) = segments[i].length;
        }
        // Row 24: the root reference and its length: where the actor stands as recording begins
        // (its pelvis in the last pose shown), so an export's rest frame stands there too; rest
        // joint 0 while the actor has shown no pose.
        const osg::Vec3f root = standingPlace(actor, joints[0]);
        h.segmentTable.at(24, 0) = root.x();
        h.segmentTable.at(24, 1) = root.y();
        h.segmentTable.at(24, 2) = root.z();
        // The distance of the root from the origin, not a bone's length: a root at (3, 0, 4) gives
        // 5.
        h.segmentTable.at(24, 3) = root.length();
    }
    // Row 23: the solver's four stored take values, bit for bit.
    if (const BodyPoseSolver* solver = actor.getBodySolver())
        for (int c = 0; c < 4; ++c)
            std::memcpy(&h.segmentTable.at(23, c), &solver->storedTakeValues[std::size_t(c)], sizeof(uint32_t));
}

bool AnimationRecordManage::ensureTakeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // mkpath also makes missing parent folders, so a whole lost path is restored here. Only when
    // that fails is the fault reported and the start given up.
    if (QDir().mkpath(folder)) {
        qWarning("Recording: the take folder \"%s\" was missing and has been made again", qUtf8Printable(folder));
        return true;
    }
    FaultReport fault;
    fault.key = QStringLiteral("takefolder-missing:") + folder;
    fault.subject = tr("录制无法开始：录制文件夹不存在");
    fault.reason = tr("录制文件夹 %1 不存在，也无法重新创建").arg(QDir::toNativeSeparators(folder));
    fault.stillWorks = tr("实时显示和数据流继续。");
    fault.action = tr("在选项中选择一个可写入的录制文件夹（或重新创建该文件夹），然后重新开始录制。");
    fault.blocking = true;
    reportFault(fault);
    return false;
}

bool AnimationRecordManage::enoughSpaceFor(const QString& folder, int actorCount)
{
    // Widened before multiplying, so the product is formed in 64 bits. The demand is one minute
    // for every actor, a minimum for starting and not a promise that a longer take will fit.
    const qint64 needed = qint64(actorCount) * kTakeBytesPerMinute;
    const qint64 free = m_freeSpace ? m_freeSpace(folder) : QStorageInfo(folder).bytesAvailable();
    if (free < 0 || free >= needed)
        return true;  // unknown (not a local file system): the writes will tell
    // Replaces the NoTakeFile that startRecording set just before, so the caller can tell a full
    // disk from a file that could not be made.
    m_lastStart = StartOutcome::NoSpace;
    FaultReport fault;
    fault.key = QStringLiteral("takefolder-space:") + folder;
    fault.subject = tr("录制无法开始：录制文件夹所在磁盘空间不足");
    // Free space is rounded down and the demand up, so the text cannot show two equal numbers for
    // a refusal: 99.5 MB free against 99.8 MB needed reads as 99 and 100.
    fault.reason = tr("剩余 %1 MB，%2 个演员录制一分钟约需 %3 MB")
                       .arg(free / (1024 * 1024))
                       .arg(actorCount)
                       .arg((needed + 1024 * 1024 - 1) / (1024 * 1024));
    fault.stillWorks = tr("实时显示和数据流继续。");
    fault.action = tr("在录制文件夹所在的磁盘上腾出空间（或在选项中选择另一个录制文件夹），然后重新开始录制。");
    fault.blocking = true;
    reportFault(fault);
    return false;
}

// Mode 0 is what showLiveActors(false) sets, so hidden live actors are not recorded. The result
// holds strong references, which keep the actors alive through the whole start even if a
// connection goes away meanwhile.
std::vector<osg::ref_ptr<ActorModel>> AnimationRecordManage::readyActors() const
{
    std::vector<osg::ref_ptr<ActorModel>> actors;
    for (const QWeakPointer<ModelConnection>& weak : connections()) {
        const QSharedPointer<ModelConnection> connection = weak.toStrongRef();
        if (!connection || connection->getMode() == 0)
            continue;
        osg::ref_ptr<ActorModel> actor = connection->getActorModel();
        // An actor being calibrated has its pose paused and gets a new time base when the
        // calibration ends: a take of it would hold no frame, or frames before its own start.
        if (actor && actor->isCalibrated() && !actor->isCalibrating())
            actors.push_back(actor);
    }
    return actors;
}

bool AnimationRecordManage::hasReadyActor() const
{
    return !readyActors().empty();
}

// The flags note how far the best actor got, and the text names the first stage that none has
// passed. With one actor uncalibrated and another being calibrated, the answer is that calibration
// is running. A single ready actor gives an empty text, matching the conditions of readyActors.
QString AnimationRecordManage::notReadyReason() const
{
    bool any = false, shown = false, calibrated = false;
    for (const QWeakPointer<ModelConnection>& weak : connections()) {
        const QSharedPointer<ModelConnection> connection = weak.toStrongRef();
        const osg::ref_ptr<ActorModel> actor = connection ? connection->getActorModel() : nullptr;
        if (!actor)
            continue;
        any = true;
        if (connection->getMode() == 0)
            continue;
        shown = true;
        if (!actor->isCalibrated())
            continue;
        calibrated = true;
        if (!actor->isCalibrating())
            return QString();
    }
    if (!any)
        return tr("无法录制：还没有实时演员（动捕服尚未连接）");
    if (!shown)
        return tr("无法录制：实时演员未显示（回放模式）");
    if (!calibrated)
        return tr("无法录制：演员尚未校准，请先校准要录制的演员");
    return tr("无法录制：演员正在校准");
}

// Recording wins when both flags are set, so a countdown flag still up as the recording begins
// does not hide it.
AnimationRecordManage::Activity AnimationRecordManage::activity() const
{
    if (m_recording.load())
        return Activity::Recording;
    return m_countingDown.load() ? Activity::CountingDown : Activity::Idle;
}

QString AnimationRecordManage::busyReason() const
{
    switch (activity()) {
    case Activity::Recording: return tr("正在录制，录制结束后才能打开录制文件或切换到回放模式");
    case Activity::CountingDown: return tr("录制倒计时正在进行，录制结束后才能打开录制文件或切换到回放模式");
    case Activity::Idle: break;
    }
    return QString();
}

void AnimationRecordManage::setTakeName(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_takeName = name;
}

QString AnimationRecordManage::takeName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_takeName;
}

void AnimationRecordManage::startRecording()
{
    if (m_recording.load()) {
        m_lastStart = StartOutcome::AlreadyRecording;
        return;
    }
    // The outcome is set to the failure of the coming stage beforehand, so each early return below
    // leaves the right reason behind; Started is set only once a file has opened.
    m_lastStart = StartOutcome::NoReadyActor;
    // The name is taken by this start, whether it succeeds or not; it names the recording while
    // it runs.
    const QString name = takeName();
    setTakeName(QString());
    emit sigSetRecordChecked(true);

    const std::vector<osg::ref_ptr<ActorModel>> actors = readyActors();
    if (actors.empty())
        return;  // nothing starts; the record button stays checked

    // One instant serves the file names of all takes of this start, so they do not differ by the
    // time spent preparing each actor.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const QString folder = m_takeFolder.isEmpty() ? TakeFolder() : m_takeFolder;
    m_lastStart = StartOutcome::NoTakeFile;
    if (!ensureTakeFolder(folder))
        return;
    if (!enoughSpaceFor(folder, int(actors.size())))
        return;
    std::vector<TakeRecordingSession::Participant> participants;
    QSet<QString> chosen;
    for (const osg::ref_ptr<ActorModel>& actor : actors) {
        // The actor's own locks are taken outside m_mutex, which the pose step takes.
        TakeRecordingSession::Participant p;
        // A free name: never an existing take, nor one chosen for another actor of the same name.
        const QString wanted = withTrailingSlash(folder) + newTakeFileName(now, name, actor->getActorName());
        p.takePath = uniqueTakePath(wanted);
        // The files are not created until beginTakes, so uniqueTakePath cannot see a name chosen
        // earlier in this loop; the set does. With three actors that all want A.RAW and none on
        // disk, the paths become A.RAW, A_2.RAW and A_3.RAW. left drops the four characters of
        // ".RAW".
        for (int n = 2; chosen.contains(p.takePath); ++n)
            p.takePath = uniqueTakePath(QStringLiteral("%1_%2.RAW").arg(wanted.left(wanted.size() - 4)).arg(n));
        chosen.insert(p.takePath);
        fillTakeHeader(*actor, p.header);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            p.ring = ringOf(actor.get());
        }
        p.ring->reset();  // the pose step does not use it until recording is switched on
        p.startTimeS = actor->channelTimeNow();
        // The recorder watches each suit's data for outages (a router that stops sending). It holds
        // no reference to the actor: one removed meanwhile just reports no new data.
        p.dataClock = [watched = osg::observer_ptr<ActorModel>(actor.get())](double& nowS, double& newestS) {
            // The strong reference keeps the actor from being deleted between the check and the
            // two reads. When it is already gone, both outputs stay as the caller set them.
            osg::ref_ptr<ActorModel> actor;
            if (!watched.lock(actor))
                return;
            nowS = actor->channelTimeNow();
            newestS = actor->newestSampleArrivalS();
        };
        participants.push_back(std::move(p));
    }
    QStringList errors;
    m_toRaw->beginTakes(participants, m_csvEnabled ? &m_csvConfig : nullptr, &errors);
    // Decides how the errors are reported: with no file open the fault blocks and the start ends,
    // otherwise the remaining actors are recorded without the failed one.
    const QStringList opened = m_toRaw->openTakePaths();
    for (const QString& e : errors) {
        qWarning("%s", qPrintable(e));
        FaultReport fault;
        // Every take of a folder that cannot be created is one fault, counted.
        fault.key = (opened.isEmpty() ? QStringLiteral("takefolder-create:") : QStringLiteral("takefolder-create-one:"))
                    + folder;
        fault.subject = opened.isEmpty() ? tr("录制无法开始：录制文件无法创建") : tr("一个录制文件无法创建，该演员未录制");
        fault.reason = e;
        fault.stillWorks = tr("实时显示和数据流继续。");
        fault.action = tr("检查录制文件夹（磁盘空间、写入权限），然后重新开始录制。");
        fault.blocking = opened.isEmpty();
        reportFault(fault);
    }
    if (opened.isEmpty())
        return;  // no take could be created: nothing starts

    m_lastStart = StartOutcome::Started;
    setTakeName(name);
    // Set before any actor is switched on, because onFramesDrained ignores reports while this is
    // false.
    m_recording.store(true);
    // participants[i] belongs to actors[i]: the loop above adds exactly one entry for each actor
    // and skips none.
    for (std::size_t i = 0; i < actors.size(); ++i) {
        if (!opened.contains(participants[i].takePath))
            continue;
        emit onStartRAWRecordSignal();
        emit onStartMovieRecord(participants[i].takePath);
        {
            // Entered before setRecording(true), so that getFrameBuffer already finds the ring
            // when the actor starts to record.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_recorded.push_back(actors[i].get());
            m_takeActors[participants[i].takePath] = actors[i].get();
        }
        actors[i]->setRecording(true);
    }
}

void AnimationRecordManage::stopRecording()
{
    // The exchange lets one caller through; the destructor, the time limit and the last failed
    // take may all ask for a stop. As the flag is down from here on, a drain reported during
    // endTakes cannot enter again.
    if (!m_recording.exchange(false))
        return;
    emit sigSetRecordChecked(false);
    std::vector<osg::ref_ptr<ActorModel>> actors;
    for (const QWeakPointer<ModelConnection>& weak : connections())
        if (const QSharedPointer<ModelConnection> connection = weak.toStrongRef())
            if (osg::ref_ptr<ActorModel> actor = connection->getActorModel())
                actors.push_back(actor);
    // Actors are switched off before endTakes, so its final drain is not chasing frames still
    // being added. All connected actors are covered, recorded or not.
    for (const osg::ref_ptr<ActorModel>& actor : actors)
        actor->setRecording(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the lists are emptied. The rings stay in m_rings, since endTakes still has to drain
        // them.
        m_recorded.clear();
        m_takeActors.clear();
        m_takeName.clear();
    }
    // Final drain, trailers, sendAnimationName per take.
    QStringList saved;
    int withoutFrame = 0;
    // A take that failed for a reason other than having no frame enters neither the saved list nor
    // the count.
    for (const TakeRecordingSession::FinishedTake& take : m_toRaw->endTakes()) {
        if (take.ok)
            saved << take.path;
        else if (take.noFrame)
            ++withoutFrame;
    }
    emit sigTakesSaved(saved, withoutFrame);
    emit onEndRAWRecordSignal();
    emit onEndMovieRecord();
}

// The mode decides whether an actor may be recorded, the node mask whether OSG traverses its
// nodes: with mask 0 the subgraph is skipped. A connection that has no actor yet still gets its
// mode.
void AnimationRecordManage::showLiveActors(bool show)
{
    for (const QWeakPointer<ModelConnection>& weak : connections()) {
        const QSharedPointer<ModelConnection> connection = weak.toStrongRef();
        if (!connection)
            continue;
        connection->setMode(show ? 2 : 0);
        if (osg::ref_ptr<ActorModel> actor = connection->getActorModel())
            if (osg::ref_ptr<osg::Group> root = actor->getRootNode())
                root->setNodeMask(show ? 1 : 0);
    }
    SceneRevision::touch();
}

void AnimationRecordManage::showGravityMarkers(bool show)
{
    for (const QWeakPointer<ModelConnection>& weak : connections())
        if (const QSharedPointer<ModelConnection> connection = weak.toStrongRef())
            if (osg::ref_ptr<ActorModel> actor = connection->getActorModel())
                if (osg::ref_ptr<osg::Group> marker = actor->getGravityNode())
                    marker->setNodeMask(show ? 1 : 0);
    SceneRevision::touch();
}

// Takes one actor out of the running recording and leaves the others going. The stored pointer is
// only compared, not followed, as the actor may be gone; it is switched off through a reference
// from its connection. m_mutex is released first because stopRecording locks it again.
void AnimationRecordManage::onTakeFailed(QString path, QString /*error*/)
{
    const ActorModel* failed = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_takeActors.find(path);
        if (it == m_takeActors.end())
            return;  // reported while the recording ends
        failed = it->second;
        m_takeActors.erase(it);
        m_recorded.erase(std::remove(m_recorded.begin(), m_recorded.end(), failed), m_recorded.end());
    }
    for (const QWeakPointer<ModelConnection>& weak : connections())
        if (const QSharedPointer<ModelConnection> connection = weak.toStrongRef())
            if (osg::ref_ptr<ActorModel> actor = connection->getActorModel())
                if (actor.get() == failed)
                    actor->setRecording(false);
    // The last open take has failed, so nothing is left to record and the whole recording ends.
    if (!m_toRaw->isActive())
        stopRecording();
}

// A negative reportSecond means there is no new second to show. The time is emitted before the
// limit is handled, so the last second is reported while the recording still runs.
void AnimationRecordManage::onFramesDrained(double /*elapsedS*/, int reportSecond, bool limitReached)
{
    if (!m_recording.load())
        return;
    if (reportSecond >= 0)
        emit onRecordTime(reportSecond);
    if (limitReached)
        stopRecording();
}
