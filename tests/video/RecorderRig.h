#pragma once
// A live actor recorded by the take recorder while the stepped test-pattern camera records the
// take's video, all on the actor's clock, wired as the camera dock wires them.

#include "LiveActorHarness.h"
#include "VideoTestSupport.h"

#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"

#include <QDateTime>

namespace videotest {

struct RecorderRig
{
    LiveActor live{51u};
    AnimationRecordManage recorder;
    SteppedCamera cam;
    QString takePath;
    double startClockS = 0.0;

    explicit RecorderRig(const QString& folder)
    {
        cam.clock = &live.clockS;
        recorder.setTakeFolder(folder);
        recorder.setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
        recorder.setNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)); });
        recorder.addModelConnections(live.connection);
        QObject::connect(&recorder, &AnimationRecordManage::onStartMovieRecord, &cam.camera,
                         &CameraForOpenCV::slotBeginRecordFile);
        QObject::connect(&recorder, &AnimationRecordManage::onEndMovieRecord, &cam.camera,
                         &CameraForOpenCV::slotEndRecordFile);
        QObject::connect(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName,
                         [this](QString path, double) { takePath = path; });
    }

    /// Ticks the actor and steps the camera every 10 ms for `seconds`; the recorder drains
    /// every 10 ticks. False when the camera is gone.
    bool run(double seconds)
    {
        bool deviceThere = true;
        const int ticks = int(std::lround(seconds / LiveActor::kTickS));
        for (int i = 0; i < ticks; ++i) {
            live.tick();
            if (deviceThere)
                deviceThere = cam.camera.runPass();
            if (recorder.isRecording() && (i + 1) % 10 == 0)
                recorder.getRecordToRaw()->drainNow();
        }
        return deviceThere;
    }

    bool start()
    {
        startClockS = live.clockS;
        recorder.startRecording();
        return recorder.isRecording();
    }
    /// Stops the recording; the take's path arrives with the end of the recording.
    void stop() { recorder.stopRecording(); }
};

}  // namespace videotest
