#pragma once
// The recorder: records every shown, calibrated live actor into its own take while a recording
// runs. A QObject constructed without parent; its constructor creates the take writer
// (AnimationRecordToRaw, its child) and registers both in the application context. The main
// window moves it to the recorder thread.
//
// Threads:
// - startRecording: GUI thread. stopRecording: GUI thread, or the recorder thread itself when a
//   recording passes its length limit; a second concurrent stop does nothing.
// - getFrameBuffer: the timer thread (pose step), through FrameBufferSource.
// - The connection list, the rings and the set of recorded actors are guarded by m_mutex, which is
//   never held while an actor or a connection is called; rings are created once per actor and
//   live as long as the recorder, so a ring pointer handed to the pose step stays valid.
// - Everything the GUI must do (record button, video) goes out through signals.
// - Destroying the recorder while it records (the program closing) stops the recording as
//   stopRecording does, so every take gets its trailer before the rings are freed.

#include "core/ExportRawBasicConfig.h"
#include "actor/FrameBufferSource.h"

#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWeakPointer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ActorModel;
class AnimationRecordToRaw;
class KeyFrameRingBuffer;
class ModelConnection;
struct TakeFileHeader;

class AnimationRecordManage : public QObject, public FrameBufferSource
{
    Q_OBJECT
public:
    using NowFunction = std::function<QDateTime()>;

    explicit AnimationRecordManage(QObject* parent = nullptr);
    ~AnimationRecordManage() override;

    AnimationRecordToRaw* getRecordToRaw() const { return m_toRaw; }

    /// Adds a new live actor's connection, so recordings include the actor.
    void addModelConnections(QWeakPointer<ModelConnection> connection);
    /// Title, packed version and suit product name written into every new take.
    void setSoftwareInfo(const std::string& title, uint32_t version, const std::string& suitProductName);
    /// CSV output options; null: no CSV output.
    void setCsvConfig(const ExportRawBasicConfig* config);
    bool csvEnabled() const { return m_csvEnabled; }
    const ExportRawBasicConfig& csvConfig() const { return m_csvConfig; }
    /// Folder of new takes; empty: the process's take folder.
    void setTakeFolder(const QString& folder) { m_takeFolder = folder; }
    /// Wall clock used to name takes (tests inject one).
    void setNowFunction(NowFunction now) { m_now = std::move(now); }

    /// Why the last startRecording did or did not start.
    enum class StartOutcome { Started, AlreadyRecording, NoReadyActor, NoTakeFile, NoSpace };
    /// What a minute of one actor's take needs on the disk (100 frames a second, with room to
    /// spare); a start is refused (NoSpace) when the take folder has less free than a minute of
    /// every actor it would record.
    static constexpr qint64 kTakeBytesPerMinute = 48ll * 1024 * 1024;
    /// Free bytes of the file system of a folder (tests put in their own; -1: unknown).
    using FreeSpaceFunction = std::function<qint64(const QString& folder)>;
    void setFreeSpaceFunction(FreeSpaceFunction free) { m_freeSpace = std::move(free); }

    void startRecording();
    void stopRecording();
    bool isRecording() const { return m_recording.load(); }

    /// What recording holds now. While it is not Idle nothing may switch the live actors off
    /// (open a take, switch the view to replay): whoever would asks busyReason() and refuses with
    /// it. Any thread.
    enum class Activity { Idle, CountingDown, Recording };
    Activity activity() const;
    /// Why the live actors are held now, in the window's language; empty while Idle. Any thread.
    QString busyReason() const;
    /// A count-down to a start runs (true) or is over (false); said by the count-down's owner.
    void setCountingDown(bool running) { m_countingDown.store(running); }
    /// The outcome of the last startRecording (GUI thread). NoTakeFile and NoSpace have been
    /// reported among the faults with their reasons already.
    StartOutcome lastStartOutcome() const { return m_lastStart; }
    /// Whether a recording started now would record an actor (a shown, calibrated live actor that
    /// is not being calibrated again).
    bool hasReadyActor() const;
    /// Why a recording started now would record no actor, in the window's language; empty when
    /// one is ready.
    QString notReadyReason() const;
    /// A name for the takes of the next recording, between the date and the actor's name
    /// ("yyyyMMdd_hhmmss_<name>_<actor>.RAW"); kept while that recording runs (takeName()) and
    /// cleared when it stops. Empty: the takes are named by date and actor only.
    void setTakeName(const QString& name);
    QString takeName() const;

    /// Sets each live actor's connection mode (2 shown, 0 hidden) and root node mask (1, 0).
    void showLiveActors(bool show);
    /// Node mask of every live actor's centre-of-mass marker (1 shown, 0 hidden).
    void showGravityMarkers(bool show);

    KeyFrameRingBuffer* getFrameBuffer(const ActorModel* actor) override;

    /// The header of a new take of that actor.
    void fillTakeHeader(const ActorModel& actor, TakeFileHeader& header) const;
    /// Where the actor stands now: its pelvis in the last pose it showed; `fallback` while it has
    /// shown none (its pelvis still at the origin) or a pose that is not a number.
    static osg::Vec3f standingPlace(const ActorModel& actor, const osg::Vec3f& fallback);

signals:
    void onStartRAWRecordSignal();
    void onEndRAWRecordSignal();
    void onStartMovieRecord(QString takePath);
    void onEndMovieRecord();
    /// Whole seconds since the start, at most once a second (recorder thread).
    void onRecordTime(int seconds);
    /// A recording ended: the takes kept whole (paths) and how many got no frame and were not kept.
    void sigTakesSaved(QStringList savedPaths, int withoutFrame);
    /// The record button's check state to show (connect to TimeLineDock::setRecordChecked).
    void sigSetRecordChecked(bool checked);

private slots:
    void onFramesDrained(double elapsedS, int reportSecond, bool limitReached);
    /// A take stopped by a write failure: its actor stops recording; when no take is left the
    /// recording stops.
    void onTakeFailed(QString path, QString error);

private:
    /// The actors a recording started now records.
    std::vector<osg::ref_ptr<ActorModel>> readyActors() const;
    KeyFrameRingBuffer* ringOf(const ActorModel* actor);  // m_mutex held
    /// Copy of the connection list (m_mutex is never held while actors or connections are asked).
    std::vector<QWeakPointer<ModelConnection>> connections() const;

    AnimationRecordToRaw* m_toRaw = nullptr;
    mutable std::mutex m_mutex;
    std::vector<QWeakPointer<ModelConnection>> m_connections;
    std::map<const ActorModel*, std::unique_ptr<KeyFrameRingBuffer>> m_rings;
    std::vector<const ActorModel*> m_recorded;
    std::map<QString, const ActorModel*> m_takeActors;  // take path -> its actor, while recording
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_countingDown{false};
    std::string m_softwareTitle;
    uint32_t m_softwareVersion = 0;
    std::string m_suitProductName;
    bool m_csvEnabled = false;
    ExportRawBasicConfig m_csvConfig;
    QString m_takeFolder;
    NowFunction m_now;
    StartOutcome m_lastStart = StartOutcome::Started;

    /// The take folder, made again when it is missing (deleted while the program ran); false,
    /// with the fault reported, when it cannot be made.
    bool ensureTakeFolder(const QString& folder);
    /// Whether the folder's file system has room for a minute of `actorCount` takes; false, with
    /// the fault reported, when not.
    bool enoughSpaceFor(const QString& folder, int actorCount);
    FreeSpaceFunction m_freeSpace;
    QString m_takeName;  // guarded by m_mutex
};
