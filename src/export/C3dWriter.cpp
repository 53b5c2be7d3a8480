/*
 * Writes joint centres as a C3D file of one header block, a parameter section and float point
 * data. A run is open, then begin for one actor or beginScene for several, then one addFrame or
 * addSceneFrame per frame, then close. begin and beginScene build one bone chain per actor and the
 * labels, and writeHeader puts everything before the data into the file. Frames gather in
 * m_pending and leave in batches. The frame count is announced up front and not patched later, so
 * close keeps the file only if exactly that many frames came.
 */
#include "export/C3dWriter.h"

#include "platform/LittleEndian.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The format counts in 512-byte blocks, numbered from 1.
constexpr int kBlock = 512;
constexpr int kPointCount = kExportBoneCount;   // per actor
constexpr size_t kLabelsPerParameter = 255;     // a parameter's dimension is one byte
constexpr size_t kLabelBytes = 255;
constexpr unsigned char kKey = 0x50;
constexpr unsigned char kIntelProcessor = 84;
constexpr float kFloatScale = -1.0f;   // negative: points stored as floats
// Four floats per point: x, y, z and the residual.
constexpr size_t kActorFrameBytes = size_t(kPointCount) * 16;
constexpr size_t kFramesPerWrite = 64;

// Little-endian (Intel) byte writers; the host's byte order does not matter.
void putU16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void putF32(std::vector<unsigned char>& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((bits >> (8 * i)) & 0xFF));
}

void setU16(std::vector<unsigned char>& out, size_t at, unsigned v)
{
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// The parameter records, group by group; each record's "next" word is patched once the following
// record starts (the last keeps 0, which ends the list).
class ParameterList
{
public:
    // Groups carry the negated id and their parameters the positive one, which is how a reader
    // tells the two apart and joins them.
    void group(int id, const std::string& name, const std::string& description)
    {
        beginRecord(name, -id);
        out.push_back(static_cast<unsigned char>(description.size()));
        out.insert(out.end(), description.begin(), description.end());
    }
    void int16s(int group, const std::string& name, const std::vector<int>& values, bool scalar)
    {
        std::vector<unsigned char> data;
        for (int v : values)
            putU16(data, static_cast<unsigned>(v) & 0xFFFFu);
        parameter(group, name, 2, scalar ? std::vector<int>{} : std::vector<int>{int(values.size())}, data);
    }
    void float32(int group, const std::string& name, float value)
    {
        std::vector<unsigned char> data;
        putF32(data, value);
        parameter(group, name, 4, {}, data);
    }
    void text(int group, const std::string& name, const std::string& value)
    {
        parameter(group, name, -1, {int(value.size())}, std::vector<unsigned char>(value.begin(), value.end()));
    }
    // Labels padded with spaces to the longest one.
    void texts(int group, const std::string& name, const std::vector<std::string>& values)
    {
        // Starts at 1 so that a list of empty strings still has a nonzero width.
        size_t width = 1;
        for (const std::string& v : values)
            width = std::max(width, v.size());
        std::vector<unsigned char> data;
        for (const std::string& v : values) {
            data.insert(data.end(), v.begin(), v.end());
            data.insert(data.end(), width - v.size(), ' ');
        }
        // Width comes first, since the characters of one label lie next to each other.
        parameter(group, name, -1, {int(width), int(values.size())}, data);
    }

    std::vector<unsigned char> out;

private:
    void beginRecord(const std::string& name, int id)
    {
        // The distance counts from the next word itself. The POINT group starts at byte 4, has its
        // next word at 11 and ends with byte 33, so 34 - 11 = 23 is stored. Zero means no record
        // yet, as four bytes already lie before the first.
        if (m_next != 0)
            setU16(out, m_next, static_cast<unsigned>(out.size() - m_next));
        out.push_back(static_cast<unsigned char>(name.size()));
        out.push_back(static_cast<unsigned char>(static_cast<signed char>(id)));
        out.insert(out.end(), name.begin(), name.end());
        m_next = out.size();
        putU16(out, 0);
    }
    void parameter(int group, const std::string& name, int type, const std::vector<int>& dims,
                   const std::vector<unsigned char>& data)
    {
        beginRecord(name, group);
        out.push_back(static_cast<unsigned char>(static_cast<signed char>(type)));
        out.push_back(static_cast<unsigned char>(dims.size()));
        for (int d : dims)
            out.push_back(static_cast<unsigned char>(d));
        out.insert(out.end(), data.begin(), data.end());
        out.push_back(0);   // no description
    }

    size_t m_next = 0;
};

enum Group { Point = 1, Analog = 2, Trial = 3, Manufacturer = 4 };

}  // namespace

