#pragma once
// The network glove dock: the network log page "日志", the lost-frame page "丢帧检测" and the
// signal-quality page "信号质量" of the suit selected in the actor list.
//
// Log: onNewNetLog may be called from any thread (the capture, card-monitor and tracker threads
// log through it); the line is appended in the GUI thread as "[hh:mm:ss] " and the text, escaped,
// in the colour of its level; the view keeps the last MaxLogLines lines. The lines of the network
// log (netLog()) reach it too.
//
// Charts: onCurrentActor with a live network suit follows that suit's sensor status (17 signal
// levels) and starts the lost-frame timer, which passes the suit's lost-frame bytes and the
// chart's layout geometry every LostFrameTimerMs; any other selection clears both charts and stops
// the timer. The dock owns the painter objects of both charts.
//
// Closing the dock emits sigLogDockClose; the dock hides and the main window is told. GUI thread
// except onNewNetLog.

#include "actor/ActorTypes.h"
#include "widgets/GloveChartPainters.h"
#include "widgets/QDockWidgetHelp.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/MotionCaptureSuit.h"

class GLLostFrameWidget;
class GLSigLevelWidget;
class NetLog;

namespace Ui {
class k2glovedock;
}

// Levels of a log line: 0 normal (black), 1 information (blue), 2 error (red).
enum K2_LogLevel_TypeDef : int {
    K2_LogLevel_Normal = 0,
    K2_LogLevel_Info = 1,
    K2_LogLevel_Error = 2,
};

class k2glovedock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    static constexpr int MaxLogLines = 5000;
    static constexpr int LostFrameTimerMs = 500;

    explicit k2glovedock(QWidget* parent = nullptr);
    ~k2glovedock() override;

    // 0 the log page, 1 the lost-frame page, 2 the signal-quality page; other values change nothing.
    void showTab(int page);
    int currentTab() const;

    // Finds a live network suit by number; by default the program's network receiver.
    using SuitFinder = std::function<MotionCaptureSuit*(std::uint32_t suitNumber)>;
    void setSuitFinder(SuitFinder finder);
    // Shows the lines of a network log from now on (the constructor attaches netLog()).
    void attachNetLog(NetLog* log);

    // The 17 chart levels of a status list: a body sensor that is offline or reports a negative
    // level counts 0, one above 100 counts 100.
    static std::array<int, 17> levelsFromStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses);

    // For the window and tests.
    QString logText() const;
    int logLineCount() const;
    GLSigLevelWidget* sigLevelWidget() const { return m_sigLevel; }
    GLLostFrameWidget* lostFrameWidget() const { return m_lostFrame; }
    bool isFollowingSuit() const { return !m_suit.isNull(); }
    bool isLostFrameTimerActive() const { return m_lostFrameTimer.isActive(); }
    QRect lostFrameLayoutGeometry() const;

public slots:
    void onNewNetLog(QString text, int level);
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
    void onLostFrameTimer();
    void onClearLog();
    void onCopyLog();

signals:
    void sigLogDockClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void appendLogLine(const QString& text, int level);
    void stopFollowing();
    void onSensorStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses);
    void refreshSigLevelRect();

    std::unique_ptr<Ui::k2glovedock> ui;
    SigLevelPainter m_sigLevelPainter;
    LostFramePainter m_lostFramePainter;
    GLSigLevelWidget* m_sigLevel = nullptr;
    GLLostFrameWidget* m_lostFrame = nullptr;
    SuitFinder m_findSuit;
    QPointer<MotionCaptureSuit> m_suit;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_netLogConnection;
    QTimer m_lostFrameTimer;
};
