// Recording started and stopped by other programs, and the count-down. The decisions are driven
// through a stand-in window and a hand-driven ticker (no waiting); the whole window is driven by a
// real OSC client (liblo) on loopback under the simulated suits.
#include "ShellFixture.h"

#include "docks/TimeLineDock.h"
#include "shell/RemoteRecording.h"
#include "takes/AnimationRecordManage.h"
#include "core/FaultLog.h"
#include "widgets/FaultIndicator.h"
#include "ui_MotionSimple.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <lo/lo.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// liblo's arguments are 4-byte aligned in its buffer: copied out, not read through the union.
int32_t intArg(const lo_arg* arg)
{
    int32_t value;
    std::memcpy(&value, static_cast<const void*>(arg), sizeof value);
    return value;
}

std::string argText(char type, const lo_arg* arg)
{
    return type == 'i' ? std::to_string(intArg(arg)) : std::string(reinterpret_cast<const char*>(arg));
}

class HandTicker : public RecordCountDown::Ticker
{
public:
    explicit HandTicker(std::function<void()>* tick) : m_tick(tick) {}
    void start(std::function<void()> tick) override { *m_tick = std::move(tick); }
    void stop() override { *m_tick = nullptr; }

private:
    std::function<void()>* m_tick;
};

// What an OSC client received: path and arguments as text.
struct Received
{
    std::string path;
    std::vector<std::string> args;
};

int collect(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* data)
{
    Received r{path, {}};
    for (int i = 0; i < argc; ++i)
        r.args.push_back(argText(types[i], argv[i]));
    static_cast<std::vector<Received>*>(data)->push_back(r);
    return 0;
}

// An OSC client with its own port, as a stage manager's tablet.
class OscClient
{
public:
    explicit OscClient(int port)
    {
        m_server = lo_server_new(nullptr, nullptr);
        lo_server_add_method(m_server, nullptr, nullptr, collect, &received);
        m_target = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    }
    ~OscClient()
    {
        lo_address_free(m_target);
        lo_server_free(m_server);
    }
    void send(const char* path, const char* name = nullptr, int delay = -1)
    {
        lo_message m = lo_message_new();
        if (name)
            lo_message_add_string(m, name);
        if (delay >= 0)
            lo_message_add_int32(m, delay);
        lo_send_message_from(m_target, m_server, path, m);
        lo_message_free(m);
    }
    // Runs the window's event loop until an answer arrives; the answer, or an empty one.
    Received answer()
    {
        const size_t before = received.size();
        ShellFixture::waitFor([&] {
            lo_server_recv_noblock(m_server, 0);
            return received.size() > before;
        }, 5000);
        return received.size() > before ? received.back() : Received{};
    }
    /// Takes what has arrived.
    void drain()
    {
        while (lo_server_recv_noblock(m_server, 0) > 0) {
        }
    }
    lo_server server() const { return m_server; }
    std::vector<Received> received;

private:
    lo_server m_server = nullptr;
    lo_address m_target = nullptr;
};

int freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

// A stand-in window and the requests' answers on a loopback socket.
struct Stand
{
    bool recording = false;
    bool ready = true;
    QString name;
    std::vector<QString> started;
    int stops = 0;
    std::vector<QString> messages;
    std::vector<int> shown;
    std::function<void()> tick;
    QString startFailure;  // what the window says when a start cannot record
    qint64 steadyMs = 0;
    std::unique_ptr<RemoteRecording> remote;
    QUdpSocket client;

    Stand()
    {
        client.bind(QHostAddress(QHostAddress::LocalHost), 0);
        RemoteRecording::Window w;
        w.isRecording = [this] { return recording; };
        w.hasReadyActor = [this] { return ready; };
        w.startNow = [this](const QString& n) {
            started.push_back(n);
            recording = ready && startFailure.isEmpty();
            name = n;
            return !ready ? QStringLiteral("no actor is ready to record") : startFailure;
        };
        w.stopNow = [this] {
            ++stops;
            recording = false;
        };
        w.takeName = [this] { return name; };
        w.showMessage = [this](const QString& text) { messages.push_back(text); };
        w.showCountDown = [this](int s) { shown.push_back(s); };
        w.nowUtcMs = [] { return qint64(3600000 + 500); };  // 01:00:00, frame 50 at 100 frames/s
        w.monotonicMs = [this] { return steadyMs; };
        remote = std::make_unique<RemoteRecording>(std::move(w), std::make_unique<HandTicker>(&tick));
    }

