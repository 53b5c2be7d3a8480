/*
 * Turns datagrams of other programs into RemoteRequest values, builds the datagrams that go back
 * out, and holds the settings and sender rules around them. Both parsers fill a local request and
 * copy it to the caller only when the result is Ok, so a refused datagram leaves *out untouched.
 * OSC goes through liblo, whose messages are owned by Message; XML goes through Qt's stream reader
 * and writer. Neither parser looks at the sender: that is the separate question
 * RemoteAllowList::allows() answers. RemoteSettings::load() takes over only numbers in range, and
 * targets() splits the stored target text on demand.
 */
#include "streaming/remoterequests.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "streaming/udptxrule.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <lo/lo.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr release a message with lo_message_free, so the parser's early returns free it
// too; unique_ptr does not call this for a null pointer.
struct MessageFree {
    void operator()(lo_message m) const { lo_message_free(m); }
};
using Message = std::unique_ptr<std::remove_pointer_t<lo_message>, MessageFree>;

// The numeric OSC types a delay may have. delayOf() has a case for each of them; a type added only
// here would end there as -1, a bad delay.
bool isNumberType(char type)
{
    return type == LO_INT32 || type == LO_FLOAT || type == LO_DOUBLE || type == LO_INT64;
}

// liblo's arguments sit at 4-byte offsets in its buffer, not at the union's alignment: they are
// copied out, never read through the union.
template <typename T>
T argumentValue(const lo_arg* arg)
{
    T value;
    std::memcpy(&value, static_cast<const void*>(arg), sizeof value);
    return value;
}

// An OSC string lies in the buffer as zero-terminated characters, so the argument's address is the
// address of its text. The pointer is good only while the message lives.
const char* argumentText(const lo_arg* arg)
{
    return reinterpret_cast<const char*>(arg);
}

// Whole seconds of a numeric argument, rounded to the nearest second; -1 when that is not a number
// of 0..kMaxCountDownSeconds.
int delayOf(char type, const lo_arg* arg)
{
    double value = 0.0;
    switch (type) {
    case LO_INT32: value = argumentValue<int32_t>(arg); break;
    case LO_INT64: value = double(argumentValue<int64_t>(arg)); break;
    case LO_FLOAT: value = argumentValue<float>(arg); break;
    case LO_DOUBLE: value = argumentValue<double>(arg); break;
    default: return -1;
    }
    // NaN has to be refused before the range test: comparisons with NaN are false, so it would
    // pass that test and reach the conversion to int.
    if (!std::isfinite(value))
        return -1;
    // Rounding comes before the range test, so the limits apply to the rounded value: with the
    // limit of 30, 30.4 becomes 30 and is taken, 30.5 becomes 31 and is refused, and -0.4 becomes
    // zero and is taken.
    const double seconds = std::round(value);
    if (seconds < 0.0 || seconds > kMaxCountDownSeconds)
        return -1;
    return int(seconds);
}

// The start request's arguments: [string name] [number delay].
bool parseStartArguments(const char* types, lo_arg** argv, RemoteRequest* out, QString* reason)
{
    // i counts the arguments used so far. The zero that ends the type string fails both type
    // tests, so argv is read only where an argument exists. Types "sf" with "Take" and 2.6 give
    // that name and a delay of 3; "f" alone leaves the name empty; "fs" fails, because the string
    // is left over after the number. On failure out may be half filled, and reason must not be
    // null.
    int i = 0;
    if (types[i] == LO_STRING || types[i] == LO_SYMBOL) {
        out->takeName = QString::fromUtf8(argumentText(argv[i])).trimmed();
        if (!checkRemoteTakeName(out->takeName, reason))
            return false;
        ++i;
    }
    if (isNumberType(types[i])) {
        out->delaySeconds = delayOf(types[i], argv[i]);
        if (out->delaySeconds < 0) {
            *reason = QStringLiteral("delay must be 0 to %1 seconds").arg(kMaxCountDownSeconds);
            return false;
        }
        ++i;
    }
    if (types[i] != '\0') {
        *reason = QStringLiteral("arguments must be [string name] [number delay seconds]");
        return false;
    }
    return true;
}

