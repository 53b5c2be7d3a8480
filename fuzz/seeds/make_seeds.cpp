// Writes the committed seed corpora (fuzz/corpus/<target>/) from the writers the program and its
// tests use: scripts/fuzz.sh seeds. Each seed is a real file of its kind, small enough to mutate.

#include "../targets/RouterEndpoints.h"
#include "SampleFrames.h"
#include "TakeFileTestSupport.h"

#include "core/tables/TrackerDeviceInfo.h"
#include "devices/net/AdapterConfigFile.h"
#include "devices/net/PcapSources.h"
#include "devices/net/RouterProtocol.h"
#include "devices/net/SuitSettingsFile.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "platform/fbx/fbxio.h"
#include "takes/TreFile.h"
#include "trackers/NetTrackerDatagram.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>

using namespace routerproto;

namespace {

// Set once by main from the second argument before the seed functions run, because put() builds
// its paths from it.
QString g_root;

// Writes one seed as target/name below g_root and replaces an older one. A failed open or a short
// write ends the program with status 1, so callers have no result to check.
void put(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = g_root + "/" + target;
    // mkpath makes missing parent folders too and accepts a folder that already exists. A folder
    // that could not be made shows up as a failed open below.
    QDir().mkpath(dir);
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// Copies the bytes, so the result stays valid after the vector changes or is destroyed.
QByteArray bytesOf(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

// A file that cannot be opened gives an empty array, the same as an empty file; a caller that must
// tell them apart has to check for itself.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

SensorRecord sampleRecord(int position, std::uint32_t frame)
{
    SensorRecord r;
    r.position = std::uint8_t(position);
    r.frameNumber = frame;
    r.statusWord = StatusNodeAngleValid;
    r.nodeAngle = 256;
    r.quat[0] = 0.7071f;
    // Elements 0 and 3 are each about the square root of one half, so the squares add up to 1 and
    // the quaternion has unit length.
    r.quat[3] = 0.7071f;
    r.accel[2] = 9.81f;
    return r;
}

// The Ethernet frames a router sends: sensor records, discovery, status, a command echo.
std::vector<std::vector<std::uint8_t>> routerFrames()
{
    const Endpoints ends = routerToHost();
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> payload, frame;
    // Wraps the current payload as a UDP frame and stores a copy, so the frame buffer can be
    // reused. Clearing the payload gives the next builder an empty buffer; each build call must be
    // followed by one add().
    auto add = [&] {
        buildUdpFrame(ends, payload.data(), payload.size(), frame);
        frames.push_back(frame);
        payload.clear();
    };
    buildSensorSingle(0x140300u, sampleRecord(0, 100), payload);
    add();
    // Frame numbers 101, 101 and 102 put a change of frame inside a single datagram.
    SensorRecord multi[3] = {sampleRecord(1, 101), sampleRecord(2, 101), sampleRecord(16, 102)};
    buildSensorMulti(0x140300u, multi, 3, payload);
    add();
    RouterInfoBody info;
    // Only the first router gets a channel and a version; the second keeps the defaults for both.
    info.routers.resize(2);
    info.routers[0].ipv4 = 0xC0A80002u;
    info.routers[0].channel = 6;
    info.routers[0].version = 0x0102;
    info.routers[1].ipv4 = 0xC0A80003u;
    buildRouterInfo(KindDiscoveryReply, 0x140300u, info, payload);
    add();
    // The body of the discovery reply goes out again under the announce kind, so the two frames
    // differ by kind and not by content.
    buildRouterInfo(KindAnnounce, 0x140300u, info, payload);
    add();
    SuitStatusBody status;
    status.gloveFlags = GloveLeftOnline;
    // Seventeen entries give indexes 0 to 16, which include the positions 0, 1, 2 and 16 used by
    // the sensor records above.
    status.sensors.resize(17);
    for (auto& s : status.sensors) {
        s.online = 1;
        s.battery = 80;
        s.signal = 60;
        s.firmware = 0x010229;
    }
    buildSuitStatus(0x140300u, status, payload);
    add();
    RouterCommandBody command;
    command.target = 0;
    command.text = R"({"cmd":"channel","value":6})";
    buildRouterCommand(0x140300u, command, payload);
    add();
    return frames;
}

// Stores the same frames in three forms: whole with a record header, as bare payloads with a
// record header, and as a capture file made by the program's own writer.
void routerSeeds()
{
    const auto frames = routerFrames();
    QByteArray all;
    for (const auto& f : frames) {
        QByteArray one;
        // Record header as the router_frame target reads it: length low byte, length high byte,
        // mode. A frame of 300 bytes (0x012C) gives 2C 01 00. Just 16 bits of the length are kept,
        // so a frame must stay below 65536 bytes.
        one.append(char(f.size() & 0xFF)).append(char(f.size() >> 8)).append(char(0));
        one.append(bytesOf(f));
        all.append(one);
    }
    put("router_frame", "router-session", all);
    // The same payloads for the wrapping modes: the payload alone, header sealed by the target.
    QByteArray wrapped;
    for (const auto& f : frames) {
        // Skips the Ethernet, IPv4 and UDP headers, which the target builds again itself. The
        // subtraction cannot wrap, since buildUdpFrame put those headers on each frame.
        const std::size_t off = EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize;
        const std::size_t n = f.size() - off;
        // Mode 3 sets bit 0 (wrap as UDP) and bit 1 (seal the header). Bit 2 stays clear, so the
        // target addresses the frame to the data port.
        wrapped.append(char(n & 0xFF)).append(char(n >> 8)).append(char(3));
        wrapped.append(reinterpret_cast<const char*>(f.data() + off), int(n));
    }
    put("router_frame", "router-payloads", wrapped);

    const QString pcap = QDir::tempPath() + "/kino-seed.pcap";
    PcapFileWriter writer;
    QString error;
    // Clears away what an interrupted run may have left under this fixed name.
    QFile::remove(pcap);
    if (!writer.open(pcap, error)) {
        std::fprintf(stderr, "pcap: %s\n", qPrintable(error));
        std::exit(1);
    }
    // The time runs on across both rounds instead of starting again: the six frames get 1000 to
    // 1050, then 1060 to 1110, so the stamps rise through the whole capture.
    double t = 1000.0;
    for (int round = 0; round < 2; ++round)
        for (const auto& f : frames) {
            writer.write(f.data(), f.size(), t);
            t += 10.0;
        }
    // Closed before the file is read back, so that nothing is still held by the writer.
    writer.close();
    put("capture_file", "router-session.pcap", readFile(pcap));
    QFile::remove(pcap);
}

void trackerSeeds()
{
    // The encoder gets the whole array; the records after the first two keep their default values.
    TrackerDeviceInfo records[nettracker::RecordCount];
    records[0].deviceClass = 1;
    records[1].deviceClass = 3;
    records[1].poseValid = 1;
    records[1].connected = 1;
    records[1].position[1] = 1.0f;
    records[1].battery = 0.8f;
    // The length must equal the number of bytes copied, because memcpy brings no terminating zero
    // along. The hardware revision below follows the same rule with 4.
    records[1].serialLength = 11;
    std::memcpy(records[1].serial, "LHR-SIM0001", 11);
    records[1].hardwareRevisionLength = 4;
    std::memcpy(records[1].hardwareRevision, "r1.0", 4);
    unsigned char out[nettracker::DatagramSize];
    nettracker::encodeDatagram(records, out);
    // out is an array here, so sizeof gives the full datagram size and not that of a pointer.
    put("tracker_datagram", "two-devices", QByteArray(reinterpret_cast<const char*>(out), int(sizeof out)));
}

// Lowest byte first whatever the host's byte order: 300 becomes 2C 01 00 00. The cast to unsigned
// makes the shifts well defined for negative values too, so -1 becomes four FF bytes.
QByteArray le32(std::int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// Each command is the name's length, the name without a terminator, then one more 32-bit number.
void calibrateSeeds()
{
    const QByteArray name = QStringLiteral("Actor1").toUtf8();
    put("calibrate_command", "actor1-type2", le32(name.size()) + name + le32(2));
    const QByteArray wide = QStringLiteral("演员一").toUtf8();
    // The length counts UTF-8 bytes and not characters: these three characters take three bytes
    // each, so the prefix is 9.
    put("calibrate_command", "utf8-name", le32(wide.size()) + wide + le32(0));
}

void takeSeeds()
{
    const QString take = QDir::tempPath() + "/kino-seed.RAW";
    QFile::remove(take);
    if (!writeSampleTake(take, 3)) {
        std::fprintf(stderr, "take not written\n");
        std::exit(1);
    }
    // Read into memory before the file is removed; the bytes serve both take seeds, and their size
    // goes into the TRE file below.
    const QByteArray bytes = readFile(take);
    QFile::remove(take);
    put("take_file", "three-frames.RAW", bytes);
    // The same take without its last 1020 bytes, so that the reader also meets one that ends
    // early.
    put("take_file", "cut-short.RAW", bytes.left(bytes.size() - 20 - 1000));

    // The two entries differ in their float and bool counts (3 and 2, then 1 and 1), so a reader
    // cannot assume one size for all entries.
    std::vector<SolverStateRecord> entries(2);
    entries[0].floats = {1.0f, 2.0f, 3.0f};
    entries[0].bools = {true, false};
    entries[1].floats = {4.0f};
    entries[1].bools = {true};
    entries[1].derivation.leftSupport = true;
    entries[1].pelvisOffset = {0.1f, 0.0f, -0.2f};
    const QString tre = QDir::tempPath() + "/kino-seed.TRE";
    if (!TreFile::write(tre, uint64_t(bytes.size()), 0.02, entries)) {
        std::fprintf(stderr, "TRE not written\n");
        std::exit(1);
    }
    put("tre_file", "two-states.TRE", readFile(tre));
    QFile::remove(tre);
}

// Parses the template rig first, so a rig the reader rejects stops the run before any FBX seed is
// stored. The parsed scene is then exported once per format in the table.
void fbxSeeds(const QString& source)
{
    const QByteArray rig = readFile(source + "/Resources/Models/ZelkBindActorForFBX.fbx");
    fbx::Scene scene;
    std::string error;
    if (!fbx::readBytes(rig.constData(), std::size_t(rig.size()), &scene, &error)) {
        std::fprintf(stderr, "rig: %s\n", error.c_str());
        std::exit(1);
    }
    put("fbx_file", "template-rig.fbx", rig);
    const QString out = QDir::tempPath() + "/kino-seed.fbx";
    const struct { const char* format; const char* name; } kinds[] = {
        {"FBX ascii", "template-rig-ascii.fbx"},
        {"FBX 6.0 binary", "template-rig-61.fbx"},
        {"FBX 6.0 ascii", "template-rig-61-ascii.fbx"},
    };
    // A fresh exporter is used for each format, and the scratch file is removed after each so that
    // the next export starts without it.
    for (const auto& k : kinds) {
        fbx::Exporter ex;
        if (!ex.initialize(out.toStdString(), fbx::findWriterFormat(k.format)) || !ex.exportScene(scene)) {
            std::fprintf(stderr, "fbx %s: %s\n", k.format, ex.errorText().c_str());
            std::exit(1);
        }
        put("fbx_file", k.name, readFile(out));
        QFile::remove(out);
    }
}

void firmwareSeeds()
{
    std::array<std::uint8_t, 16> check{};
    for (int i = 0; i < 16; ++i)
        check[std::size_t(i)] = std::uint8_t(0xA0 + i);
    QByteArray body(512, '\0');
    // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating, so
    // the 512 bytes hold the pattern twice. Index 37 gives 259, stored as 3.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7);
    const QByteArray image = nodefw::buildImage(nodefw::packVersion(1, 2, 41), body, check);
    put("firmware_image", "v1.2.41.bin", image);
    // Taken over the finished image, header included, so it has to be computed after buildImage.
    const QByteArray md5 = QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex();
    QByteArray checkHex;
    // Two upper-case digits per byte; the padding keeps the zero of a value below 16, such as 0A.
    for (auto c : check)
        checkHex.append(QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
    // One line of URL, check bytes and MD5, separated by commas. It describes the image stored
    // above, so the version in the URL has to follow the one given to packVersion.
    put("version_text", "release",
        "https://firmware.example.org/node/KD3410R2_v1.2.41.bin," + checkHex + "," + md5 + "\n");
}

void settingsSeeds(const QString& source)
{
    // The last path is quoted because an unquoted semicolon starts a comment in an INI file read
    // by QSettings. Position and Rotation cover two spellings of a boolean, a word and a digit.
    put("config_ini", "program",
        "[ExportPath]\nAnimation=/home/user/Takes/\n"
        "[Setting]\nLanguage=1\n"
        "[SteamVR]\nautoBoot=false\nautoBootCmd=\"steam://rungameid/250820\"\n"
        "[View]\nMultiSamples=4\n"
        "[TransUDP]\nAxisOrder=ZXY\nPosition=true\nRotation=1\n"
        "[MakerAddress]\nDownloadPage=\nInstallerHost=\nFirmwareServer=https://firmware.example.org/\n"
        "[IndexMenuMap]\n0=File\n1=Motion\n[File]\n0=Ctrl+O\n"
        "[PackageZIP]\nLastPath=\"/home/user/a;b\"\n");
    // Covers unquoted semicolons and backslashes, a line without an equals sign and a word where a
    // number is expected.
    put("config_ini", "hand-edited",
        "; a comment\n[ExportPath]\nAnimation=C:\\Takes;D:\\More;\nbroken line\n[View]\nMultiSamples=twelve\n");

    suitsettings::RecordMap records;
    SuitConfigRecord a;
    a.suitNumber = 0x140300u;
    a.suitId = 1;
    a.colorIndex = 2;
    a.colorRGB = {255, 128, 7};
    a.hipBindHTCTrackerSN = QStringLiteral("LHR-SIM0001");
    a.gloveLeftCaliParam = {0.5f, 1.5f, -0.25f};
    // The map key repeats the record's own suit number; keep the two equal when adding records.
    records[a.suitNumber] = a;
    SuitConfigRecord b;
    b.suitNumber = 0x140301u;
    b.autoConnect = true;
    records[b.suitNumber] = b;
    put("suit_settings", "two-suits.json", suitsettings::serialize(records));

    put("netcard_config", "resources.json", readFile(source + "/Resources/netcardconfig.json"));
    // Two entries leave out the enabled key and one sets it to false, so both the missing and the
    // given key are covered.
    put("netcard_config", "two-adapters.json",
        R"({"adapters": [{"name": "eth0"}, {"name": "wlan0", "enabled": false}, {"name": "eth1"}]})");

    put("color_config", "colors.ini",
        "[General]\nbackgroundColor_r=179\nbackgroundColor_g=223\nbackgroundColor_b=242\n"
        "floorColor_r=72\nfloorColor_g=78\nfloorColor_b=87\n");
}

}  // namespace

// Returns 2 for a wrong argument count; a seed that cannot be made ends the program with 1 from
// inside its function, leaving the seeds written before it in place.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <source folder> <corpus folder>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    g_root = QString::fromLocal8Bit(argv[2]);
    routerSeeds();
    trackerSeeds();
    calibrateSeeds();
    takeSeeds();
    fbxSeeds(source);
    firmwareSeeds();
    settingsSeeds(source);
    return 0;
}
