/*
 * Reads the VMC output settings, keeps a short history of poses per actor and sends them as OSC
 * bundles at a fixed rate. A producer calls pushFrame(), which stores a converted pose in its
 * channel and notifies the sender; runClockPass(), repeated on the clock thread, picks the
 * channels that have a valid target and lets each send the instants now due, sampled from its
 * history. Actors and targets are paired by order alone. m_passMutex is held through a whole pass
 * and taken before m_mutex, which guards the settings and the channel list only briefly.
 */
#include "streaming/vmcsender.h"

#include "core/ConfigReadWrite.h"
#include "core/FrameThreadPriority.h"
#include "streaming/actorposbuffer.h"

#include <QHostInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The bone message's address and type tags, and the length of every humanoid bone's name.
struct BoneMessageParts {
    // The seven floats are three of position and four of rotation; building this part once spares
    // repeating it for every bone of every frame.
    std::string prefix = OscBundleWriter::messagePrefix("/VMC/Ext/Bone/Pos", 7);
    std::array<std::size_t, HumanoidBoneCount> nameLength{};
    BoneMessageParts()
    {
        for (int h = 0; h < HumanoidBoneCount; ++h)
            nameLength[std::size_t(h)] = std::strlen(HumanoidBones[std::size_t(h)].name);
    }
};

// The local static is built on the first call, and the language makes that initialisation safe
// between threads.
const BoneMessageParts& boneMessageParts()
{
    static const BoneMessageParts parts;
    return parts;
}

// Writes *port only on success and *error only on failure.
bool portFromText(const QString& text, quint16* port, VmcTargetError* error)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // toLongLong() alone would take a sign, so "+8000" is refused by the digit test. A number too
    // long for 64 bits fails the conversion and counts as BadPort, whereas 70000 converts and is
    // PortOutOfRange.
    if (!ok || text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        *error = VmcTargetError::BadPort;
        return false;
    }
    if (value < 1 || value > 65535) {
        *error = VmcTargetError::PortOutOfRange;
        return false;
    }
    *port = quint16(value);
    return true;
}

// Splits one entry at its last colon and resolves the host. A refused entry is still returned,
// with its trimmed text and the reason, so that it keeps its place in the list. For example, "
// localhost : 8000 " gives host "localhost" and port 8000.
VmcTargetEntry parseEntry(const QString& raw, const VmcResolver& resolver)
{
    VmcTargetEntry entry;
    entry.text = raw.trimmed();
    if (entry.text.isEmpty()) {
        entry.error = VmcTargetError::Empty;
        return entry;
    }
    const int colon = entry.text.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? QString() : entry.text.left(colon).trimmed();
    // A host part that itself holds a colon is refused, so an IPv6 literal such as "::1:8000" ends
    // as NoPort.
    if (colon <= 0 || host.isEmpty() || host.contains(QLatin1Char(':'))) {
        entry.error = VmcTargetError::NoPort;
        return entry;
    }
    quint16 port = 0;
    if (!portFromText(entry.text.mid(colon + 1).trimmed(), &port, &entry.error))
        return entry;
    // Host and port are stored before resolving, because an entry left Pending needs them later:
    // VmcHostLookup looks up the host and fills in only the address and the error.
    entry.host = host;
    entry.target.port = port;
    VmcTargetError error = VmcTargetError::None;
    // Without a resolver only a literal address is understood; a name gives a null address and
    // ends as Unresolved.
    const QHostAddress address = resolver ? resolver(host, &error) : QHostAddress(host);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
        // The resolver's own reason wins, which is how Pending reaches the entry.
        entry.error = error == VmcTargetError::None ? VmcTargetError::Unresolved : error;
        return entry;
    }
    entry.target.address = address;
    entry.target.port = port;
    return entry;
}

}  // namespace