// Returns the message's encoded form for this path. A missing message or a failed encoding both
// come back as an empty array, so that is what callers have to test for.
QByteArray serialise(lo_message message, const char* path)
{
    QByteArray bytes;
    if (!message)
        return bytes;
    // The length depends on the path as well as on the arguments, and the buffer must have that
    // size before liblo writes into it.
    bytes.resize(int(lo_message_length(message, path)));
    size_t size = size_t(bytes.size());
    if (!lo_message_serialise(message, path, bytes.data(), &size))
        bytes.clear();
    return bytes;
}

// Takes the first attribute called VALUE in upper or lower case. Without one the result is a null
// string, which the caller treats as an empty name.
QString attributeValue(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name().compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return QString();
}

void writeValueElement(QXmlStreamWriter& xml, const QString& name, const QString& value)
{
    xml.writeStartElement(name);
    xml.writeAttribute(QStringLiteral("VALUE"), value);
    xml.writeEndElement();
}

}  // namespace

// Measures the trimmed name but does not change it, so callers trim what they store. 64 characters
// pass and 65 fail; QString counts UTF-16 units, so a character beyond the basic plane counts as
// two. An empty name passes, and reason may be null.
bool checkRemoteTakeName(const QString& name, QString* reason)
{
    if (name.trimmed().size() <= kMaxRemoteTakeNameChars)
        return true;
    if (reason)
        *reason = QStringLiteral("take name longer than %1 characters").arg(kMaxRemoteTakeNameChars);
    return false;
}

RemoteParseResult parseOscRequest(const QByteArray& datagram, RemoteRequest* out, QString* reason)
{
    QString why;
    RemoteRequest request;
    if (datagram.isEmpty() || datagram.size() > kMaxRemoteDatagramBytes)
        return RemoteParseResult::Malformed;
    QByteArray bytes = datagram;  // liblo takes a writable buffer
    int result = 0;
    const Message message(lo_message_deserialise(bytes.data(), size_t(bytes.size()), &result));
    if (!message || result != 0)
        return RemoteParseResult::Malformed;
    const char* path = bytes.constData();  // the path is the message's first, checked string
    // types and argv belong to the message and must not be used after it is freed at the end of
    // this function; the take name is copied into a QString before that.
    const char* types = lo_message_get_types(message.get());
    lo_arg** argv = lo_message_get_argv(message.get());
    if (!types)
        return RemoteParseResult::Malformed;
    // The address must match as a whole; OSC address patterns are not expanded. Only the start
    // request looks at its arguments, those of stop and status are ignored.
    if (std::strcmp(path, kOscStartAddress) == 0) {
        request.kind = RemoteRequest::Kind::Start;
        if (!parseStartArguments(types, argv, &request, &why)) {
            if (reason)
                *reason = why;
            return RemoteParseResult::BadArguments;
        }
    } else if (std::strcmp(path, kOscStopAddress) == 0) {
        request.kind = RemoteRequest::Kind::Stop;
    } else if (std::strcmp(path, kOscStatusAddress) == 0) {
        request.kind = RemoteRequest::Kind::Status;
    } else {
        return RemoteParseResult::UnknownAddress;
    }
    request.origin = RemoteRequest::Origin::Osc;
    if (out)
        *out = request;
    return RemoteParseResult::Ok;
}

QByteArray oscStatusMessage(int state, const QString& takeName, const QString& timecode)
{
    const Message message(lo_message_new());
    lo_message_add_int32(message.get(), state);
    // The UTF-8 array is a temporary that ends with this statement; that is enough, as liblo
    // copies the text into the message.
    lo_message_add_string(message.get(), takeName.toUtf8().constData());
    lo_message_add_string(message.get(), timecode.toUtf8().constData());
    return serialise(message.get(), kOscStatusAddress);
}