    RemoteRequest request(RemoteRequest::Kind kind, const QString& takeName = {}, int delay = 0)
    {
        RemoteRequest r;
        r.kind = kind;
        r.takeName = takeName;
        r.delaySeconds = delay;
        r.sender = QHostAddress::LocalHost;
        r.senderPort = client.localPort();
        return r;
    }
    // The answer to the last request ("" when none came).
    std::string answer()
    {
        ShellFixture::waitFor([&] { return client.hasPendingDatagrams(); }, 500);
        if (!client.hasPendingDatagrams())
            return {};
        QByteArray bytes = client.receiveDatagram().data();
        int result = 0;
        lo_message m = lo_message_deserialise(bytes.data(), size_t(bytes.size()), &result);
        std::string text = bytes.constData();
        const char* types = lo_message_get_types(m);
        lo_arg** argv = lo_message_get_argv(m);
        for (int i = 0; types[i]; ++i)
            text += " " + argText(types[i], argv[i]);
        lo_message_free(m);
        return text;
    }
};

}  // namespace

TEST(RemoteRecordingDecisions, RequestsThatCannotBeDoneAreAnsweredAndChangeNothing)
{
    Stand s;
    s.remote->handle(s.request(RemoteRequest::Kind::Stop));
    EXPECT_EQ(s.answer(), "/kinovara/error not recording");
    s.ready = false;
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("A")));
    EXPECT_EQ(s.answer(), "/kinovara/error no actor is ready to record");
    EXPECT_TRUE(s.started.empty());

    s.ready = true;
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("A")));
    EXPECT_EQ(s.answer(), "");
    EXPECT_EQ(s.started, std::vector<QString>{QStringLiteral("A")});
    ASSERT_FALSE(s.messages.empty());
    EXPECT_TRUE(s.messages.back().contains(QStringLiteral("A")));
    s.remote->handle(s.request(RemoteRequest::Kind::Status));
    EXPECT_EQ(s.answer(), "/kinovara/status 1 A 01:00:00:50");
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("B")));
    EXPECT_EQ(s.answer(), "/kinovara/error already recording");
    EXPECT_EQ(s.started.size(), 1u);
    s.remote->handle(s.request(RemoteRequest::Kind::Stop));
    EXPECT_EQ(s.stops, 1);
    s.remote->handle(s.request(RemoteRequest::Kind::Status));
    EXPECT_EQ(s.answer(), "/kinovara/status 0  01:00:00:50");
}

TEST(RemoteRecordingDecisions, ADelayedStartCountsDownEachSecondAndStopCancelsIt)
{
    Stand s;
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("Walk"), 3));
    EXPECT_TRUE(s.remote->countDown().isRunning());
    EXPECT_TRUE(s.started.empty());
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("Again")));
    EXPECT_EQ(s.answer(), "/kinovara/error a count-down to a recording is running");
    ASSERT_TRUE(s.tick);
    s.tick();
    s.tick();
    EXPECT_TRUE(s.started.empty());
    s.tick();
    EXPECT_EQ(s.shown, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(s.started, std::vector<QString>{QStringLiteral("Walk")});
    EXPECT_FALSE(s.remote->countDown().isRunning());

    // A stop while counting down cancels: nothing starts.
    s.recording = false;
    s.started.clear();
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QString(), 2));
    s.remote->handle(s.request(RemoteRequest::Kind::Stop));
    EXPECT_FALSE(s.remote->countDown().isRunning());
    EXPECT_FALSE(s.tick);
    EXPECT_TRUE(s.started.empty());
    EXPECT_EQ(s.stops, 0);
}

