/*
 * Lists the adapters and supplies frames from a live adapter or a capture file; a writer produces
 * such files. The live source guards its capture handle and its send handle with separate mutexes,
 * so sending does not wait for a read, while opening and closing take both. The file source has no
 * lock and holds one frame of look-ahead, which it releases when the clock reaches the frame's
 * place in the recording. Frames from both sources reach the caller through FrameSink::onFrame
 * during readAvailable().
 */
#include "devices/net/PcapSources.h"

#include "devices/net/PcapOpen.h"
#include "devices/net/RouterProtocol.h"
#include "platform/PerformanceCounter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>

namespace {

// Gives six zero bytes when the file is missing or is not six hexadecimal parts. A bad part
// discards the bytes already parsed, so no half-filled address comes back.
std::array<std::uint8_t, 6> readSysMac(const QString& name)
{
    std::array<std::uint8_t, 6> mac{};
    QFile f(QStringLiteral("/sys/class/net/%1/address").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return mac;
    const QList<QByteArray> parts = f.readAll().trimmed().split(':');
    if (parts.size() != 6)
        return mac;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok || v > 255)
            return {};
        mac[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return mac;
}

// Carried through libpcap's single user pointer. It lives on the stack of readAvailable(), which
// is enough because pcap_dispatch calls the handler before it returns.
struct DispatchContext
{
    FrameSink* sink;
    pcap_t* capture;
};

void dispatchHandler(u_char* user, const pcap_pkthdr* header, const u_char* bytes)
{
    auto* ctx = reinterpret_cast<DispatchContext*>(user);
    const CaptureInstant at = captureInstant(ctx->capture, header);
    // Set before onFrame because the sink reads it during that call. A header with a negative time
    // gives 0 here, not -1.
    ctx->sink->captureTimeNs = epochNanoseconds(at.seconds, at.nanoseconds);
    // caplen is the number of bytes really present, at most the 2048 requested in open(); the
    // length on the wire may be larger.
    ctx->sink->onFrame(bytes, header->caplen, perfCounterMs());
}

}  // namespace

// An empty list can mean failure or no adapters; only failure writes to error, which may be null.
QVector<NetAdapterInfo> listNetAdapters(QString* error)
{
    QVector<NetAdapterInfo> out;
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* all = nullptr;
    if (pcap_findalldevs(&all, errbuf) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(errbuf);
        return out;
    }
    for (pcap_if_t* d = all; d; d = d->next) {
        NetAdapterInfo info;
        info.name = QString::fromLocal8Bit(d->name);
        info.description = d->description ? QString::fromLocal8Bit(d->description) : info.name;
        info.up = (d->flags & PCAP_IF_UP) != 0;
        info.loopback = (d->flags & PCAP_IF_LOOPBACK) != 0;
        // Either sign is enough: the libpcap flag or the wireless directory in sysfs.
        const bool wireless = (d->flags & PCAP_IF_WIRELESS) ||
                              QFileInfo::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(info.name));
        info.type = wireless ? 71 : 6;
        info.mac = readSysMac(info.name);
        for (pcap_addr_t* a = d->addresses; a; a = a->next) {
            if (a->addr && a->addr->sa_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->addr);
                info.ipv4 = ntohl(in->sin_addr.s_addr);
                break;
            }
        }
        out.push_back(info);
    }
    // Names and descriptions were copied into QStrings above, so nothing in the result points into
    // the freed list.
    pcap_freealldevs(all);
    return out;
}

// ---------------------------------------------------------------- live adapter

PcapLiveSource::PcapLiveSource(const NetAdapterInfo& adapter, std::uint16_t capturePort)
    : NetAdapterSource(adapter), m_capturePort(capturePort)
{
}

PcapLiveSource::~PcapLiveSource()
{
    close();
}

bool isCapturePermissionError(const QString& error)
{
    // Matches both the "permission denied: " prefix made in PcapOpen.cpp and the system's own
    // "Operation not permitted".
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("not permitted"));
}

