/*
 * Collects the poses of one or more actors in a single byte buffer and writes it as glTF 2.0,
 * either one .glb or a .gltf with a .bin beside it. begin or beginScene fixes the buffer's layout
 * for a given frame count and fills in the avatars and bind matrices; addFrame then stores each
 * actor's keys, and write describes the same offsets as accessors. The buffer is written out as it
 * lies in memory, so the offsets in Layout and the accessors must agree. write refuses unless
 * every actor got exactly the announced number of frames.
 */
#include "export/GltfWriter.h"

#include "platform/ReplacingFile.h"
#include "export/SkinnedAvatar.h"

#include <tiny_gltf.h>

#include "core/Timecode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Returns the index of the new view. A target of 0 stands for none, which is what animation keys
// and bind matrices use; vertex data passes kVertexData.
int addView(tinygltf::Model& model, size_t offset, size_t length, int target)
{
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size()) - 1;
}

// An accessor over a whole new view of `count` elements of `bytes` bytes each at `offset`.
int addAccessor(tinygltf::Model& model, size_t offset, size_t bytes, int componentType, int type, size_t count,
                int target = 0, std::vector<double> minValues = {}, std::vector<double> maxValues = {})
{
    tinygltf::Accessor a;
    a.bufferView = addView(model, offset, bytes * count, target);
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.minValues = std::move(minValues);
    a.maxValues = std::move(maxValues);
    model.accessors.push_back(a);
    return int(model.accessors.size()) - 1;
}

constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
constexpr int kVertexData = TINYGLTF_TARGET_ARRAY_BUFFER;

std::vector<double> vec3(const osg::Vec3f& v) { return {double(v.x()), double(v.y()), double(v.z())}; }

// The 53 bone nodes (from `base` on, the first bone at `base`) and the skin over them (named
// `skinName`, inverse bind matrices at `inverseBind`).
void addSkeleton(tinygltf::Model& model, const JointPositionTable& rest, SkeletonNaming naming, size_t inverseBind,
                 const std::string& skinName)
{
    tinygltf::Skin skin;
    const int base = int(model.nodes.size());
    for (int k = 0; k < kExportBoneCount; ++k) {
        tinygltf::Node node;
        node.name = skeletonBoneName(naming, k);
        // A parent needs a lower bone number than its children, because its node must already be
        // in the list when the child is added to it below.
        const int parent = exportBoneParent(k);
        const osg::Vec3f at = rest[size_t(exportBoneRestJoint(k))];
        // Node translations are relative to the parent, so the parent's rest position is taken
        // off; the root bone keeps its full position. The nodes get no rest rotation, which is why
        // the inverse bind matrices are plain moves.
        node.translation = vec3(toYUp(parent < 0 ? at : at - rest[size_t(exportBoneRestJoint(parent))]));
        model.nodes.push_back(node);
        if (parent >= 0)
            model.nodes[size_t(base + parent)].children.push_back(base + k);
        skin.joints.push_back(base + k);
    }
    skin.name = skinName;
    skin.skeleton = base;
    skin.inverseBindMatrices = addAccessor(model, inverseBind, 64, kFloat, TINYGLTF_TYPE_MAT4, kExportBoneCount);
    model.skins.push_back(skin);
}

// Gives each channel a sampler of its own; channel.sampler is an index into this animation's
// samplers, not into the model.
void addChannel(tinygltf::Animation& animation, int input, int output, int node, const char* path)
{
    tinygltf::AnimationSampler sampler;
    sampler.input = input;
    sampler.output = output;
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = int(animation.samplers.size()) - 1;
    channel.target_node = node;
    channel.target_path = path;
    animation.channels.push_back(channel);
}

QString writerError(const QString& file)
{
    // The source text is also the key for looking up the translation, together with the context
    // "ExportWriter", so changing either one loses the translated message.
    return QCoreApplication::translate("ExportWriter", "写入“%1”失败").arg(file);
}