const char* vmcTargetErrorText(VmcTargetError error)
{
    switch (error) {
    case VmcTargetError::None: return "accepted";
    case VmcTargetError::Empty: return "empty entry";
    case VmcTargetError::NoPort: return "not host:port";
    case VmcTargetError::BadPort: return "the port is not a whole number";
    case VmcTargetError::PortOutOfRange: return "the port is outside 1..65535";
    case VmcTargetError::Unresolved: return "the host does not resolve";
    case VmcTargetError::NoIpv4: return "the host has no IPv4 address";
    case VmcTargetError::Pending: return "the host name is being looked up";
    }
    return "refused";
}

// Returns the first IPv4 address of the answer. *error is left alone on success, so callers must
// set it to None beforehand. An answer with only IPv6 addresses gives NoIpv4, an empty one
// Unresolved.
QHostAddress vmcAddressOf(const QHostInfo& info, VmcTargetError* error)
{
    bool any = false;
    for (const QHostAddress& address : info.addresses()) {
        any = true;
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    *error = any ? VmcTargetError::NoIpv4 : VmcTargetError::Unresolved;
    return {};
}

// Blocks the calling thread when host is a name, since QHostInfo::fromName() waits for the answer.
// A literal address is settled without any lookup.
QHostAddress vmcResolveHost(const QString& host, VmcTargetError* error)
{
    VmcTargetError literal = VmcTargetError::None;
    const QHostAddress address = vmcLiteralAddress(host, &literal);
    if (literal != VmcTargetError::Pending) {
        *error = literal;
        return address;
    }
    return vmcAddressOf(QHostInfo::fromName(host), error);
}

// Does no lookup: anything that is not a literal address comes back as a null address with
// Pending. As in vmcAddressOf(), *error is not written when an IPv4 address is returned.
QHostAddress vmcLiteralAddress(const QString& host, VmcTargetError* error)
{
    QHostAddress literal;
    if (!literal.setAddress(host)) {
        *error = VmcTargetError::Pending;
        return {};
    }
    if (literal.protocol() == QAbstractSocket::IPv4Protocol)
        return literal;
    *error = VmcTargetError::NoIpv4;
    return {};
}

std::vector<VmcTargetEntry> parseVmcTargets(const QString& text, const VmcResolver& resolver)
{
    std::vector<VmcTargetEntry> entries;
    if (text.trimmed().isEmpty())
        return entries;
    // Empty parts are kept because the position in the list picks the actor: "a:1;;b:2" gives
    // three entries, the second refused as Empty, and b still belongs to the third actor.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::KeepEmptyParts))
        entries.push_back(parseEntry(part, resolver));
    return entries;
}

// Returns 0 for anything refused. "60 Hz" loses its last two letters, is trimmed again to "60" and
// gives 60.
int vmcRateFromText(const QString& text)
{
    QString rate = text.trimmed();
    if (rate.endsWith(QLatin1String("Hz"), Qt::CaseInsensitive))
        rate.chop(2);
    bool ok = false;
    const int value = rate.trimmed().toInt(&ok);
    return ok && VmcSettings::isRate(value) ? value : 0;
}

// ---------------------------------------------------------------------------------------------

void vmcEncodeFrame(const VmcHumanoidPose& pose, const VmcActorState& state, float seconds, OscBundleWriter& out,
                    const bool* present)
{
    // Must come first: vmcEncodeState() clears the writer, so anything added before it would be
    // lost.
    vmcEncodeState(state, seconds, out);
    const float root[7] = {pose.rootPosition[0], pose.rootPosition[1], pose.rootPosition[2], pose.rootRotation[0],
                           pose.rootRotation[1], pose.rootRotation[2], pose.rootRotation[3]};
    out.addStringFloats("/VMC/Ext/Root/Pos", "root", root, 7);
    const BoneMessageParts& parts = boneMessageParts();
    for (int h = 0; h < HumanoidBoneCount; ++h) {
        // A null present sends every bone; otherwise absent bones are left out of the frame rather
        // than sent with a made-up pose.
        if (present && !present[h])
            continue;
        const VmcBonePose& b = pose.bones[std::size_t(h)];
        const float values[7] = {b.position[0], b.position[1], b.position[2], b.rotation[0],
                                 b.rotation[1], b.rotation[2], b.rotation[3]};
        out.addPrefixedStringFloats(parts.prefix, HumanoidBones[std::size_t(h)].name,
                                    parts.nameLength[std::size_t(h)], values, 7);
    }
}

// Starts a new set of bundles in out, discarding its old content, and is used both at the head of
// a full frame and alone by keepAlive().
void vmcEncodeState(const VmcActorState& state, float seconds, OscBundleWriter& out)
{
    out.clear();
    const OscBundleWriter::Arg ok[4] = {{'i', nullptr, 1, 0.0f},
                                        {'i', nullptr, state.calibrationState, 0.0f},
                                        {'i', nullptr, state.calibrationMode, 0.0f},
                                        {'i', nullptr, state.tracking, 0.0f}};
    out.addMessage("/VMC/Ext/OK", "iiii", ok, 4);
    const OscBundleWriter::Arg time[1] = {{'f', nullptr, 0, seconds}};
    out.addMessage("/VMC/Ext/T", "f", time, 1);
}

namespace {

void blendPosition(const float a[3], const float b[3], double t, float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = float(double(a[i]) + (double(b[i]) - double(a[i])) * t);
}

// (x, y, z, w) rotations: along the shorter arc, normalised (the two are 10 ms apart: the chord
// and the arc differ by far less than the floats carry).
void blendRotation(const float a[4], const float b[4], double t, float out[4])
{
    double dot = 0.0;
    for (int i = 0; i < 4; ++i)
        dot += double(a[i]) * double(b[i]);
    // q and -q are the same rotation, so b is negated when the dot product is negative. From (0,
    // 0, 0, 1) to (0, 0, 0, -1) the blend then stays where it is instead of passing through zero
    // at t = 0.5.
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    double q[4];
    double norm = 0.0;
    for (int i = 0; i < 4; ++i) {
        q[i] = double(a[i]) + (sign * double(b[i]) - double(a[i])) * t;
        norm += q[i] * q[i];
    }
    norm = std::sqrt(norm);
    // A blend of almost no length has no direction to normalise; b is taken as it is rather than
    // dividing by about zero.
    for (int i = 0; i < 4; ++i)
        out[i] = norm > 1.0e-12 ? float(q[i] / norm) : b[i];
}

}  // namespace

// Blends the root and each bone at t, where 0 gives a and 1 gives b. The nonFinite count is b's,
// not a sum.
void vmcBlendPose(const VmcHumanoidPose& a, const VmcHumanoidPose& b, double t, VmcHumanoidPose& out)
{
    blendPosition(a.rootPosition, b.rootPosition, t, out.rootPosition);
    blendRotation(a.rootRotation, b.rootRotation, t, out.rootRotation);
    for (std::size_t h = 0; h < out.bones.size(); ++h) {
        blendPosition(a.bones[h].position, b.bones[h].position, t, out.bones[h].position);
        blendRotation(a.bones[h].rotation, b.bones[h].rotation, t, out.bones[h].rotation);
    }
    out.nonFinite = b.nonFinite;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The sender's clock starts on the monotonic clock's grid of kGridS, which is the pose timer's:
// live pose steps' instants then coincide with the sender's instants at rate 100, and each goes
// out as soon as its own frame is made instead of waiting for the next one.
double gridOrigin()
{
    // Rounds down to a multiple of the grid: with a grid of 10 ms, 12.347 s would give an origin
    // of 12.34 s.
    return std::floor(monotonicSeconds() / VmcSender::kGridS) * VmcSender::kGridS;
}

}  // namespace

VmcSender::VmcSender(DatagramOut out)
    : m_out(std::move(out)), m_originS(gridOrigin()), m_settings(std::make_shared<const VmcSettings>())
{
}

// The clock thread uses this object's members, so it has to end before they are destroyed.
VmcSender::~VmcSender()
{
    stopClock();
}

void VmcSender::setClock(Clock clock)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    // A supplied clock already counts in the sender's own time, so the origin becomes 0 and
    // fromMonotonic() returns its argument unchanged.
    m_originS = clock ? 0.0 : gridOrigin();
    m_clock = std::move(clock);
}