QString PcapLiveSource::fixHint(const QString& adapter, const QString& pcapError)
{
    // The cause is known only as text, so it is matched by its wording, permission first;
    // unrecognised text gets the general advice at the end.
    const QString lower = pcapError.toLower();
    if (isCapturePermissionError(pcapError))
        return QStringLiteral("capture needs CAP_NET_RAW, which the capture helper holds for the group kinovara: "
                              "run 'sudo usermod -aG kinovara $USER', then log in again");
    if (lower.contains(QLatin1String("not up")))
        return QStringLiteral("the adapter is down: run 'sudo ip link set %1 up'").arg(adapter);
    if (lower.contains(QLatin1String("no such device")) || lower.contains(QLatin1String("doesn't exist")))
        return QStringLiteral("no adapter named %1: choose one of 'ip -brief link' in Resources/netcardconfig.json")
            .arg(adapter);
    return QStringLiteral("check the adapter with 'ip -brief link show %1'").arg(adapter);
}

bool PcapLiveSource::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    return m_capture != nullptr;
}

int PcapLiveSource::waitHandle() const
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    return m_fd;
}

bool PcapLiveSource::open(QString& error)
{
    // Taking both mutexes in one step avoids a deadlock with another thread that needs both.
    std::scoped_lock lock(m_readMutex, m_sendMutex);
    closeLocked();
    RouterCaptureHandles handles;
    const QString what = QString::fromLocal8Bit(
        openRouterCapture(m_info.name.toLocal8Bit().constData(), m_capturePort, 2048, handles).c_str());
    if (!what.isEmpty()) {
        error = QStringLiteral("%1: %2 (%3)").arg(m_info.name, what, fixHint(m_info.name, what));
        return false;
    }
    m_capture = handles.capture;
    m_sender = handles.sender;
    // May be -1 when libpcap has no descriptor to poll, which is the value waitHandle() uses to
    // ask for a read on every pass.
    m_fd = pcap_get_selectable_fd(m_capture);
    return true;
}

void PcapLiveSource::close()
{
    std::scoped_lock lock(m_readMutex, m_sendMutex);
    closeLocked();
}

// The caller must hold both mutexes. Repeated calls do no harm, as the handles are nulled.
void PcapLiveSource::closeLocked()
{
    if (m_capture) {
        pcap_close(m_capture);
        m_capture = nullptr;
    }
    if (m_sender) {
        pcap_close(m_sender);
        m_sender = nullptr;
    }
    m_fd = -1;
}

int PcapLiveSource::readAvailable(FrameSink& sink, int maxFrames)
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_capture)
        return 0;
    DispatchContext ctx{&sink, m_capture};
    // The sink runs while m_readMutex is held, so it must not call isOpen(), waitHandle() or
    // close() on this source.
    const int n = pcap_dispatch(m_capture, maxFrames, dispatchHandler, reinterpret_cast<u_char*>(&ctx));
    // Errors and an interrupted read count as no frames, because -1 would tell the caller that a
    // finite source has ended.
    return n < 0 ? 0 : n;
}

bool PcapLiveSource::send(const std::uint8_t* frame, std::size_t length, QString& error)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_sender) {
        error = QStringLiteral("%1 is not open").arg(m_info.name);
        return false;
    }
    if (pcap_inject(m_sender, frame, length) < 0) {
        error = QString::fromLocal8Bit(pcap_geterr(m_sender));
        return false;
    }
    return true;
}

void PcapLiveSource::interrupt()
{
    // Reads never block (poll waits instead); a read running now holds the mutex and returns soon.
    std::unique_lock<std::mutex> lock(m_readMutex, std::try_to_lock);
    if (lock.owns_lock() && m_capture)
        pcap_breakloop(m_capture);
}

// ---------------------------------------------------------------- capture file

PcapFileSource::PcapFileSource(const QString& path, bool paced, Clock clock)
    : m_path(path), m_paced(paced), m_clock(clock ? std::move(clock) : Clock([] { return perfCounterMs(); }))
{
}

PcapFileSource::~PcapFileSource()
{
    close();
}

bool PcapFileSource::open(QString& error)
{
    close();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    m_handle = pcap_open_offline(QFile::encodeName(m_path).constData(), errbuf);
    if (!m_handle) {
        error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(errbuf));
        return false;
    }
    if (pcap_datalink(m_handle) != DLT_EN10MB) {
        error = QStringLiteral("%1: not an Ethernet capture").arg(m_path);
        close();
        return false;
    }
    // Forgetting the old position and time base lets a reopened file play from its start.
    m_ended = false;
    m_havePending = false;
    m_firstFileMs = -1.0;
    return true;
}

void PcapFileSource::close()
{
    if (m_handle) {
        pcap_close(m_handle);
        m_handle = nullptr;
    }
}