// The document's JSON text as tinygltf serialises it, its one buffer `bytes` long and found at
// `uri` (empty: the binary chunk of a .glb). tinygltf writes a buffer only with its bytes, so the
// document is serialised with an empty buffer and the buffer's entry put right afterwards. Empty
// when the text is not as expected.
std::string documentText(tinygltf::Model& model, size_t bytes, const std::string& uri)
{
    model.buffers.assign(1, tinygltf::Buffer());
    std::ostringstream glb;
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, glb, false, true))
        return {};
    const std::string out = glb.str();
    uint32_t length = 0;
    if (out.size() < 20)
        return {};
    // In a .glb the 12-byte file header is followed by the JSON chunk's length, its type, and from
    // byte 20 on its text. Anything shorter than 20 bytes was turned away above.
    std::memcpy(&length, out.data() + 12, 4);
    std::string json = out.substr(20, length);
    // The JSON chunk is padded with spaces to a multiple of four; writeFiles pads again once the
    // final length is known.
    while (!json.empty() && json.back() == ' ')
        json.pop_back();
    // Must match tinygltf's compact output to the letter, hence no pretty printing above. With
    // 1200 bytes and the uri walk.bin the entry becomes
    // "buffers":[{"byteLength":1200,"uri":"walk.bin"}].
    const std::string empty = "\"buffers\":[{\"byteLength\":0}]";
    const size_t at = json.find(empty);
    if (at == std::string::npos)
        return {};
    std::string entry = "\"buffers\":[{\"byteLength\":" + std::to_string(bytes);
    // The uri goes in without JSON escaping, which works because bufferFileName leaves only
    // letters, digits and - . _ ~ in it.
    if (!uri.empty())
        entry += ",\"uri\":\"" + uri + "\"";
    json.replace(at, empty.size(), entry + "}]");
    return json;
}

// Appends the lowest byte first, as the .glb format demands, whatever the machine's own byte
// order: 2 becomes 02 00 00 00.
void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace


// A single take is a scene of one unnamed actor. m_scene is reset only after beginScene has set
// it; write then uses the fixed names "Skeleton" and "Avatar", adds no actor node and labels the
// start time as that of a take.
void GltfWriter::begin(const JointPositionTable& rest, SkeletonNaming naming, const std::string& animationName,
                       int frameCount)
{
    SceneActor actor;
    actor.rest = rest;
    beginScene({actor}, naming, animationName, frameCount);
    m_scene = false;
}

