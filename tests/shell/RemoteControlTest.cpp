// Recording started and stopped by other programs, and the count-down. The decisions are driven
// through a stand-in window and a hand-driven ticker (no waiting); the whole window is driven by a
// real OSC client (liblo) on loopback under the simulated suits.
#include "ShellFixture.h"

#include "docks/TimeLineDock.h"
#include "shell/RemoteRecording.h"
#include "takes/AnimationRecordManage.h"
#include "ui_MotionSimple.h"

#include <QApplication>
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
            recording = ready;
            name = n;
        };
        w.stopNow = [this] {
            ++stops;
            recording = false;
        };
        w.takeName = [this] { return name; };
        w.showMessage = [this](const QString& text) { messages.push_back(text); };
        w.showCountDown = [this](int s) { shown.push_back(s); };
        w.nowUtcMs = [] { return qint64(3600000 + 500); };  // 01:00:00, frame 50 at 100 frames/s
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