// Builds the whole section in memory, so that writeHeader can call it twice, first for the size
// only.
std::vector<unsigned char> C3dWriter::parameterSection(const std::vector<std::string>& labels, float rate,
                                                       int frameCount, int dataStart)
{
    ParameterList p;
    p.out = {0x01, kKey, 0, kIntelProcessor};
    p.group(Point, "POINT", "3-D point parameters");
    p.int16s(Point, "USED", {int(labels.size())}, true);
    p.float32(Point, "SCALE", kFloatScale);
    p.float32(Point, "RATE", rate);
    p.int16s(Point, "DATA_START", {dataStart}, true);
    // The 16-bit form ends at 65535; a larger count is stored as a float.
    if (frameCount <= 0xFFFF)
        p.int16s(Point, "FRAMES", {frameCount}, true);
    else
        p.float32(Point, "FRAMES", float(frameCount));
    p.text(Point, "UNITS", "mm");
    // More than 255 points continue in LABELS2, LABELS3, ... (and DESCRIPTIONS2, ...).
    const size_t parts = std::max<size_t>(1, (labels.size() + kLabelsPerParameter - 1) / kLabelsPerParameter);
    // With 300 labels there are two parts: LABELS holds 255 and LABELS2 the other 45. With none,
    // one empty part is still written.
    for (size_t part = 0; part < parts; ++part) {
        const size_t first = part * kLabelsPerParameter;
        const size_t count = std::min(kLabelsPerParameter, labels.size() - first);
        const std::string suffix = part == 0 ? std::string() : std::to_string(part + 1);
        p.texts(Point, "LABELS" + suffix,
                std::vector<std::string>(labels.begin() + long(first), labels.begin() + long(first + count)));
        p.texts(Point, "DESCRIPTIONS" + suffix, std::vector<std::string>(count, "joint centre"));
    }
    p.text(Point, "X_SCREEN", "+X");
    p.text(Point, "Y_SCREEN", "+Z");
    p.group(Analog, "ANALOG", "Analog data parameters");
    p.int16s(Analog, "USED", {0}, true);
    p.float32(Analog, "RATE", rate);
    p.group(Trial, "TRIAL", "Trial parameters");
    p.int16s(Trial, "ACTUAL_START_FIELD", {1, 0}, false);
    // Low word first: 70000 frames give 4464 and 1, as 65536 + 4464 = 70000.
    p.int16s(Trial, "ACTUAL_END_FIELD", {frameCount & 0xFFFF, (frameCount >> 16) & 0xFFFF}, false);
    p.float32(Trial, "CAMERA_RATE", rate);
    p.group(Manufacturer, "MANUFACTURER", "Manufacturer information");
    p.text(Manufacturer, "COMPANY", "Kinovara");
    p.text(Manufacturer, "SOFTWARE", "Kinovara");
    p.text(Manufacturer, "VERSION_LABEL", "1.0");
    // Rounds up: 1100 bytes need 3 blocks and are padded with zeros to 1536. The block count then
    // goes into byte 2, held at 0 until now.
    const size_t blocks = (p.out.size() + kBlock - 1) / kBlock;
    p.out.resize(blocks * kBlock, 0);
    p.out[2] = static_cast<unsigned char>(blocks);
    return p.out;
}

bool C3dWriter::open(const std::string& fileName)
{
    m_frames = 0;
    m_expected = 0;
    m_pending.clear();
    m_error.clear();
    if (!m_out.create(fileName)) {
        m_error = m_out.errorText();
        return false;
    }
    return true;
}

void C3dWriter::begin(const JointPositionTable& rest, SkeletonNaming naming, double rate, int frameCount)
{
    m_chains.assign(1, ExportBoneChain(rest));
    std::vector<std::string> labels;
    for (int k = 0; k < kPointCount; ++k)
        labels.push_back(skeletonBoneName(naming, k));
    writeHeader(labels, rate, frameCount);
}

// The actors' order here fixes which pose and recorded flag addSceneFrame takes as theirs.
void C3dWriter::beginScene(const std::vector<SceneActor>& actors, SkeletonNaming naming, double rate, int frameCount)
{
    m_chains.clear();
    std::vector<std::string> labels;
    for (const SceneActor& actor : actors) {
        m_chains.emplace_back(actor.rest);
        for (int k = 0; k < kPointCount; ++k) {
            std::string label = actor.name + ":" + skeletonBoneName(naming, k);
            // The label width goes into a single byte, so 256 would be stored as 0.
            if (label.size() > kLabelBytes)
                label.resize(kLabelBytes);
            labels.push_back(label);
        }
    }
    writeHeader(labels, rate, frameCount);
}

