/*
 * Runs a helper process at the far end of a socket pair and turns its messages into captured
 * frames; frames to send are reduced to a destination and a payload before they are handed over.
 * open() spawns the process and succeeds only after its Ready message, after which readAvailable()
 * decodes one frame per message and send() encodes one request per message. The descriptor changes
 * only while both mutexes are held, so a reader or a sender can rely on it with just its own. The
 * adapter source further down tries libpcap first and switches to the helper only when permission
 * was the obstacle.
 */
#include "devices/net/CaptureHelperSource.h"

#include "core/tables/RunFolders.h"
#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/NetLog.h"
#include "devices/net/RouterProtocol.h"
#include "platform/PerformanceCounter.h"

#include <QFile>
#include <QFileInfo>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

using namespace capturehelper;

// Receives one datagram without waiting: its size (may exceed the buffer: MSG_TRUNC), 0 at the
// end of the stream, -1 when none waits or on error.
ssize_t receiveOne(int fd, std::vector<std::uint8_t>& buffer)
{
    buffer.resize(MaxMessage + 1);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        // A signal that interrupts the call must not look like "nothing waits", so it is retried
        // here.
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

}  // namespace

// ---------------------------------------------------------------- through the helper

CaptureHelperSource::CaptureHelperSource(const NetAdapterInfo& adapter, QString helperPath)
    : NetAdapterSource(adapter), m_helperPath(std::move(helperPath))
{
}

// A virtual call made in a destructor runs this class's own close(), so the child is reaped even
// when the owner never closed the source.
CaptureHelperSource::~CaptureHelperSource()
{
    close();
}

QString CaptureHelperSource::defaultHelperPath()
{
    return runfolders::current().helpers + QLatin1Char('/') + QLatin1String(ProgramName);
}

bool CaptureHelperSource::open(QString& error)
{
    std::scoped_lock lock(m_readMutex, m_sendMutex);
    // Reopening ends the former helper first. The unlocked form is needed because close() would
    // lock the same non-recursive mutexes again.
    closeLocked();
    int ends[2] = {-1, -1};
    // SOCK_SEQPACKET keeps message boundaries and still reports the end of the stream.
    // Close-on-exec keeps ends[0] out of the child: with its own copy of it, the helper would not
    // see its input end when this side closes.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        error = QStringLiteral("%1: socket pair: %2").arg(m_info.name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);  // dup2 clears close-on-exec
    const QByteArray program = QFile::encodeName(m_helperPath);
    const QByteArray adapter = m_info.name.toLocal8Bit();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(adapter.constData()), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    // Released whether or not the spawn worked. While this process held ends[1] too, the helper's
    // death would not show up as the end of the stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // posix_spawn returns the error number instead of setting errno, so rc feeds both the message
    // and the hint.
    if (rc != 0) {
        ::close(ends[0]);
        error = QStringLiteral("%1: cannot start %2: %3 (%4)")
                    .arg(m_info.name, m_helperPath, QString::fromLocal8Bit(std::strerror(rc)),
                         AdapterCaptureSource::helperStartHint(m_helperPath, rc));
        return false;
    }
    // Set before the wait: waitForAnswer() reads m_fd, and closeLocked() needs both values to end
    // a helper that gives no good answer.
    m_fd = ends[0];
    m_pid = pid;
    if (!waitForAnswer(error)) {
        closeLocked();
        return false;
    }
    return true;
}

bool CaptureHelperSource::waitForAnswer(QString& error)
{
    // One fixed deadline, so wake-ups that bring no message do not extend the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_answerTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd fd{m_fd, POLLIN, 0};
        // Less than a millisecond left truncates to 0 and counts as a timeout. A poll that fails,
        // for instance with EINTR, is not a timeout: the receive below then finds nothing and the
        // loop goes round with the time that is left.
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) == 0) {
            error = QStringLiteral("%1: the capture helper did not answer").arg(m_info.name);
            return false;
        }
        const ssize_t n = receiveOne(m_fd, m_buffer);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0) {
            error = QStringLiteral("%1: the capture helper ended without answering (see its message on standard error)")
                        .arg(m_info.name);
            return false;
        }
        Message message;
        const DecodeError bad = decode(m_buffer.data(), static_cast<std::size_t>(n), message);
        // A frame before Ready is refused as well. Past this check, a message other than Ready is
        // read as the helper's reason for failing.
        if (bad != DecodeError::None || message.type == Type::Send || message.type == Type::Frame) {
            error = QStringLiteral("%1: the capture helper's first message is not valid (%2)")
                        .arg(m_info.name, QLatin1String(bad != DecodeError::None ? describe(bad) : "not an answer"));
            return false;
        }
        if (message.type == Type::Ready)
            return true;
        const QString why = QString::fromUtf8(reinterpret_cast<const char*>(message.payload),
                                              static_cast<int>(message.length));
        // EPERM is neither EACCES nor ENOENT, so helperStartHint() falls through to its setcap
        // command, the fix for a helper that started but was denied the capture.
        error = QStringLiteral("capture helper: %1 (%2)").arg(why, isCapturePermissionError(why)
                                                                   ? AdapterCaptureSource::helperStartHint(m_helperPath, EPERM)
                                                                   : PcapLiveSource::fixHint(m_info.name, why));
        return false;
    }
}

void CaptureHelperSource::close()
{
    std::scoped_lock lock(m_readMutex, m_sendMutex);
    closeLocked();
}

