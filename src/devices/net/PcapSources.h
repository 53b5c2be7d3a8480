#pragma once
// libpcap packet sources: a live adapter (immediate mode, a BPF filter for the router data port,
// non-blocking reads behind poll(2), its own send handle) and a capture file (read once, paced by
// its time stamps or as fast as it can be read); a capture file writer; the adapter list.

#include "devices/net/PacketSource.h"

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct pcap;
typedef struct pcap pcap_t;
struct pcap_dumper;
typedef struct pcap_dumper pcap_dumper_t;

struct NetAdapterInfo
{
    QString name;          // "eth0"
    QString description;
    int type = 6;          // 6 wired Ethernet, 71 wireless
    bool up = false;
    bool loopback = false;
    std::array<std::uint8_t, 6> mac{};
    std::uint32_t ipv4 = 0;
};

// Adapters libpcap can open; the type comes from PCAP_IF_WIRELESS or /sys/class/net/<name>/wireless.
QVector<NetAdapterInfo> listNetAdapters(QString* error = nullptr);

// Whether an error opening an adapter is a refused permission ("permission denied", "Operation not
// permitted").
bool isCapturePermissionError(const QString& error);

// A source on one network adapter: its name and addresses are the adapter's.
class NetAdapterSource : public PacketSource
{
public:
    explicit NetAdapterSource(const NetAdapterInfo& adapter) : m_info(adapter) {}
    QString name() const override { return m_info.name; }
    QString description() const override { return m_info.description; }
    int adapterType() const override { return m_info.type; }
    std::array<std::uint8_t, 6> macAddress() const override { return m_info.mac; }
    std::uint32_t ipv4Address() const override { return m_info.ipv4; }

protected:
    NetAdapterInfo m_info;
};

class PcapLiveSource : public NetAdapterSource
{
public:
    // capturePort: the UDP destination port captured (the program captures the data port; a
    // simulated router on an adapter captures the command port).
    explicit PcapLiveSource(const NetAdapterInfo& adapter, std::uint16_t capturePort = 7401);
    ~PcapLiveSource() override;

    bool open(QString& error) override;
    void close() override;
    bool isOpen() const override;
    int waitHandle() const override;
    int readAvailable(FrameSink& sink, int maxFrames) override;
    bool send(const std::uint8_t* frame, std::size_t length, QString& error) override;
    void interrupt() override;

    // The text that tells the user how to fix a failed open (exposed for tests).
    static QString fixHint(const QString& adapter, const QString& pcapError);

private:
    void closeLocked();

    std::uint16_t m_capturePort;
    // The handles may be closed (adapter file reloaded) while the capture thread reads and the
    // monitor sends. Reading holds m_readMutex, sending m_sendMutex, opening and closing both: a
    // frame sink may send an answer from within readAvailable (a simulated router answering a
    // discovery request it has just read) without waiting on itself.
    mutable std::mutex m_readMutex;
    std::mutex m_sendMutex;
    pcap_t* m_capture = nullptr;
    pcap_t* m_sender = nullptr;
    int m_fd = -1;
};

class PcapFileSource : public PacketSource
{
public:
    using Clock = std::function<double()>;  // milliseconds
    // paced: frames are handed out at the pace of their time stamps from the first read on.
    PcapFileSource(const QString& path, bool paced, Clock clock = {});
    ~PcapFileSource() override;

    QString name() const override { return m_path; }
    bool open(QString& error) override;
    void close() override;
    bool isOpen() const override { return m_handle != nullptr; }
    int waitHandle() const override { return -1; }
    double msUntilNextFrame() const override;
    int readAvailable(FrameSink& sink, int maxFrames) override;
    bool isFinite() const override { return true; }
    bool send(const std::uint8_t* frame, std::size_t length, QString& error) override;

private:
    bool fetchNext();

    QString m_path;
    bool m_paced;
    Clock m_clock;
    pcap_t* m_handle = nullptr;
    bool m_ended = false;
    bool m_havePending = false;
    std::vector<std::uint8_t> m_pending;
    double m_pendingFileMs = 0.0;
    double m_firstFileMs = -1.0;
    double m_startMs = 0.0;
};

// Writes Ethernet frames to a capture file (microsecond time stamps).
class PcapFileWriter
{
public:
    PcapFileWriter() = default;
    ~PcapFileWriter();
    bool open(const QString& path, QString& error);
    void write(const std::uint8_t* frame, std::size_t length, double timeMs);
    void close();
    bool isOpen() const { return m_dumper != nullptr; }

private:
    pcap_t* m_dead = nullptr;
    pcap_dumper_t* m_dumper = nullptr;
};
