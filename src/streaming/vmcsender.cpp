#include "streaming/vmcsender.h"

#include "core/ConfigReadWrite.h"
#include "streaming/actorposbuffer.h"

#include <QHostInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The bone message's address and type tags, and the length of every humanoid bone's name.
struct BoneMessageParts {
    std::string prefix = OscBundleWriter::messagePrefix("/VMC/Ext/Bone/Pos", 7);
    std::array<std::size_t, HumanoidBoneCount> nameLength{};
    BoneMessageParts()
    {
        for (int h = 0; h < HumanoidBoneCount; ++h)
            nameLength[std::size_t(h)] = std::strlen(HumanoidBones[std::size_t(h)].name);
    }
};

const BoneMessageParts& boneMessageParts()
{
    static const BoneMessageParts parts;
    return parts;
}

bool portFromText(const QString& text, quint16* port, VmcTargetError* error)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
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
    if (colon <= 0 || host.isEmpty() || host.contains(QLatin1Char(':'))) {
        entry.error = VmcTargetError::NoPort;
        return entry;
    }
    quint16 port = 0;
    if (!portFromText(entry.text.mid(colon + 1).trimmed(), &port, &entry.error))
        return entry;
    VmcTargetError error = VmcTargetError::None;
    const QHostAddress address = resolver ? resolver(host, &error) : QHostAddress(host);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol) {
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
    }
    return "refused";
}

QHostAddress vmcResolveHost(const QString& host, VmcTargetError* error)
{
    QHostAddress literal;
    if (literal.setAddress(host)) {
        if (literal.protocol() == QAbstractSocket::IPv4Protocol)
            return literal;
        *error = VmcTargetError::NoIpv4;
        return {};
    }
    const QHostInfo info = QHostInfo::fromName(host);
    bool any = false;
    for (const QHostAddress& address : info.addresses()) {
        any = true;
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    *error = any ? VmcTargetError::NoIpv4 : VmcTargetError::Unresolved;
    return {};
}

std::vector<VmcTargetEntry> parseVmcTargets(const QString& text, const VmcResolver& resolver)
{
    std::vector<VmcTargetEntry> entries;
    if (text.trimmed().isEmpty())
        return entries;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::KeepEmptyParts))
        entries.push_back(parseEntry(part, resolver));
    return entries;
}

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
    out.clear();
    const OscBundleWriter::Arg ok[4] = {{'i', nullptr, 1, 0.0f},
                                        {'i', nullptr, state.calibrationState, 0.0f},
                                        {'i', nullptr, state.calibrationMode, 0.0f},
                                        {'i', nullptr, state.tracking, 0.0f}};
    out.addMessage("/VMC/Ext/OK", "iiii", ok, 4);
    const OscBundleWriter::Arg time[1] = {{'f', nullptr, 0, seconds}};
    out.addMessage("/VMC/Ext/T", "f", time, 1);
    const float root[7] = {pose.rootPosition[0], pose.rootPosition[1], pose.rootPosition[2], pose.rootRotation[0],
                           pose.rootRotation[1], pose.rootRotation[2], pose.rootRotation[3]};
    out.addStringFloats("/VMC/Ext/Root/Pos", "root", root, 7);
    const BoneMessageParts& parts = boneMessageParts();
    for (int h = 0; h < HumanoidBoneCount; ++h) {
        if (present && !present[h])
            continue;
        const VmcBonePose& b = pose.bones[std::size_t(h)];
        const float values[7] = {b.position[0], b.position[1], b.position[2], b.rotation[0],
                                 b.rotation[1], b.rotation[2], b.rotation[3]};
        out.addPrefixedStringFloats(parts.prefix, HumanoidBones[std::size_t(h)].name,
                                    parts.nameLength[std::size_t(h)], values, 7);
    }
}

// ---------------------------------------------------------------------------------------------

VmcSender::VmcSender(DatagramOut out)
    : m_out(std::move(out)), m_start(std::chrono::steady_clock::now()),
      m_settings(std::make_shared<const VmcSettings>())
{
}