void GltfWriter::beginScene(const std::vector<SceneActor>& actors, SkeletonNaming naming,
                            const std::string& animationName, int frameCount)
{
    // Clearing comes before the checks, so a rest table of the wrong size or an empty actor list
    // leaves the writer without data: addFrame then ignores its calls and write fails.
    clear();
    for (const SceneActor& a : actors)
        if (a.rest.size() != size_t(kRestJointCount))
            return;
    if (actors.empty())
        return;
    m_scene = true;
    m_naming = naming;
    m_name = animationName;
    m_capacity = std::max(frameCount, 0);
    const size_t n = size_t(m_capacity);
    // Each actor's avatar, skin, root keys and rotation keys in turn; the step times (shared)
    // after the first actor's skin.
    std::vector<SkinnedAvatar> avatars;
    size_t at = 0;
    for (size_t i = 0; i < actors.size(); ++i) {
        avatars.push_back(buildSkinnedAvatar(actors[i].rest));
        Actor actor;
        actor.scene = actors[i];
        // Offsets are in bytes: 12 for three floats, 4 for four joint bytes, 16 for four floats,
        // 64 for a matrix. Every block is thus a multiple of four long, which keeps the floats
        // aligned and lets the .glb's binary chunk go without padding.
        Layout& l = actor.layout;
        l.vertices = avatars.back().vertexCount();
        l.positions = at;
        l.normals = l.positions + 12 * l.vertices;
        l.colours = l.normals + 12 * l.vertices;
        l.joints = l.colours + 12 * l.vertices;
        l.weights = l.joints + 4 * l.vertices;
        l.inverseBind = l.weights + 16 * l.vertices;
        l.root = l.inverseBind + 64 * size_t(kExportBoneCount);
        // The step times are stored once, for all actors. They take the place where the first
        // actor's root keys would start and push those back by 4 * n bytes.
        if (i == 0) {
            m_times = l.root;
            l.root += 4 * n;
        }
        l.rotations = l.root + 12 * n;
        // With 53 bones a frame takes 12 + 16 * 53 = 860 bytes per actor, so 36000 frames need
        // about 31 MB for each.
        l.end = l.rotations + 16 * n * size_t(kExportBoneCount);
        at = l.end;
        m_actors.push_back(std::move(actor));
    }
    m_end = at;
    // Not cleared: every byte is written below or by the steps.
    m_data.reset(new unsigned char[m_end]);
    for (size_t i = 0; i < m_actors.size(); ++i) {
        const SkinnedAvatar& avatar = avatars[i];
        Actor& actor = m_actors[i];
        const Layout& l = actor.layout;
        std::memcpy(floatsAt(l.positions), avatar.positions.data(), 12 * l.vertices);
        std::memcpy(floatsAt(l.normals), avatar.normals.data(), 12 * l.vertices);
        std::memcpy(floatsAt(l.colours), avatar.colours.data(), 12 * l.vertices);
        float* weights = floatsAt(l.weights);
        for (size_t v = 0; v < l.vertices; ++v) {
            m_data[l.joints + 4 * v] = avatar.joints[v];
            weights[4 * v] = 1.0f;
        }
        actor.stage.assign(size_t(kStagedFrames) * 4 * size_t(kExportBoneCount), 0.0f);
        // The format requires the bounds of the POSITION accessor. The maximum starts from
        // lowest(), since min() of a floating type is the smallest positive value and would be
        // wrong for negative coordinates.
        actor.positionMin.assign(3, std::numeric_limits<double>::max());
        actor.positionMax.assign(3, std::numeric_limits<double>::lowest());
        for (size_t k = 0; k < avatar.positions.size(); ++k) {
            actor.positionMin[k % 3] = std::min(actor.positionMin[k % 3], double(avatar.positions[k]));
            actor.positionMax[k % 3] = std::max(actor.positionMax[k % 3], double(avatar.positions[k]));
        }
        // The inverse of each joint's rest placement: a move back from its rest position.
        const JointPositionTable& rest = actor.scene.rest;
        for (int k = 0; k < kExportBoneCount; ++k) {
            const osg::Vec3f bind = toYUp(rest[size_t(exportBoneRestJoint(k))]);
            // Stored column by column, so the move sits in the last four numbers and not in every
            // fourth one.
            const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -bind.x(), -bind.y(), -bind.z(), 1};
            std::memcpy(floatsAt(l.inverseBind + 64 * size_t(k)), matrix, sizeof matrix);
        }
    }
}

// The number of frames that every actor has reached. An actor's own count can run past m_capacity,
// so write compares each of them as well.
int GltfWriter::frameCount() const
{
    if (m_actors.empty())
        return 0;
    int fewest = m_actors.front().frames;
    for (const Actor& a : m_actors)
        fewest = std::min(fewest, a.frames);
    return fewest;
}

// Actors may be fed in any order within a step, but each one's frames must come in sequence, as
// the position is taken from its own counter. Only the first actor's pose.time is stored; the
// others' n-th frames are taken to belong to the same times.
void GltfWriter::addFrame(size_t actorIndex, const ExportPose& pose)
{
    if (!m_data || actorIndex >= m_actors.size())
        return;
    Actor& actor = m_actors[actorIndex];
    if (actor.frames >= m_capacity) {
        ++actor.frames;   // counted, so that write refuses
        return;
    }
    const size_t f = size_t(actor.frames++);
    const size_t n = size_t(m_capacity);
    if (actorIndex == 0)
        floatsAt(m_times)[f] = float(pose.time);
    const osg::Vec3f root = toYUp(pose.root);
    float* r = floatsAt(actor.layout.root) + 3 * f;
    r[0] = root.x();
    r[1] = root.y();
    r[2] = root.z();
    // The keys go through a small frame-major stage and into the bones' key arrays a block of
    // frames at a time: a scene's many arrays are then not all touched at every step.
    float* stage = actor.stage.data() + size_t(actor.staged) * 4 * size_t(kExportBoneCount);
    // The key before this one is in the stage, or, when the stage has just been emptied, already
    // in the bone's array at f - 1. The very first frame has none.
    const float* previous = actor.staged > 0 ? stage - 4 * kExportBoneCount : nullptr;
    for (int k = 0; k < kExportBoneCount; ++k) {
        osg::Quat q = toYUp(pose.local[size_t(k)]);
        // Rotation keys have to be unit quaternions; one of length zero cannot be scaled and
        // becomes the identity.
        const double length = q.length();
        q = length > 0.0 ? q / length : osg::Quat();
        const float* last = previous ? previous + 4 * k
                            : f > 0   ? floatsAt(actor.layout.rotations) + 4 * (n * size_t(k) + f - 1)
                                      : nullptr;
        // Keep neighbouring keys in one hemisphere, so that every reader turns the short way.
        if (last && last[0] * q.x() + last[1] * q.y() + last[2] * q.z() + last[3] * q.w() < 0.0)
            q = -q;
        float* keys = stage + 4 * k;
        keys[0] = float(q.x());
        keys[1] = float(q.y());
        keys[2] = float(q.z());
        keys[3] = float(q.w());
    }
    if (++actor.staged == kStagedFrames)
        flushStage(actor);
}