// A remote start whose count-down ends when the recording cannot start (the actor went, the take
// folder refused the takes) is answered then with the reason; during the count-down the status
// says 2 with the coming take's name.
TEST(RemoteRecordingDecisions, ACountDownThatFailsAtZeroIsAnsweredWithTheReason)
{
    const struct
    {
        bool ready;
        QString failure;
        std::string answer;
    } cases[] = {
        {false, {}, "/kinovara/error no actor is ready to record"},
        {true, QStringLiteral("the recording could not start: no take file could be created"),
         "/kinovara/error the recording could not start: no take file could be created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Stand s;
        s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("Walk"), 2));
        EXPECT_EQ(s.answer(), "");
        s.remote->handle(s.request(RemoteRequest::Kind::Status));
        EXPECT_EQ(s.answer(), "/kinovara/status 2 Walk 01:00:00:50");
        s.ready = c.ready;
        s.startFailure = c.failure;
        s.tick();
        s.tick();
        EXPECT_FALSE(s.remote->countDown().isRunning());
        EXPECT_EQ(s.started, std::vector<QString>{QStringLiteral("Walk")});
        EXPECT_EQ(s.answer(), c.answer);
        ASSERT_FALSE(s.messages.empty());
        EXPECT_TRUE(s.messages.back().contains(QString::fromStdString(c.answer).section(' ', 1)))
            << s.messages.back().toStdString();
        s.remote->handle(s.request(RemoteRequest::Kind::Status));
        EXPECT_EQ(s.answer(), "/kinovara/status 0  01:00:00:50");
    }
}

// Start requests beyond a few a second are refused before anything is tried; a second later they
// are taken again.
TEST(RemoteRecordingDecisions, StartsBeyondTheRateAreRefused)
{
    Stand s;
    s.ready = false;
    for (int i = 0; i < RemoteRecording::kMaxStartsPerSecond; ++i) {
        s.remote->handle(s.request(RemoteRequest::Kind::Start));
        EXPECT_EQ(s.answer(), "/kinovara/error no actor is ready to record");
    }
    s.steadyMs += 999;
    s.remote->handle(s.request(RemoteRequest::Kind::Start));
    EXPECT_EQ(s.answer(), "/kinovara/error too many start requests (at most 3 a second)");
    s.steadyMs += 1;
    s.ready = true;
    s.remote->handle(s.request(RemoteRequest::Kind::Start, QStringLiteral("Late")));
    EXPECT_EQ(s.answer(), "");
    EXPECT_EQ(s.started, std::vector<QString>{QStringLiteral("Late")});
}

TEST(RemoteRecordingDecisions, TheWindowsStartCountsDownWhenSetAndCancelsOnRequest)
{
    Stand s;
    EXPECT_FALSE(s.remote->takeOverWindowStart());  // no count-down set: the window starts at once
    RemoteSettings settings;
    settings.countDownSeconds = 2;
    s.remote->applySettings(settings);
    s.ready = false;
    EXPECT_FALSE(s.remote->takeOverWindowStart());  // nothing to record: the window says so at once
    s.ready = true;
    EXPECT_TRUE(s.remote->takeOverWindowStart());
    EXPECT_TRUE(s.remote->takeOverWindowStart());  // pressed again: still the one count-down
    EXPECT_TRUE(s.remote->cancelCountDown());
    EXPECT_FALSE(s.remote->cancelCountDown());
    EXPECT_TRUE(s.started.empty());
    EXPECT_TRUE(s.remote->takeOverWindowStart());
    s.tick();
    s.tick();
    EXPECT_EQ(s.started, std::vector<QString>{QString()});
}

TEST(RemoteRecordingDecisions, TriggersGoOutForEveryStartAndStopNotCausedByATrigger)
{
    Stand s;
    QUdpSocket target;
    ASSERT_TRUE(target.bind(QHostAddress(QHostAddress::LocalHost), 0));
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.triggerTargets = QStringLiteral("127.0.0.1:%1").arg(target.localPort());
    ASSERT_TRUE(s.remote->applySettings(settings));
    s.name = QStringLiteral("Take");
    s.recording = true;
    s.remote->recordingStarted();
    s.remote->recordingStarted();  // once per recording, whatever the number of actors
    s.remote->recordingStopped();
    std::vector<RemoteRequest::Kind> kinds;
    ShellFixture::waitFor([&] {
        while (target.hasPendingDatagrams()) {
            RemoteRequest r;
            if (parseCaptureTrigger(target.receiveDatagram().data(), &r, nullptr) == RemoteParseResult::Ok)
                kinds.push_back(r.kind);
        }
        return kinds.size() >= 2;
    }, 2000);
    EXPECT_EQ(kinds, (std::vector<RemoteRequest::Kind>{RemoteRequest::Kind::Start, RemoteRequest::Kind::Stop}));

    // Started by a trigger: nothing is echoed.
    s.recording = false;
    RemoteRequest trigger = s.request(RemoteRequest::Kind::Start, QStringLiteral("T"));
    trigger.origin = RemoteRequest::Origin::Trigger;
    s.remote->handle(trigger);
    s.remote->recordingStarted();
    s.recording = false;
    s.remote->recordingStopped();
    ShellFixture::waitFor([&] { return target.hasPendingDatagrams(); }, 200);
    EXPECT_FALSE(target.hasPendingDatagrams());

    // A recording over before its start could be announced (the start arrives queued): neither
    // its start nor its stop goes out.
    s.remote->recordingStarted();
    s.remote->recordingStopped();
    ShellFixture::waitFor([&] { return target.hasPendingDatagrams(); }, 200);
    EXPECT_FALSE(target.hasPendingDatagrams());
}

