#pragma once
// A calibration panel on a live actor with a recording host and devices, its pose timer run pass
// by pass on a controlled clock, its message boxes answered and recorded, its sounds counted.

#include "calibration/ui/StandPosWidget.h"
#include "cali_support.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "widgets/ModalRunner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

namespace panel_test {

using namespace cali_test;

// The host with the tracker service of the options.
struct TrackerHost : FakeHost
{
    int runState = 0;
    std::vector<bool> trackingCalls;
    bool acceptChooser = true;
    QString chooserSerial = QStringLiteral("LHR-CHOSEN01");
    std::vector<bool> replayBone, replaySkin;

    int trackerRunState() const override { return runState; }
    void setTrackingEnabled(bool on) override { trackingCalls.push_back(on); }
    // With acceptChooser false, chosen keeps the caller's value and the result is false, as when a
    // user cancels the choice.
    bool chooseTrackerSerial(QWidget*, const QString&, QString& chosen) override
    {
        if (acceptChooser)
            chosen = chooserSerial;
        return acceptChooser;
    }
    QWidget* createTrackerMonitor(QWidget* parent, const QString&) override { return new QLabel(parent); }
    void showReplayBone(bool show) override { replayBone.push_back(show); }
    void showReplaySkin(bool show) override { replaySkin.push_back(show); }
};

// The devices with the tracker binding and the router's reported channels.
struct RouterDevices : FakeDevices
{
    bool routerKnown = true;
    std::vector<int> channels{11};
    std::vector<QString> bound;
    int unbinds = 0;
    std::vector<std::array<float, 3>> rotations;

    bool routerChannels(std::uint32_t, std::vector<int>& out) const override
    {
        // The output is overwritten either way: an unknown router yields an empty list along with
        // false, so old entries in the caller's vector do not survive.
        out = routerKnown ? channels : std::vector<int>();
        return routerKnown;
    }
    void bindTrackerToSuit(std::uint32_t, const QString& serial) override { bound.push_back(serial); }
    void unbindTrackerFromSuit(std::uint32_t) override { ++unbinds; }
    void setSuitTrackerLocRotation(std::uint32_t, const float d[3]) override { rotations.push_back({d[0], d[1], d[2]}); }
    // Picks the commands whose JSON contains "apcmd" out of everything sent, in sending order;
    // station commands such as "stacmd" are left out.
    std::vector<QString> channelCommands() const
    {
        std::vector<QString> out;
        for (const Sent& s : sent)
            if (s.json.contains(QLatin1String("apcmd")))
                out.push_back(s.json);
        return out;
    }
};

// Answers every modal dialog at once, recording the message boxes' texts.
struct ModalAnswers
{
    QStringList messages;
    int dialogs = 0;
    ModalAnswers()
    {
        // The runner is shared by the whole program and captures this object. That is why the
        // destructor takes it out again and copying is disabled: a copy's destructor would remove
        // the runner while the original still counts on it.
        ModalRunner::setDialogRunner([this](QDialog& d) {
            ++dialogs;
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            // The dialog is not executed; its caller simply gets Rejected, so a test sees the path
            // taken when the user declines.
            return int(QDialog::Rejected);
        });
    }
    ~ModalAnswers() { ModalRunner::setDialogRunner({}); }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;
};

template <typename T>
T* child(QWidget& panel, const char* name)
{
    return panel.findChild<T*>(QString::fromLatin1(name));
}

struct PanelRig
{
    // The panel is declared last and therefore destroyed first, while the host, devices, suit
    // manager and clocks it points to still exist. Keep new members that the panel uses above it.
    LiveRig rig;
    TrackerHost host;
    RouterDevices devices;
    ModalAnswers answers;
    QTemporaryDir dir;
    w9SuitMgr suits;
    double timerNowMs = 1000.0;
    std::int64_t monoMs = 5'000'000'000LL;  // beyond 32 bits: deadlines must not wrap
    QStringList sounds;
    std::unique_ptr<StandPosWidget> panel;

    explicit PanelRig(std::uint32_t suit, int appMode = 0, bool storeRecord = true) : rig(suit)
    {
        // The path is set before a record is stored, so the manager's file belongs to the
        // temporary directory that disappears with the rig.
        suits.setFilePath(dir.filePath(QStringLiteral("w9suitmgr.json")));
        if (storeRecord) {
            SuitConfigRecord record;
            record.suitNumber = suit;
            suits.setSuitConfig(record);
        }
        host.items[suit] = rig.item;
        // A live actor's channels are set up when it joins: its pose is ready, so binding
        // restores nothing from the stored calibration.
        rig.actor->setupSensorChannels(rig.connection);
        panel = std::make_unique<StandPosWidget>(nullptr, env(appMode));
    }

    StandPosWidget::PanelEnv env(int appMode)
    {
        StandPosWidget::PanelEnv e;
        // The callbacks capture this and the pointers below name members, so a rig must stay at
        // its address as long as its panel lives.
        e.poseClockMs = [this] { return timerNowMs; };
        e.startPoseTimer = false;
        e.monotonicMs = [this] { return monoMs; };
        e.playSound = [this](const QString& path) { sounds << path; };
        e.host = &host;
        e.devices = &devices;
        e.suitManager = &suits;
        e.appCaptureMode = appMode;
        return e;
    }

    void bind(int colorIndex = 2, SuitCreatePolity policy = SuitPolicyLiveSuit)
    {
        panel->setCurrentActor(rig.suit, QStringLiteral("Actor %1").arg(rig.suit), policy, 0, colorIndex);
    }
    void pass()
    {
        // The clock moves before the timer runs, so the first pass sees 1010 ms and passes(100)
        // covers one second. monoMs is not touched here; a test moves it itself.
        timerNowMs += 10.0;
        panel->sequence().timer().runPass();
    }
    void passes(int n)
    {
        for (int i = 0; i < n; ++i)
            pass();
    }
    SuitConfigRecord record() const
    {
        SuitConfigRecord r;
        // The lookup's result is ignored: r starts as a default record, so a test that needs to
        // know whether a record exists must ask the manager itself.
        suits.getSuitConfig(rig.suit, r);
        return r;
    }
    template <typename T>
    T* find(const char* name) { return child<T>(*panel, name); }
    // Dereferences without a check, so the label must exist under exactly this object name.
    QString text(const char* label) { return find<QLabel>(label)->text(); }
};

}  // namespace panel_test