// Converts a monotonic instant to the time line of nowS(). Frame times have to be on that line,
// since they are compared with the instants being sent.
double VmcSender::fromMonotonic(double instantS) const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    return instantS - m_originS;
}

double VmcSender::nowS() const
{
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
        if (m_clock)
            return m_clock();
    }
    return monotonicSeconds() - m_originS;
}

void VmcSender::setReplayShownSource(std::function<bool()> source)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    m_replayShown = std::move(source);
}

// Takes no lock itself: route() and runClockPass() call it with m_mutex held, so a supplied source
// also runs under that mutex.
bool VmcSender::replayShown() const
{
    return m_replayShown ? m_replayShown() : viewReplays(std::atomic_load(&m_viewMode));
}

void VmcSender::loadSettings(const VmcResolver& resolver)
{
    VmcSettings settings;
    {
        // The inner scope ends the config object before the targets are parsed, because a resolver
        // such as vmcResolveHost() can block for long.
        ConfigReadWrite config;
        if (const QSettings* file = config.settings()) {
            settings.enabled = ConfigReadWrite::textToBool(
                ConfigReadWrite::valueText(*file, QStringLiteral("VMC/Enabled"), QStringLiteral("false")));
            settings.targetsText = ConfigReadWrite::wholeValueText(*file, QStringLiteral("VMC/Targets"),
                                                                   QString::fromLatin1(VmcSettings::kDefaultTargets));
            const QString rate = ConfigReadWrite::valueText(*file, QStringLiteral("VMC/Rate"), QStringLiteral("60"));
            // 0 means refused; settings.rate then stays as constructed, and apply() has the last
            // word on it.
            if (const int value = vmcRateFromText(rate)) {
                settings.rate = value;
            } else {
                qWarning("VMC: Rate \"%s\" refused (30, 60 or 100); sending at %d frames a second",
                         qUtf8Printable(rate), VmcSettings::kDefaultRate);
            }
        }
    }
    settings.targets = parseVmcTargets(settings.targetsText, resolver);
    for (std::size_t i = 0; i < settings.targets.size(); ++i) {
        const VmcTargetEntry& entry = settings.targets[i];
        // A Pending entry is not a refusal yet; VmcHostLookup reports it if its lookup fails.
        if (!entry.valid() && entry.error != VmcTargetError::Pending)
            qWarning("VMC: target %d \"%s\" of Targets refused (%s); nothing is sent to it, the other targets "
                     "keep their actors",
                     int(i) + 1, qUtf8Printable(entry.text), vmcTargetErrorText(entry.error));
    }
    apply(settings);
}