using RemoteControlWindow = ShellFixture;

// The must-hold: under the simulated suits, a real OSC client starts named takes that grow, reads
// the status with the name and the timecode, is refused a second start, and stops the takes.
TEST_F(RemoteControlWindow, AnOscClientStartsQueriesAndStopsNamedTakes)
{
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    writeIni(QStringLiteral("[Remote]\nEnabled=\"true\"\nPort=%1\n").arg(port).toUtf8());
    MotionSimple& w = build(2);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.form()->RecordMotionAct->isEnabled() && w.recorder()->hasReadyActor(); }))
        << "no actor ready to record";

    OscClient client(port);
    client.send("/kinovara/record/start", "Scene 7");
    ASSERT_TRUE(waitFor([&] { return w.recorder()->isRecording(); })) << "the remote start did not start";
    EXPECT_FALSE(w.form()->RecordMotionAct->isEnabled());
    EXPECT_TRUE(w.form()->EndRecordAct->isEnabled());
    EXPECT_TRUE(w.statusBar()->currentMessage().contains(QStringLiteral("Scene 7")))
        << w.statusBar()->currentMessage().toStdString();

    const auto takes = [&] {
        return QDir(takeFolder).entryInfoList({QStringLiteral("*Scene 7*.RAW")}, QDir::Files);
    };
    ASSERT_TRUE(waitFor([&] { return takes().size() == 2; }));
    const qint64 firstSize = takes().front().size();
    EXPECT_TRUE(waitFor([&] { return takes().front().size() > firstSize + 1000; })) << "the take does not grow";
    for (const QFileInfo& take : takes())
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_Scene 7_.+\\.RAW$")).match(take.fileName()).hasMatch())
            << take.fileName().toStdString();

    client.send("/kinovara/status");
    Received status = client.answer();
    EXPECT_EQ(status.path, "/kinovara/status");
    ASSERT_EQ(status.args.size(), 3u);
    EXPECT_EQ(status.args[0], "1");
    EXPECT_EQ(status.args[1], "Scene 7");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromStdString(status.args[2])).hasMatch()) << status.args[2];

    client.send("/kinovara/record/start", "Other");
    const Received refused = client.answer();
    EXPECT_EQ(refused.path, "/kinovara/error");
    EXPECT_EQ(takes().size(), 2);
    EXPECT_TRUE(QDir(takeFolder).entryList({QStringLiteral("*Other*")}, QDir::Files).isEmpty());

    client.send("/kinovara/record/stop");
    ASSERT_TRUE(waitFor([&] { return !w.recorder()->isRecording(); })) << "the remote stop did not stop";
    EXPECT_TRUE(w.form()->RecordMotionAct->isEnabled());
    EXPECT_FALSE(w.form()->EndRecordAct->isEnabled());
    client.send("/kinovara/status");
    status = client.answer();
    ASSERT_EQ(status.args.size(), 3u);
    EXPECT_EQ(status.args[0], "0");
    EXPECT_EQ(status.args[1], "");
}

