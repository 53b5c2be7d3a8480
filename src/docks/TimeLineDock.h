#pragma once
// The timeline (placeholder until its controls are built): its record button starts and stops
// recording through the control the main window hands it. GUI thread only.

#include "docks/DockPanel.h"

#include <functional>

class TimeLineDock : public DockPanel
{
    Q_OBJECT
public:
    /// Starts (true) or stops (false) recording.
    using RecordControl = std::function<void(bool start)>;

    explicit TimeLineDock(QWidget* parent = nullptr);

    void setRecordControl(RecordControl control) { m_recordControl = std::move(control); }

    void setRecordChecked(bool checked) { m_recordChecked = checked; }
    bool isRecordChecked() const { return m_recordChecked; }
    void setRecordButtonEnabled(bool enabled) { m_recordEnabled = enabled; }
    bool isRecordButtonEnabled() const { return m_recordEnabled; }

public slots:
    /// The record button was used: with the button checked a recording starts, otherwise the
    /// running one stops; setStartRecord reports which.
    void onRecord();
    void onSetCurrentPlayTime(double) {}
    void onSetCurAnimationRange(double) {}
    void onSetCurAnimationFrames_debug(int) {}
    void slotAddReplayOffset(QString, double) {}
    void slotSubReplayOffset(QString) {}
    void slotClearReplayOffset() {}

signals:
    void timeLineDockClose();
    void setStartRecord(bool recording);
    // The play controls of the scene's animation manager.
    void stopAnimation();
    void setPlayTime(double seconds);
    void sigPalyIndex_debug(int frame);
    void setplayData(double startS, double endS);
    void setPlayModel(int model);

protected:
    void emitCloseSignal() override { emit timeLineDockClose(); }

private:
    RecordControl m_recordControl;
    bool m_recordChecked = false;
    bool m_recordEnabled = false;
};
