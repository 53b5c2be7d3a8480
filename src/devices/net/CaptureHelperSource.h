#pragma once
// A live adapter captured through the capture helper (kinovara-capture-helper), for a program
// that may not open adapters itself: the helper holds CAP_NET_RAW, and only members of the group
// kinovara may run it. open() starts the helper with a socket pair and waits for its answer;
// frames arrive as its messages (CaptureHelperProtocol.h) with the kernel's capture instant of each,
// handed to the sink (FrameSink::captureTimeNs). A frame to send is handed on as its destination
// and payload: the helper builds the headers itself (docs/capture-helper.md). What the helper says
// is checked like any input: a message that does not check out is skipped and counted.
//
// AdapterCaptureSource is what the program opens for a bound adapter: the adapter itself when it
// can (root, or CAP_NET_RAW on the program), else through the helper.
//
// Thread rule as PacketSource; a frame sink may send from within readAvailable.

#include "devices/net/PacketSource.h"
#include "devices/net/PcapSources.h"

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CaptureHelperSource : public NetAdapterSource
{
public:
    CaptureHelperSource(const NetAdapterInfo& adapter, QString helperPath);
    ~CaptureHelperSource() override;

    // The helper in this process's helper folder.
    static QString defaultHelperPath();

    bool open(QString& error) override;
    void close() override;
    bool isOpen() const override;
    int waitHandle() const override;
    double msUntilNextFrame() const override;
    int readAvailable(FrameSink& sink, int maxFrames) override;
    bool send(const std::uint8_t* frame, std::size_t length, QString& error) override;

    // Messages from the helper that were refused (damaged, of a wrong type or length).
    int refusedMessages() const { return m_refused.load(); }
    // How long open() waits for the helper's first message.
    void setAnswerTimeoutMs(int ms) { m_answerTimeoutMs = ms; }

private:
    bool waitForAnswer(QString& error);
    void closeLocked();

    QString m_helperPath;
    int m_answerTimeoutMs = 5000;
    // Reading holds m_readMutex, sending m_sendMutex, opening and closing both.
    mutable std::mutex m_readMutex;
    std::mutex m_sendMutex;
    int m_fd = -1;
    pid_t m_pid = -1;
    std::atomic<int> m_refused{0};
    std::vector<std::uint8_t> m_buffer;
};

class AdapterCaptureSource : public PacketSource
{
public:
    AdapterCaptureSource(const NetAdapterInfo& adapter, QString helperPath = CaptureHelperSource::defaultHelperPath());

    QString name() const override { return m_direct.name(); }
    QString description() const override { return m_direct.description(); }
    int adapterType() const override { return m_direct.adapterType(); }
    std::array<std::uint8_t, 6> macAddress() const override { return m_direct.macAddress(); }
    std::uint32_t ipv4Address() const override { return m_direct.ipv4Address(); }

    // The adapter itself; when that is refused for want of permission and the helper exists,
    // through the helper. The error names the cause and the fix.
    bool open(QString& error) override;
    void close() override;
    bool isOpen() const override { return active().isOpen(); }
    int waitHandle() const override { return active().waitHandle(); }
    double msUntilNextFrame() const override { return active().msUntilNextFrame(); }
    int readAvailable(FrameSink& sink, int maxFrames) override { return active().readAvailable(sink, maxFrames); }
    bool send(const std::uint8_t* frame, std::size_t length, QString& error) override
    {
        return active().send(frame, length, error);
    }
    void interrupt() override { active().interrupt(); }
    bool throughHelper() const { return m_throughHelper.load(); }

    // The fix of an adapter the helper could not be started for (tests).
    static QString helperStartHint(const QString& helperPath, int errorNumber);

private:
    PacketSource& active() const;

    QString m_helperPath;
    mutable PcapLiveSource m_direct;
    mutable CaptureHelperSource m_helper;
    std::atomic<bool> m_throughHelper{false};
};