// Replaces the settings as a whole with a new shared copy. A rate that is not allowed becomes the
// default here, so the clock pass does not have to check for one.
void VmcSender::apply(const VmcSettings& settings)
{
    auto copy = std::make_shared<VmcSettings>(settings);
    if (!VmcSettings::isRate(copy->rate))
        copy->rate = VmcSettings::kDefaultRate;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
        m_settings = std::move(copy);
    }
    m_clockThread.wake();  // a sleeping clock takes the new settings now
}

VmcSettings VmcSender::settings() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    return *m_settings;
}

// The order of attaching decides which target an actor gets. A null channel or one already
// attached is not added, so no actor takes two places.
void VmcSender::attach(VmcActorChannel* channel)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    if (channel && std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end())
        m_channels.push_back(channel);
    m_clockThread.wake();
}

void VmcSender::detach(VmcActorChannel* channel)
{
    // Waits for a running pass to finish, since the pass uses channel pointers after it has
    // released m_mutex. Once detach() returns, no pass holds this channel. The two mutexes are
    // taken in the same order as in runClockPass(), which rules out a deadlock between them.
    std::lock_guard<PriorityInheritingMutex> pass(m_passMutex);
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

// Counts only the channels of the kind now shown. With live A, replayed B and live C attached, the
// live view gives A place 0 and C place 1, while B gets -1. The caller holds m_mutex.
int VmcSender::placeOf(const VmcActorChannel* channel, bool replayShownNow) const
{
    int place = 0;
    for (const VmcActorChannel* c : m_channels) {
        if (c->replayed() != replayShownNow)
            continue;
        if (c == channel)
            return place;
        ++place;
    }
    return -1;
}

// False when output is off, the channel is not shown, there are fewer targets than actors, or the
// target at its place is not valid; *route is then left untouched.
bool VmcSender::route(const VmcActorChannel* channel, Route* route) const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    if (!m_settings->enabled)
        return false;
    const int place = placeOf(channel, replayShown());
    if (place < 0 || std::size_t(place) >= m_settings->targets.size() ||
        !m_settings->targets[std::size_t(place)].valid())
        return false;
    route->target = m_settings->targets[std::size_t(place)].target;
    route->rate = m_settings->rate;
    return true;
}