// Turns the staged frames from frame order into bone order. The stage holds bone k of frame s at
// float 4 * (s * bones + k), the buffer at 4 * (n * k + frame): with n = 100, bone 2 of frame 10
// starts at float 840. An empty stage makes this a no-op, so write can call it every time.
void GltfWriter::flushStage(Actor& actor)
{
    const size_t n = size_t(m_capacity);
    float* rotations = floatsAt(actor.layout.rotations);
    for (int k = 0; k < kExportBoneCount; ++k) {
        float* keys = rotations + 4 * (n * size_t(k) + size_t(actor.stagedFrom));
        for (int s = 0; s < actor.staged; ++s)
            std::memcpy(keys + 4 * s, actor.stage.data() + 4 * (size_t(s) * kExportBoneCount + size_t(k)),
                        4 * sizeof(float));
    }
    // stagedFrom is the frame number of the stage's first row; it moves on by what was copied, so
    // a partly filled stage can be flushed too.
    actor.stagedFrom += actor.staged;
    actor.staged = 0;
}

// Leaves the values of setTakeStart alone, so they carry over to the next begin or beginScene
// until they are set again.
void GltfWriter::clear()
{
    m_data.reset();
    m_actors.clear();
    m_times = 0;
    m_end = 0;
    m_capacity = 0;
    m_scene = false;
    m_error.clear();
}

// The channels of one actor whose first bone is node `bones`.
void GltfWriter::addActorChannels(tinygltf::Model& model, const Actor& actor, int input, int bones,
                                  tinygltf::Animation& animation)
{
    const Layout& l = actor.layout;
    const size_t n = size_t(m_capacity);
    // The actor's first bone is the only one with translation keys; the others keep the offset
    // from their parent that addSkeleton gave them and only turn.
    addChannel(animation, input, addAccessor(model, l.root, 12, kFloat, TINYGLTF_TYPE_VEC3, n), bones, "translation");
    for (int k = 0; k < kExportBoneCount; ++k)
        addChannel(animation, input,
                   addAccessor(model, l.rotations + 16 * n * size_t(k), 16, kFloat, TINYGLTF_TYPE_VEC4, n),
                   bones + k, "rotation");
}