QByteArray oscErrorMessage(const QString& reason)
{
    const Message message(lo_message_new());
    lo_message_add_string(message.get(), reason.toUtf8().constData());
    return serialise(message.get(), kOscErrorAddress);
}

// Reads the whole document before judging it, so a broken end makes it Malformed even when the
// root was recognised. depth is the nesting level: 1 for the root, 2 for its children. A
// CaptureStart root whose Name child has the VALUE " Take 1 " gives a Start with the name "Take
// 1".
RemoteParseResult parseCaptureTrigger(const QByteArray& datagram, RemoteRequest* out, QString* reason)
{
    if (datagram.isEmpty() || datagram.size() > kMaxRemoteDatagramBytes)
        return RemoteParseResult::Malformed;
    QXmlStreamReader xml(datagram);
    RemoteRequest request;
    request.origin = RemoteRequest::Origin::Trigger;
    int depth = 0;
    bool rootSeen = false;
    bool known = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return RemoteParseResult::Malformed;  // no declarations or entities from strangers
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                rootSeen = true;
                // The triggers' elements are in no namespace: a root in one (or declaring one) is
                // another document.
                const bool plain = xml.namespaceUri().isEmpty() && xml.prefix().isEmpty()
                                   && xml.namespaceDeclarations().isEmpty();
                known = plain
                        && (xml.name() == QLatin1String("CaptureStart") || xml.name() == QLatin1String("CaptureStop"));
                // Any other root ends as Stop here too; known keeps that from being used, since
                // the function then returns UnknownAddress.
                request.kind = xml.name() == QLatin1String("CaptureStart") ? RemoteRequest::Kind::Start
                                                                           : RemoteRequest::Kind::Stop;
            } else if (depth == 2 && xml.name() == QLatin1String("Name")) {
                // Only a direct child of the root counts, a Name nested deeper is ignored. When
                // there are several, the last one wins.
                request.takeName = attributeValue(xml.attributes()).trimmed();
            } else if (depth > 8) {
                return RemoteParseResult::Malformed;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The reader reports atEnd() after its first error, so the loop ends and the error shows up
    // here. Testing it before known makes an ill-formed document Malformed whatever its root is.
    if (xml.hasError() || !rootSeen)
        return RemoteParseResult::Malformed;
    if (!known)
        return RemoteParseResult::UnknownAddress;
    QString why;
    // The length limit holds for Start only; the name of a Stop is passed on at the length it has.
    if (request.kind == RemoteRequest::Kind::Start && !checkRemoteTakeName(request.takeName, &why)) {
        if (reason)
            *reason = why;
        return RemoteParseResult::BadArguments;
    }
    if (out)
        *out = request;
    return RemoteParseResult::Ok;
}

// Start and stop differ only in the root's name and the RESULT attribute, which must be written
// before the first child because the writer takes attributes only right after a start element. The
// writer escapes the take name, so quotes or ampersands in it keep the document well-formed.
QByteArray captureTriggerXml(bool start, const QString& takeName, quint32 packetId)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), false);
    xml.writeStartElement(start ? QStringLiteral("CaptureStart") : QStringLiteral("CaptureStop"));
    if (!start)
        xml.writeAttribute(QStringLiteral("RESULT"), QStringLiteral("SUCCESS"));
    writeValueElement(xml, QStringLiteral("Name"), takeName);
    writeValueElement(xml, QStringLiteral("Notes"), QString());
    writeValueElement(xml, QStringLiteral("Description"), QString());
    writeValueElement(xml, QStringLiteral("DatabasePath"), QString());
    writeValueElement(xml, QStringLiteral("Delay"), QStringLiteral("0"));
    writeValueElement(xml, QStringLiteral("PacketID"), QString::number(packetId));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Each number keeps its default unless the text converts and lies in range: a Remote/Port of "abc"