void C3dWriter::writeHeader(const std::vector<std::string>& labels, double rate, int frameCount)
{
    // Room for a full batch, so m_pending need not grow before it is flushed.
    m_pending.reserve(kFramesPerWrite * kActorFrameBytes * m_chains.size());
    m_expected = frameCount;
    // The parameter section's size does not depend on the data start: measure it first.
    const int paramBlocks = int(parameterSection(labels, float(rate), frameCount, 0).size() / kBlock);
    // The header is block 1 and the parameters start at block 2; with 3 parameter blocks, 2 to 4,
    // the data starts at 5.
    const int dataStart = 2 + paramBlocks;
    std::vector<unsigned char> header;
    header.push_back(2);
    header.push_back(kKey);
    putU16(header, unsigned(labels.size()));
    putU16(header, 0);                                            // analog measurements per frame
    putU16(header, 1);                                            // first frame
    // Held within 1 to 65535 to fit the word; the parameters carry the full count for a longer
    // recording.
    putU16(header, unsigned(std::min(std::max(frameCount, 1), 0xFFFF)));   // last frame
    putU16(header, 0);                                            // interpolation gap
    putF32(header, kFloatScale);
    putU16(header, unsigned(dataStart));
    putU16(header, 0);                                            // analog samples per frame
    putF32(header, float(rate));
    header.resize(kBlock, 0);
    const std::vector<unsigned char> params = parameterSection(labels, float(rate), frameCount, dataStart);
    m_out.write(header.data(), header.size());
    m_out.write(params.data(), params.size());
}

// Writes kPointCount points of 16 bytes and moves out past them, so the next actor's points follow
// directly. The caller must have made room, and centres must give exactly that many.
void C3dWriter::addPoints(const ExportPose& pose, const ExportBoneChain& chain, bool valid, unsigned char*& out)
{
    chain.centres(pose, m_centres);
    for (const osg::Vec3f& c : m_centres) {
        // Metres become millimetres, the unit named in the parameters: 0.95 gives 950. An invalid
        // point still takes its 16 bytes, as each frame has the same size.
        for (int i = 0; i < 3; ++i)
            le::storeF32(out + 4 * i, valid ? c[i] * 1000.0f : 0.0f);
        // Residual 0, no camera mask: a valid point; -1: no point in this frame.
        le::storeF32(out + 12, valid ? 0.0f : -1.0f);
        out += 16;
    }
}

void C3dWriter::addFrame(const ExportPose& pose)
{
    // Without begin there is no chain to compute centres from.
    if (!m_out.isOpen() || m_chains.empty())
        return;
    const size_t at = m_pending.size();
    m_pending.resize(at + kActorFrameBytes);
    // Taken after the resize, which may move the buffer.
    unsigned char* out = m_pending.data() + at;
    addPoints(pose, m_chains.front(), true, out);
    ++m_frames;
    if (m_pending.size() >= kFramesPerWrite * kActorFrameBytes)
        flushFrames();
}

void C3dWriter::addSceneFrame(const std::vector<ExportPose>& poses, const std::vector<bool>& recorded)
{
    // A frame skipped for mismatched sizes is not counted, so close finds one too few.
    if (!m_out.isOpen() || poses.size() != m_chains.size() || recorded.size() != poses.size())
        return;
    const size_t at = m_pending.size();
    m_pending.resize(at + kActorFrameBytes * poses.size());
    unsigned char* out = m_pending.data() + at;
    for (size_t i = 0; i < poses.size(); ++i)
        addPoints(poses[i], m_chains[i], recorded[i], out);
    ++m_frames;
    // The limit grows with the number of actors, so a batch is 64 frames here as in addFrame.
    if (m_pending.size() >= kFramesPerWrite * kActorFrameBytes * poses.size())
        flushFrames();
}

void C3dWriter::flushFrames()
{
    if (!m_pending.empty())
        m_out.write(m_pending.data(), m_pending.size());
    m_pending.clear();
}

bool C3dWriter::close()
{
    if (!m_out.isOpen())
        return true;
    flushFrames();
    // The header already states m_expected frames, so a file with more or fewer would contradict
    // itself and is dropped.
    if (m_frames != m_expected) {
        m_out.discard();
        m_error = QCoreApplication::translate("ExportWriter", "写入“%1”失败")
                      .arg(QString::fromStdString(m_out.target()))
                      .toStdString();
        return false;
    }
    const bool ok = m_out.commit();
    m_error = m_out.errorText();
    return ok;
}

// Leaves m_error and the frame counters as they are; open resets them.
void C3dWriter::abort()
{
    m_pending.clear();
    m_out.discard();
}