void VmcSender::write(const char* data, int length, const UdpTarget& target)
{
    if (m_out)
        m_out(data, length, target);
}

std::int64_t VmcSender::elapsedMs() const
{
    return std::int64_t(std::floor(nowS() * 1000.0));
}

float VmcSender::seconds() const
{
    return float(nowS());
}

void VmcSender::countFrame(int messages)
{
    m_messages.fetch_add(std::uint64_t(messages));
    m_frames.fetch_add(1);
}

VmcSender::Statistics VmcSender::statistics() const
{
    Statistics s;
    s.messages = m_messages.load();
    s.frames = m_frames.load();
    // Read before m_mutex is taken, because elapsedMs() goes through nowS(), which locks the same
    // mutex.
    const std::int64_t now = elapsedMs();
    std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
    for (const VmcActorChannel* channel : m_channels) {
        const std::int64_t last = channel->lastSentMs();
        // An actor counts while its last frame went out at most 1000 ms ago; a negative time means
        // that none has been sent.
        if (last >= 0 && now - last <= 1000)
            ++s.actors;
    }
    return s;
}

// Sends what is due on each routed channel and returns the number of instants sent. The routes are
// copied under m_mutex and the sending happens after its release, so settings can be read and
// applied meanwhile.
int VmcSender::runClockPass()
{
    std::lock_guard<PriorityInheritingMutex> pass(m_passMutex);
    struct Routed {
        VmcActorChannel* channel;
        UdpTarget target;
    };
    std::vector<Routed> routed;
    int rate = 0;
    bool enabled = false;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_mutex);
        enabled = m_settings->enabled;
        if (enabled) {
            // Asked once per pass, so that all channels are judged against the same view.
            const bool replay = replayShown();
            rate = m_settings->rate;
            for (VmcActorChannel* c : m_channels) {
                const int place = placeOf(c, replay);
                if (place >= 0 && std::size_t(place) < m_settings->targets.size() &&
                    m_settings->targets[std::size_t(place)].valid())
                    routed.push_back({c, m_settings->targets[std::size_t(place)].target});
            }
        }
    }
    // Off: asleep until the settings change. On without an actor shown: a look now and then (the
    // view's mode picks the actors and tells nobody).
    m_passSleepS = enabled ? 0.1 : -1.0;
    if (routed.empty() || rate <= 0)
        return 0;
    const double now = nowS();
    int sent = 0;
    for (const Routed& r : routed) {
        // Each channel may only shorten m_passSleepS, so after the loop it holds the earliest
        // wake-up needed by any of them, at most 0.1 s.
        sent += r.channel->sendDue(*this, now, rate, r.target, &m_passSleepS);
        // Comes after sendDue(), so a channel that has just sent a frame sees its new m_lastSentS
        // and stays quiet.
        r.channel->keepAlive(*this, now, r.target);
    }
    return sent;
}

double VmcSender::passSleepS()
{
    std::lock_guard<PriorityInheritingMutex> pass(m_passMutex);
    return m_passSleepS;
}

void VmcSender::startClock()
{
    // The priority is raised inside the thread because it is meant for that thread. The first pass
    // runs before any sleep, and the loop ends when sleepFor() returns false.
    m_clockThread.start([this] {
        raiseFrameThreadPriority("VMC");
        double sleepS = -1.0;
        do {
            runClockPass();
            sleepS = passSleepS();
        } while (m_clockThread.sleepFor(sleepS));
    });
}