// or 70000 leaves 9000. Every toInt() sets ok anew, so one bad value does not affect the next.
RemoteSettings RemoteSettings::load(const QSettings& settings)
{
    RemoteSettings s;
    const auto text = [&settings](const char* key, const QString& fallback) {
        return ConfigReadWrite::valueText(settings, QString::fromLatin1(key), fallback);
    };
    s.enabled = ConfigReadWrite::textToBool(text("Remote/Enabled", QStringLiteral("false")));
    s.listenAll = ConfigReadWrite::textToBool(text("Remote/ListenAll", QStringLiteral("false")));
    bool ok = false;
    const int port = text("Remote/Port", QString::number(s.port)).toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        s.port = port;
    const int triggerPort = text("Remote/TriggerPort", QStringLiteral("0")).toInt(&ok);
    if (ok && triggerPort > 0 && triggerPort <= 65535)
        s.triggerPort = triggerPort;
    s.triggerTargets = ConfigReadWrite::wholeValueText(settings, QStringLiteral("Remote/TriggerTargets"), QString());
    const int countDown = text("Remote/CountDown", QStringLiteral("0")).toInt(&ok);
    if (ok && countDown > 0 && countDown <= kMaxCountDownSeconds)
        s.countDownSeconds = countDown;
    s.allowFrom = ConfigReadWrite::wholeValueText(settings, QStringLiteral("Remote/AllowFrom"), QString()).trimmed();
    return s;
}

RemoteAllowList::RemoteAllowList(const QString& text, QStringList* skipped)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        if (entry == QLatin1String("*")) {
            m_any = true;
            continue;
        }
        QPair<QHostAddress, int> subnet;
        const QHostAddress address(entry);
        // A single address is stored as a subnet of full length, so allows() needs one kind of
        // test for both. Text with a slash is no plain address and goes to parseSubnet(), which
        // returns a null address for what it cannot read.
        if (!address.isNull())
            subnet = {address, address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        else if (entry.contains(QLatin1Char('/')))
            subnet = QHostAddress::parseSubnet(entry);
        if (subnet.first.isNull()) {
            if (skipped)
                skipped->append(entry);
            continue;
        }
        m_subnets.emplace_back(subnet.first, subnet.second);
    }
}

bool RemoteAllowList::allows(const QHostAddress& sender) const
{
    // A dual-stack socket reports IPv4 senders as IPv4-mapped IPv6 addresses: compare as IPv4.
    QHostAddress address = sender;
    bool mapped = false;
    const quint32 ipv4 = sender.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(ipv4);
    // Tested before m_any, so a sender without an address is refused even when "*" is listed.
    if (address.isNull())
        return false;
    if (address.isLoopback() || m_any)
        return true;
    for (const auto& [network, length] : m_subnets)
        if (address.isInSubnet(network, length))
            return true;
    return false;
}

// Zero and empty values are written as well, so switching the trigger port or the count-down off
// replaces the number stored earlier.
void RemoteSettings::write(ConfigWriteSession& session) const
{
    session.setValue(QStringLiteral("Remote/Enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    session.setValue(QStringLiteral("Remote/Port"), port);
    session.setValue(QStringLiteral("Remote/ListenAll"), listenAll ? QStringLiteral("true") : QStringLiteral("false"));
    session.setValue(QStringLiteral("Remote/TriggerPort"), triggerPort);
    session.setValue(QStringLiteral("Remote/TriggerTargets"), triggerTargets);
    session.setValue(QStringLiteral("Remote/CountDown"), countDownSeconds);
}

std::list<UdpTarget> RemoteSettings::targets(QStringList* skipped) const
{
    std::list<UdpTarget> list;
    for (const QString& part : triggerTargets.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        UdpTarget target;
        // A target with port 0 cannot be sent to and is reported like one that does not parse.
        // Empty parts between semicolons are dropped before this without a report.
        if (target.parse(part.trimmed()) && target.port != 0)
            list.push_back(target);
        else if (skipped)
            skipped->append(part.trimmed());
    }
    return list;
}