// Makes sure one frame is pending. A frame that is already waiting is kept, so repeated calls
// before it is due skip nothing.
bool PcapFileSource::fetchNext()
{
    if (m_havePending)
        return true;
    if (!m_handle || m_ended)
        return false;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int rc = pcap_next_ex(m_handle, &header, &data);
    if (rc != 1) {
        m_ended = true;  // end of file, or a damaged record: the rest cannot be trusted
        return false;
    }
    // libpcap reuses its buffer at the next read, while a paced frame may wait here over several
    // calls, so the bytes are copied.
    m_pending.assign(data, data + header->caplen);
    m_pendingFileMs = static_cast<double>(header->ts.tv_sec) * 1000.0 + static_cast<double>(header->ts.tv_usec) / 1000.0;
    // The first frame ties file time to the clock. If it is stamped 10500 ms and read at clock
    // 2000, a frame stamped 10540 is due at 2000 + 40 = 2040.
    if (m_firstFileMs < 0.0) {
        m_firstFileMs = m_pendingFileMs;
        m_startMs = m_clock();
    }
    m_havePending = true;
    return true;
}

double PcapFileSource::msUntilNextFrame() const
{
    // Zero with nothing pending makes the caller read at once, which is what fetches the next
    // frame.
    if (!m_paced || !m_havePending)
        return 0.0;
    const double due = m_startMs + (m_pendingFileMs - m_firstFileMs);
    return std::max(0.0, due - m_clock());
}

int PcapFileSource::readAvailable(FrameSink& sink, int maxFrames)
{
    int n = 0;
    while (n < maxFrames) {
        // Frames already delivered are reported before the end: an unpaced file of 3 frames read
        // with maxFrames 10 returns 3, then -1 on the next call.
        if (!fetchNext())
            return n == 0 ? -1 : n;
        const double now = m_clock();
        // A frame that is not yet due stays pending, and the count so far is returned, possibly 0.
        if (m_paced && now < m_startMs + (m_pendingFileMs - m_firstFileMs))
            break;
        m_havePending = false;
        sink.onFrame(m_pending.data(), m_pending.size(), now);
        ++n;
    }
    return n;
}

bool PcapFileSource::send(const std::uint8_t*, std::size_t, QString& error)
{
    error = QStringLiteral("%1 is a capture file: nothing can be sent").arg(m_path);
    return false;
}

// ---------------------------------------------------------------- writer

PcapFileWriter::~PcapFileWriter()
{
    close();
}

bool PcapFileWriter::open(const QString& path, QString& error)
{
    close();
    // This handle reads nothing; it only gives the dump file its link type and maximum frame
    // length.
    m_dead = pcap_open_dead(DLT_EN10MB, 65535);
    if (!m_dead) {
        error = QStringLiteral("cannot create a capture handle");
        return false;
    }
    m_dumper = pcap_dump_open(m_dead, QFile::encodeName(path).constData());
    if (!m_dumper) {
        // The error text belongs to m_dead, so it is copied before that handle is closed.
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(pcap_geterr(m_dead)));
        pcap_close(m_dead);
        m_dead = nullptr;
        return false;
    }
    return true;
}

void PcapFileWriter::write(const std::uint8_t* frame, std::size_t length, double timeMs)
{
    if (!m_dumper)
        return;
    pcap_pkthdr header{};
    // Rounding to whole microseconds comes before the split, so the fraction cannot reach a full
    // second: 1999.9999 ms becomes 2000000 us, written as 2 s and 0 us.
    const double us = std::floor(timeMs * 1000.0 + 0.5);
    header.ts.tv_sec = static_cast<time_t>(us / 1e6);
    header.ts.tv_usec = static_cast<suseconds_t>(us - static_cast<double>(header.ts.tv_sec) * 1e6);
    header.caplen = static_cast<bpf_u_int32>(length);
    header.len = static_cast<bpf_u_int32>(length);
    // pcap_dump has the signature of a capture callback, hence the dumper passed as u_char*.
    pcap_dump(reinterpret_cast<u_char*>(m_dumper), &header, frame);
}

void PcapFileWriter::close()
{
    // Closing the dumper writes out what is still buffered; until then the file may lack its last
    // frames.
    if (m_dumper) {
        pcap_dump_close(m_dumper);
        m_dumper = nullptr;
    }
    if (m_dead) {
        pcap_close(m_dead);
        m_dead = nullptr;
    }
}