void VmcSender::stopClock()
{
    m_clockThread.stop();
}

// ---------------------------------------------------------------------------------------------

void VmcActorChannel::setStateSource(StateSource source)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_stateMutex);
    m_state = std::move(source);
}

// Calls the source with m_stateMutex held, so setStateSource() cannot replace it in the middle of
// a call. Without a source the state is a default one.
VmcActorState VmcActorChannel::state() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_stateMutex);
    return m_state ? m_state() : VmcActorState();
}

// Converts a pose table and adds it to the channel's history; returns false, before any
// conversion, when nobody would receive it. m_frame and m_made are filled outside the lock, so
// only one thread at a time may push to a channel.
bool VmcActorChannel::pushFrame(VmcSender& sender, const PoseTables& tables, double timeS)
{
    VmcSender::Route route;
    if (!sender.route(this, &route))
        return false;
    for (int b = 0; b < SkeletonBoneCount; ++b) {
        const osg::Vec3f& p = tables.position[std::size_t(b)];
        const osg::Quat& q = tables.globalRotation[std::size_t(b)];
        m_frame.position[std::size_t(b)] = {p.x(), p.y(), p.z()};
        // The quaternion is stored with w first, the order of VmcQuat's members.
        m_frame.rotation[std::size_t(b)] = {q.w(), q.x(), q.y(), q.z()};
    }
    // A humanoid bone made of several of our bones is present when its first one is: the Spine
    // follows L5.
    for (int h = 0; h < HumanoidBoneCount; ++h)
        m_made.present[std::size_t(h)] = tables.present[std::size_t(HumanoidBones[std::size_t(h)].firstBone)];
    vmcHumanoidPose(m_frame, m_made.pose);
    m_made.timeS = timeS;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_frameMutex);
        if (m_frameCount > 0 && m_made.timeS < m_frames[std::size_t(m_frameCount - 1)].timeS)
            m_frameCount = 0;  // older than the newest (a clock moved back): start again from this one
        // When full, the oldest frame is moved to the end and overwritten. The frames thus stay in
        // rising time order, which coverage() and poseAt() rely on.
        if (m_frameCount == kKeptFrames) {
            std::rotate(m_frames.begin(), m_frames.begin() + 1, m_frames.end());
            --m_frameCount;
        }
        m_frames[std::size_t(m_frameCount++)] = m_made;
    }
    sender.frameArrived();
    return true;
}

// Tells whether slotS can be sent now: None when it lies before the oldest kept frame or there is
// none, Wait when the newest frame is older than the instant by more than the slack, otherwise
// Sent.
VmcActorChannel::Cover VmcActorChannel::coverage(double slotS)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_frameMutex);
    if (m_frameCount == 0 || slotS < m_frames[0].timeS)
        return Cover::None;
    return m_frames[std::size_t(m_frameCount - 1)].timeS < slotS - VmcSender::kCoverSlackS ? Cover::Wait : Cover::Sent;
}

// Sends each instant due by nowS, so a late pass catches up on several, and lowers *sleepS to the
// time until this channel next needs a pass. A negative *sleepS stands for no limit yet.
int VmcActorChannel::sendDue(VmcSender& sender, double nowS, int rate, const UdpTarget& target, double* sleepS)
{
    m_clock.setPeriod(1.0 / double(rate));
    int sent = 0;
    PeriodicClock::Tick tick;
    // peek() does not consume the instant; advance() does. An instant left waiting is therefore
    // met again by the next pass.
    while (m_clock.peek(nowS, tick)) {
        if (coverage(tick.dueS) == Cover::Wait && tick.lateS < VmcSender::kCatchUpS) {
            // The frame of this instant is late: wait for it (a new frame wakes the pass), at most
            // until the instant is given up.
            const double giveUpS = VmcSender::kCatchUpS - tick.lateS;
            *sleepS = *sleepS < 0.0 ? giveUpS : std::min(*sleepS, giveUpS);
            return sent;
        }
        m_clock.advance();
        // An instant without a usable pose is used up all the same and is not counted.
        if (sendAt(sender, tick.dueS, target) > 0)
            ++sent;
    }
    const double nextS = m_clock.secondsUntilDue(nowS);
    *sleepS = *sleepS < 0.0 ? nextS : std::min(*sleepS, nextS);
    return sent;
}