void VmcSender::loadSettings(const VmcResolver& resolver)
{
    VmcSettings settings;
    {
        ConfigReadWrite config;
        if (const QSettings* file = config.settings()) {
            settings.enabled = ConfigReadWrite::textToBool(
                ConfigReadWrite::valueText(*file, QStringLiteral("VMC/Enabled"), QStringLiteral("false")));
            settings.targetsText = ConfigReadWrite::wholeValueText(*file, QStringLiteral("VMC/Targets"),
                                                                   QString::fromLatin1(VmcSettings::kDefaultTargets));
            const QString rate = ConfigReadWrite::valueText(*file, QStringLiteral("VMC/Rate"), QStringLiteral("60"));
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
        if (!entry.valid())
            qWarning("VMC: target %d \"%s\" of Targets refused (%s); nothing is sent to it, the other targets "
                     "keep their actors",
                     int(i) + 1, qUtf8Printable(entry.text), vmcTargetErrorText(entry.error));
    }
    apply(settings);
}

void VmcSender::apply(const VmcSettings& settings)
{
    auto copy = std::make_shared<VmcSettings>(settings);
    if (!VmcSettings::isRate(copy->rate))
        copy->rate = VmcSettings::kDefaultRate;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = std::move(copy);
}

VmcSettings VmcSender::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return *m_settings;
}

void VmcSender::attach(VmcActorChannel* channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (channel && std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end())
        m_channels.push_back(channel);
}

void VmcSender::detach(VmcActorChannel* channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

bool VmcSender::route(const VmcActorChannel* channel, Route* route) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings->enabled)
        return false;
    const auto it = std::find(m_channels.begin(), m_channels.end(), channel);
    if (it == m_channels.end())
        return false;
    const std::size_t place = std::size_t(it - m_channels.begin());
    if (place >= m_settings->targets.size() || !m_settings->targets[place].valid())
        return false;
    route->target = m_settings->targets[place].target;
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
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
}

float VmcSender::seconds() const
{
    return float(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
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
    const std::int64_t now = elapsedMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const VmcActorChannel* channel : m_channels) {
        const std::int64_t last = channel->lastSentMs();
        if (last >= 0 && now - last <= 1000)
            ++s.actors;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------

int VmcActorChannel::sendFrame(VmcSender& sender, std::uint32_t frameNumber, const PoseTables& tables)
{
    VmcSender::Route route;
    if (!sender.route(this, &route))
        return 0;
    const std::uint64_t slot = std::uint64_t(frameNumber) * std::uint64_t(route.rate) / 100u;
    if (m_sentBefore && slot == m_lastSlot)
        return 0;
    m_sentBefore = true;
    m_lastSlot = slot;
    bool present[HumanoidBoneCount];
    for (int b = 0; b < SkeletonBoneCount; ++b) {
        const osg::Vec3f& p = tables.position[std::size_t(b)];
        const osg::Quat& q = tables.globalRotation[std::size_t(b)];
        m_frame.position[std::size_t(b)] = {p.x(), p.y(), p.z()};
        m_frame.rotation[std::size_t(b)] = {q.w(), q.x(), q.y(), q.z()};
    }
    for (int h = 0; h < HumanoidBoneCount; ++h)
        present[h] = tables.present[std::size_t(HumanoidBones[std::size_t(h)].firstBone)];
    vmcHumanoidPose(m_frame, m_pose);
    const VmcActorState state = m_state ? m_state() : VmcActorState();
    vmcEncodeFrame(m_pose, state, sender.seconds(), m_writer, present);
    for (int i = 0; i < m_writer.bundleCount(); ++i)
        sender.write(m_writer.bundleData(i), int(m_writer.bundleSize(i)), route.target);
    sender.countFrame(m_writer.messageCount());
    m_lastSentMs.store(sender.elapsedMs());
    return m_writer.bundleCount();
}