// The window's own count-down: the record entry counts down on screen, Escape cancels it and the
// stop entry cancels it too.
TEST_F(RemoteControlWindow, TheRecordEntryCountsDownAndEscapeOrStopCancels)
{
    writeIni("[Remote]\nCountDown=3\n");
    MotionSimple& w = build(1);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.form()->RecordMotionAct->isEnabled() && w.recorder()->hasReadyActor(); }));
    auto* label = w.findChild<QLabel*>(QStringLiteral("countDownLabel"));
    ASSERT_NE(label, nullptr);

    w.form()->RecordMotionAct->trigger();
    EXPECT_FALSE(w.recorder()->isRecording());
    EXPECT_TRUE(w.remoteRecording()->countDown().isRunning());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("3"));
    EXPECT_TRUE(w.form()->EndRecordAct->isEnabled());
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.remoteRecording()->countDown().isRunning());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(w.form()->RecordMotionAct->isEnabled());
    EXPECT_FALSE(w.form()->EndRecordAct->isEnabled());

    w.form()->RecordMotionAct->trigger();
    EXPECT_TRUE(w.remoteRecording()->countDown().isRunning());
    w.form()->EndRecordAct->trigger();
    EXPECT_FALSE(w.remoteRecording()->countDown().isRunning());
    EXPECT_FALSE(w.recorder()->isRecording());

    // Run to the end (the ticks by hand): the recording starts.
    w.form()->RecordMotionAct->trigger();
    for (int i = 0; i < 3; ++i)
        w.remoteRecording()->countDown().tick();
    EXPECT_TRUE(w.recorder()->isRecording());
    EXPECT_FALSE(label->isVisible());
    w.form()->EndRecordAct->trigger();
    EXPECT_FALSE(w.recorder()->isRecording());
}

// Two thousand remote starts into a take folder where no take can be created (a folder of the
// kernel's, which refuses new files even to the superuser): the window stays up, opens at most one
// window besides itself (the fault notice, not modal), lists the fault once with its repeats, and
// answers the status within two seconds afterwards.
TEST_F(RemoteControlWindow, AFloodOfStartsIntoAnUnwritableFolderOpensNoBoxesAndStaysAnswered)
{
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    writeIni(QStringLiteral("[Remote]\nEnabled=\"true\"\nPort=%1\n").arg(port).toUtf8());
    MotionSimple& w = build(1);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.recorder()->hasReadyActor(); })) << "no actor ready to record";
    QFile probe(QStringLiteral("/proc/kinovara-probe.RAW"));
    ASSERT_FALSE(probe.open(QIODevice::NewOnly | QIODevice::WriteOnly)) << "a file could be created there";
    w.recorder()->setFreeSpaceFunction([](const QString&) { return qint64(1) << 40; });
    w.recorder()->setTakeFolder(QStringLiteral("/proc/"));

    OscClient client(port);
    for (int i = 0; i < 2000; ++i) {
        client.send("/kinovara/record/start", "Flood");
        if (i % 50 == 49) {
            waitFor([] { return false; }, 5);
            client.drain();  // the error answers, so that the client's socket does not fill
        }
    }
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(w.recorder()->isRecording());

    int otherWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &w && top->isVisible() && qobject_cast<QDialog*>(top))
            ++otherWindows;
    EXPECT_LE(otherWindows, 1);
    int folderFaults = 0;
    for (const FaultReport& fault : w.faultLog()->faults())
        if (fault.key.startsWith(QStringLiteral("takefolder-create:")))
            ++folderFaults;
    EXPECT_EQ(folderFaults, 1);
    ASSERT_NE(w.faultIndicator()->notice(), nullptr);
    EXPECT_FALSE(w.faultIndicator()->notice()->isModal());

    client.received.clear();
    QElapsedTimer answered;
    answered.start();
    client.send("/kinovara/status");
    Received status;
    ASSERT_TRUE(waitFor([&] {
        lo_server_recv_noblock(client.server(), 0);
        for (const Received& r : client.received)
            if (r.path == "/kinovara/status")
                status = r;
        return !status.path.empty();
    }, 2000)) << "no status within 2 s";
    EXPECT_LT(answered.elapsed(), 2000);
    ASSERT_EQ(status.args.size(), 3u);
    EXPECT_EQ(status.args[0], "0");
}

// The record key pressed while no actor can record (no suit connected yet): the entry is disabled,
// and the status bar says why nothing records.
TEST_F(RemoteControlWindow, TheRecordKeyWithNoActorReadySaysWhy)
{
    MotionSimple& w = build(0);
    w.show();
    QAction* record = w.form()->RecordMotionAct;
    ASSERT_FALSE(record->isEnabled());
    ASSERT_FALSE(record->shortcut().isEmpty());
    QApplication::setActiveWindow(&w);
    QTest::keySequence(&w, record->shortcut());
    EXPECT_FALSE(w.recorder()->isRecording());
    EXPECT_EQ(w.statusBar()->currentMessage(), w.recorder()->notReadyReason());
    EXPECT_TRUE(w.statusBar()->currentMessage().contains(QStringLiteral("还没有实时演员")))
        << w.statusBar()->currentMessage().toStdString();
}