// One actor's skeleton, skin and avatar; the nodes the scene lists go to `sceneNodes`.
void GltfWriter::addActorNodes(tinygltf::Model& model, const Actor& actor, std::vector<int>& sceneNodes)
{
    const Layout& l = actor.layout;
    // addSkeleton appends the first bone next, so the current node count is its index. write takes
    // the same count before calling this method, and the channels rely on both being equal.
    const int bones = int(model.nodes.size());
    const std::string& name = actor.scene.name;
    addSkeleton(model, actor.scene.rest, m_naming, l.inverseBind, m_scene ? name : std::string("Skeleton"));

    // No indices are set, so each three vertices in a row form a triangle. Material 0 is the one
    // that write adds before any actor.
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = 0;
    auto& a = primitive.attributes;
    a["POSITION"] = addAccessor(model, l.positions, 12, kFloat, TINYGLTF_TYPE_VEC3, l.vertices, kVertexData,
                                actor.positionMin, actor.positionMax);
    a["NORMAL"] = addAccessor(model, l.normals, 12, kFloat, TINYGLTF_TYPE_VEC3, l.vertices, kVertexData);
    a["COLOR_0"] = addAccessor(model, l.colours, 12, kFloat, TINYGLTF_TYPE_VEC3, l.vertices, kVertexData);
    a["JOINTS_0"] = addAccessor(model, l.joints, 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
                                l.vertices, kVertexData);
    a["WEIGHTS_0"] = addAccessor(model, l.weights, 16, kFloat, TINYGLTF_TYPE_VEC4, l.vertices, kVertexData);
    tinygltf::Mesh mesh;
    mesh.name = m_scene ? name + " Avatar" : std::string("Avatar");
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = int(model.meshes.size()) - 1;
    // The skin that addSkeleton has just appended is still the last one; adding another skin in
    // between would bind the avatar to the wrong skeleton.
    node.skin = int(model.skins.size()) - 1;
    model.nodes.push_back(node);
    const int avatar = int(model.nodes.size()) - 1;
    if (!m_scene) {
        sceneNodes = {bones, avatar};
        return;
    }
    // The actor's node holds its skeleton (importers name the armature after it) and tells the
    // scene times between which the actor was recorded: before and after them it holds its first
    // and last pose. The skinned avatar stays a root node, as the format recommends.
    tinygltf::Node group;
    group.name = name;
    group.children = {bones};
    tinygltf::Value::Object extras;
    extras["recordedFromSeconds"] = tinygltf::Value(actor.scene.recordedFromS);
    extras["recordedToSeconds"] = tinygltf::Value(actor.scene.recordedToS);
    group.extras = tinygltf::Value(extras);
    model.nodes.push_back(group);
    sceneNodes.push_back(int(model.nodes.size()) - 1);
    sceneNodes.push_back(avatar);
}