// The caller holds both mutexes, for up to about a second (100 waits of 10 ms) when the helper is
// slow to exit. A second call does nothing, as both members are back at -1.
void CaptureHelperSource::closeLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // the helper sees the end of its input and exits
        m_fd = -1;
    }
    if (m_pid > 0) {
        // It exits at once; one that does not within a second is ended.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                // Once reaped, the process number may be given to another process, so it must not
                // stay here to be signalled later.
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

bool CaptureHelperSource::isOpen() const
{
    // Either mutex would do for reading m_fd. As this one is held during readAvailable() and is
    // not recursive, a sink must not call this from onFrame().
    std::lock_guard<std::mutex> lock(m_readMutex);
    return m_fd >= 0;
}

int CaptureHelperSource::waitHandle() const
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    return m_fd;
}

double CaptureHelperSource::msUntilNextFrame() const
{
    return 1000.0;  // without a helper no frame comes; a capture thread need not ask often
}

int CaptureHelperSource::readAvailable(FrameSink& sink, int maxFrames)
{
    // Held while the sink runs; m_sendMutex is not, which is what lets a sink call send() from
    // onFrame().
    std::lock_guard<std::mutex> lock(m_readMutex);
    int frames = 0;
    while (m_fd >= 0 && frames < maxFrames) {
        const ssize_t n = receiveOne(m_fd, m_buffer);
        if (n < 0)
            break;
        if (n == 0) {
            netLog().append(2, QStringLiteral("card %1: the capture helper has ended").arg(m_info.name), true);
            // A send on another thread could otherwise use the descriptor number after it is
            // closed. The process itself is reaped by the next closeLocked().
            std::lock_guard<std::mutex> sendLock(m_sendMutex);
            ::close(m_fd);
            m_fd = -1;
            break;
        }
        Message message;
        CapturedFrame frame;
        if (decode(m_buffer.data(), static_cast<std::size_t>(n), message) != DecodeError::None ||
            !decodeFrame(message, frame)) {
            // A refused message does not count towards maxFrames.
            m_refused.fetch_add(1);
            continue;
        }
        // Set before onFrame(), which has no parameter for it; the last argument there is this
        // process's own clock at the time of reading.
        sink.captureTimeNs = epochNanoseconds(frame.seconds, frame.nanoseconds);
        sink.onFrame(frame.data, frame.length, perfCounterMs());
        ++frames;
    }
    return frames;
}

bool CaptureHelperSource::send(const std::uint8_t* frame, std::size_t length, QString& error)
{
    // The helper builds the headers itself: it is handed the destination and the payload only.
    routerproto::Endpoints ends;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    if (routerproto::parseUdpFrame(frame, length, ends, payload, payloadLength) != routerproto::FrameError::None) {
        error = QStringLiteral("%1: not a UDP frame for the routers").arg(m_info.name);
        return false;
    }
    std::vector<std::uint8_t> message;
    // The MAC addresses and the source address of the caller's frame are dropped at this point.
    if (!encodeSend(ends.dstIp, ends.dstPort, payload, payloadLength, message)) {
        error = QStringLiteral("%1: payload too long").arg(m_info.name);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_fd < 0) {
        error = QStringLiteral("%1 is not open").arg(m_info.name);
        return false;
    }
    // With a full socket buffer the send fails instead of blocking, and with the helper gone it
    // yields EPIPE instead of a SIGPIPE that could end the program. Success means the helper's
    // socket took the message, not that a frame went out.
    if (::send(m_fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        error = QStringLiteral("%1: %2").arg(m_info.name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the adapter, one way or the other

AdapterCaptureSource::AdapterCaptureSource(const NetAdapterInfo& adapter, QString helperPath)
    : m_helperPath(helperPath), m_direct(adapter), m_helper(adapter, std::move(helperPath))
{
}

QString AdapterCaptureSource::helperStartHint(const QString& helperPath, int errorNumber)
{
    if (errorNumber == EACCES)
        return QStringLiteral("only members of the group kinovara may capture: run 'sudo usermod -aG kinovara $USER', "
                              "then log in again");
    if (errorNumber == ENOENT)
        return QStringLiteral("the capture helper %1 is missing: reinstall the package, or run the program as root")
            .arg(helperPath);
    return QStringLiteral("the capture helper lacks CAP_NET_RAW: run 'sudo setcap cap_net_raw+ep %1'").arg(helperPath);
}

PacketSource& AdapterCaptureSource::active() const
{
    if (m_throughHelper.load())
        return m_helper;
    return m_direct;
}

bool AdapterCaptureSource::open(QString& error)
{
    close();
    // Reset first, so a failed open leaves active() at the direct source.
    m_throughHelper.store(false);
    QString direct;
    if (m_direct.open(direct))
        return true;
    // Other failures, such as a missing device, are reported as they are; the helper is a way
    // round missing permission only.
    if (!isCapturePermissionError(direct) || !QFileInfo::exists(m_helperPath)) {
        error = direct;
        return false;
    }
    if (!m_helper.open(error))
        return false;
    m_throughHelper.store(true);
    netLog().append(1, QStringLiteral("card %1 captured through %2").arg(m_direct.name(), m_helperPath), true);
    return true;
}

void AdapterCaptureSource::close()
{
    m_direct.close();
    m_helper.close();
}