// Samples the history at slotS: between two frames it blends them, after the newest it holds that
// one for up to kHoldS, and before the oldest it gives nothing.
bool VmcActorChannel::poseAt(double slotS, VmcHumanoidPose& out, std::array<bool, HumanoidBoneCount>& present)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_frameMutex);
    if (m_frameCount == 0 || slotS < m_frames[0].timeS)
        return false;
    const TimedPose& newest = m_frames[std::size_t(m_frameCount - 1)];
    if (slotS >= newest.timeS) {
        if (slotS - newest.timeS > VmcSender::kHoldS)
            return false;  // no frame for a while: the actor has stopped
        out = newest.pose;
        present = newest.present;
        return true;
    }
    // Finds the first frame not earlier than slotS. Starting at 1 is enough because slotS is not
    // before frame 0, and the search stays in range because slotS is before the newest.
    int after = 1;
    while (m_frames[std::size_t(after)].timeS < slotS)
        ++after;
    const TimedPose& a = m_frames[std::size_t(after - 1)];
    const TimedPose& b = m_frames[std::size_t(after)];
    const double span = b.timeS - a.timeS;
    if (span > VmcSender::kMaxBlendGapS) {
        // The producer had stopped between the two: the older one only just after it was made.
        if (slotS - a.timeS > VmcSender::kHoldS)
            return false;
        out = a.pose;
        present = a.present;
        return true;
    }
    // Frames at 1.00 s and 1.01 s with slotS 1.004 s give t = 0.4. Two frames of the same time
    // would divide by zero, so the later is taken.
    vmcBlendPose(a.pose, b.pose, span > 0.0 ? (slotS - a.timeS) / span : 1.0, out);
    // Presence cannot be blended; the later frame decides.
    present = b.present;
    return true;
}

// Sends the pose of one instant and returns the number of bundles written, 0 when there is no
// pose. m_lastSentS then keeps its old value, which lets keepAlive() take over after a while.
int VmcActorChannel::sendAt(VmcSender& sender, double slotS, const UdpTarget& target)
{
    std::array<bool, HumanoidBoneCount> present{};
    if (!poseAt(slotS, m_pose, present))
        return 0;
    vmcEncodeFrame(m_pose, state(), float(slotS), m_writer, present.data());
    for (int i = 0; i < m_writer.bundleCount(); ++i)
        sender.write(m_writer.bundleData(i), int(m_writer.bundleSize(i)), target);
    sender.countFrame(m_writer.messageCount());
    // The instant serves keepAlive(); the milliseconds are stored atomically for statistics(),
    // which may read them from another thread.
    m_lastSentS = slotS;
    m_lastSentMs.store(sender.elapsedMs());
    return m_writer.bundleCount();
}

// Sends the state and time messages alone when neither a frame nor a keep-alive has gone out for
// kKeepAliveS. These are not added to the frame and message counts.
bool VmcActorChannel::keepAlive(VmcSender& sender, double nowS, const UdpTarget& target)
{
    if (nowS - m_lastSentS < VmcSender::kKeepAliveS || nowS - m_lastKeepAliveS < VmcSender::kKeepAliveS)
        return false;
    VmcActorState current;
    {
        // state() is not used here because it would stand in a default state for a missing source,
        // where nothing should be sent. The lock is released before the writing starts.
        std::lock_guard<PriorityInheritingMutex> lock(m_stateMutex);
        if (!m_state)
            return false;
        current = m_state();
    }
    m_lastKeepAliveS = nowS;
    vmcEncodeState(current, float(nowS), m_stateWriter);
    for (int i = 0; i < m_stateWriter.bundleCount(); ++i)
        sender.write(m_stateWriter.bundleData(i), int(m_stateWriter.bundleSize(i)), target);
    return true;
}