bool GltfWriter::write(const std::string& fileName, bool binary)
{
    const QFileInfo target(QString::fromStdString(fileName));
    m_error.clear();
    // The last frames of a take seldom fill the stage, so what is left in it has to reach the
    // buffer before anything is described or written.
    for (Actor& actor : m_actors)
        flushStage(actor);
    const int frames = frameCount();
    bool complete = m_data && frames > 0;
    // The layout and the accessors are sized for m_capacity frames. Fewer would leave keys that
    // were never written in the file, and more were dropped by addFrame, so only an exact match
    // passes.
    for (const Actor& actor : m_actors)
        complete = complete && actor.frames == m_capacity;
    if (!complete) {
        m_error = writerError(target.filePath()).toStdString();
        return false;
    }
    const size_t n = size_t(frames);
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Kinovara";
    tinygltf::Material material;
    material.name = "Avatar";
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.8;
    model.materials.push_back(material);
    std::vector<int> sceneNodes;
    std::vector<int> firstBone;
    for (const Actor& actor : m_actors) {
        // In a scene each actor adds 53 bones, an avatar and a group node, so the first bones are
        // nodes 0, 55, 110 and so on.
        firstBone.push_back(int(model.nodes.size()));
        addActorNodes(model, actor, sceneNodes);
    }

    tinygltf::Animation animation;
    animation.name = m_name;
    // A negative start means that it is not known; the file then carries no start time, timecode
    // or range.
    if (m_startUtcMs >= 0) {
        tinygltf::Value::Object extras;
        extras[m_scene ? "sceneStartUtc" : "takeStartUtc"] = tinygltf::Value(
            QDateTime::fromMSecsSinceEpoch(m_startUtcMs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString());
        extras[m_scene ? "sceneStartTimecode" : "takeStartTimecode"] =
            tinygltf::Value(timecodeText(m_startUtcMs, m_startRate).toStdString());
        extras["timecodeRate"] = tinygltf::Value(m_startRate);
        extras["rangeStartSeconds"] = tinygltf::Value(m_rangeStartS);
        animation.extras = tinygltf::Value(extras);
    }
    const float* times = floatsAt(m_times);
    // The format asks for the bounds of the key times. The first and last entries serve as such,
    // which holds only if the frames were added in rising time order; n is at least 1 here.
    const int input = addAccessor(model, m_times, 4, kFloat, TINYGLTF_TYPE_SCALAR, n, 0, {double(times[0])},
                                  {double(times[n - 1])});
    for (size_t i = 0; i < m_actors.size(); ++i)
        addActorChannels(model, m_actors[i], input, firstBone[i], animation);
    model.animations.push_back(animation);

    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = sceneNodes;
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return writeFiles(model, target, binary);
}

// Replaces every UTF-16 unit outside the unreserved URI characters by an underscore. A changed
// name also gets a hash of the original, so that "a b" and "a_b", which would otherwise both give
// a_b.bin, do not overwrite each other's buffer.
QString GltfWriter::bufferFileName(const QString& gltfBaseName)
{
    QString plain = gltfBaseName;
    for (QChar& c : plain) {
        const ushort u = c.unicode();
        const bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                                u == '-' || u == '.' || u == '_' || u == '~';
        if (!unreserved)
            c = QLatin1Char('_');
    }
    if (plain != gltfBaseName) {
        // FNV-1a over the name's UTF-8 bytes: the same name gives the same file in every run.
        uint32_t hash = 2166136261u;
        // The cast to uint8_t matters where char is signed: a byte above 127 would otherwise be
        // sign-extended and change the upper bits of the hash.
        for (const char byte : gltfBaseName.toUtf8())
            hash = (hash ^ uint8_t(byte)) * 16777619u;
        plain += QStringLiteral("-%1").arg(hash, 8, 16, QLatin1Char('0'));
    }
    return plain + QStringLiteral(".bin");
}

bool GltfWriter::writeFiles(tinygltf::Model& model, const QFileInfo& target, bool binary)
{
    // Referred to by its plain name: readers that do not undo percent escapes find it too.
    const QString bin = bufferFileName(target.completeBaseName());
    const std::string uri = binary ? std::string() : bin.toStdString();
    std::string json = documentText(model, m_end, uri);
    // The size of the whole .glb: file header, JSON chunk header, JSON rounded up to four bytes
    // (1001 becomes 1004), binary chunk header and buffer. The header stores it in 32 bits, so a
    // larger .glb is refused before any file is created; a .gltf has no such limit.
    const size_t total = 12 + 8 + ((json.size() + 3) & ~size_t(3)) + 8 + m_end;
    if (json.empty() || (binary && total > 0xFFFFFFFFu)) {
        m_error = writerError(target.filePath()).toStdString();
        return false;
    }
    ReplacingFile file, buffer;
    if (!file.create(target.absoluteFilePath().toStdString()) ||
        (!binary && !buffer.create(target.dir().filePath(bin).toStdString()))) {
        // If the main file is open, it was the buffer file that failed, so its message is the one
        // to pass on.
        m_error = file.isOpen() ? buffer.errorText() : file.errorText();
        return false;
    }
    if (binary) {
        // The padding must be spaces, which JSON ignores, and must be added before json.size()
        // goes into the chunk header, since the chunk's length includes it.
        json.resize((json.size() + 3) & ~size_t(3), ' ');
        std::string head = "glTF";
        putU32(head, 2);
        putU32(head, uint32_t(total));
        putU32(head, uint32_t(json.size()));
        putU32(head, 0x4E4F534Au);   // JSON
        file.write(head.data(), head.size());
        file.write(json.data(), json.size());
        std::string chunk;
        putU32(chunk, uint32_t(m_end));
        putU32(chunk, 0x004E4942u);  // BIN
        file.write(chunk.data(), chunk.size());
        file.write(m_data.get(), m_end);
    } else {
        buffer.write(m_data.get(), m_end);
        file.write(json.data(), json.size());
    }
    // The buffer file first, so that a .gltf never names a .bin that is not there.
    if (!ReplacingFile::commitAll({&buffer, &file})) {
        m_error = file.errorText();
        return false;
    }
    return true;
}

// Takes effect at the next write, so it may be called before or after the frames are added. The
// rate is used for the timecode text and also stored as timecodeRate.
void GltfWriter::setTakeStart(int64_t utcMs, double rate, double rangeStartS)
{
    m_startUtcMs = utcMs;
    m_startRate = rate;
    m_rangeStartS = rangeStartS;
}
