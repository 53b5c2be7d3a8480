#include "export/GltfWriter.h"

#include "export/SkinnedAvatar.h"

#include <tiny_gltf.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Appends the bytes of `values` to the buffer as a new buffer view (4-byte aligned); returns its
// index.
template <typename T>
int addView(tinygltf::Model& model, const std::vector<T>& values, int target)
{
    std::vector<unsigned char>& data = model.buffers[0].data;
    data.resize((data.size() + 3) & ~size_t(3), 0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    data.insert(data.end(), bytes, bytes + view.byteLength);
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size()) - 1;
}

// An accessor over a whole view of `count` elements; with `bounds`, min and max per component.
int addAccessor(tinygltf::Model& model, int view, int componentType, int type, size_t count,
                const std::vector<float>* bounds = nullptr)
{
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    if (bounds) {
        const size_t n = count == 0 ? 0 : bounds->size() / count;
        a.minValues.assign(n, std::numeric_limits<double>::max());
        a.maxValues.assign(n, std::numeric_limits<double>::lowest());
        for (size_t i = 0; i < bounds->size(); ++i) {
            a.minValues[i % n] = std::min(a.minValues[i % n], double((*bounds)[i]));
            a.maxValues[i % n] = std::max(a.maxValues[i % n], double((*bounds)[i]));
        }
    }
    model.accessors.push_back(a);
    return int(model.accessors.size()) - 1;
}

int floatAccessor(tinygltf::Model& model, const std::vector<float>& values, int type, int components, int target,
                  bool bounds)
{
    const int view = addView(model, values, target);
    return addAccessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, values.size() / size_t(components),
                       bounds ? &values : nullptr);
}

std::vector<double> vec3(const osg::Vec3f& v) { return {double(v.x()), double(v.y()), double(v.z())}; }

// The 53 bone nodes (0..52) and the skin over them, with inverse bind matrices for the rest pose.
void addSkeleton(tinygltf::Model& model, const JointPositionTable& rest, SkeletonNaming naming)
{
    tinygltf::Skin skin;
    std::vector<float> inverseBind;
    for (int k = 0; k < kExportBoneCount; ++k) {
        tinygltf::Node node;
        node.name = skeletonBoneName(naming, k);
        const int parent = exportBoneParent(k);
        const osg::Vec3f at = rest[size_t(exportBoneRestJoint(k))];
        node.translation = vec3(toYUp(parent < 0 ? at : at - rest[size_t(exportBoneRestJoint(parent))]));
        model.nodes.push_back(node);
        if (parent >= 0)
            model.nodes[size_t(parent)].children.push_back(k);
        skin.joints.push_back(k);
        const osg::Vec3f bind = toYUp(at);
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -bind.x(), -bind.y(), -bind.z(), 1};
        inverseBind.insert(inverseBind.end(), matrix, matrix + 16);
    }
    skin.name = "Skeleton";
    skin.skeleton = 0;
    skin.inverseBindMatrices =
        floatAccessor(model, inverseBind, TINYGLTF_TYPE_MAT4, 16, 0, false);
    model.skins.push_back(skin);
}

// The avatar mesh (node 53), skinned to the skeleton.
void addAvatar(tinygltf::Model& model, const JointPositionTable& rest)
{
    const SkinnedAvatar avatar = buildSkinnedAvatar(rest);
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = 0;
    primitive.attributes["POSITION"] =
        floatAccessor(model, avatar.positions, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    primitive.attributes["NORMAL"] =
        floatAccessor(model, avatar.normals, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    primitive.attributes["COLOR_0"] =
        floatAccessor(model, avatar.colours, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    std::vector<uint8_t> joints(avatar.vertexCount() * 4, 0);
    std::vector<float> weights(avatar.vertexCount() * 4, 0.0f);
    for (size_t v = 0; v < avatar.vertexCount(); ++v) {
        joints[4 * v] = avatar.joints[v];
        weights[4 * v] = 1.0f;
    }
    primitive.attributes["JOINTS_0"] =
        addAccessor(model, addView(model, joints, TINYGLTF_TARGET_ARRAY_BUFFER), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                    TINYGLTF_TYPE_VEC4, avatar.vertexCount());
    primitive.attributes["WEIGHTS_0"] =
        floatAccessor(model, weights, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER, false);
    tinygltf::Mesh mesh;
    mesh.name = "Avatar";
    mesh.primitives.push_back(primitive);
    model.meshes.push_back(mesh);

    tinygltf::Material material;
    material.name = "Avatar";
    material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 0.8;
    model.materials.push_back(material);

    tinygltf::Node node;
    node.name = "Avatar";
    node.mesh = 0;
    node.skin = 0;
    model.nodes.push_back(node);
}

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

// Renames `from` over `to` (replacing it in one step).
bool moveOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString writerError(const QString& file)
{
    return QCoreApplication::translate("ExportWriter", "写入“%1”失败").arg(file);
}

}  // namespace

void GltfWriter::begin(const JointPositionTable& rest, SkeletonNaming naming, const std::string& animationName,
                       int frameCount)
{
    clear();
    m_rest = rest;
    m_naming = naming;
    m_name = animationName;
    const size_t n = size_t(std::max(frameCount, 0));
    m_times.reserve(n);
    m_root.reserve(3 * n);
    m_rotations.assign(kExportBoneCount, {});
    for (std::vector<float>& r : m_rotations)
        r.reserve(4 * n);
}

void GltfWriter::addFrame(const ExportPose& pose)
{
    if (m_rotations.size() != size_t(kExportBoneCount))
        return;
    m_times.push_back(float(pose.time));
    const osg::Vec3f root = toYUp(pose.root);
    m_root.insert(m_root.end(), {root.x(), root.y(), root.z()});
    for (int k = 0; k < kExportBoneCount; ++k) {
        osg::Quat q = toYUp(pose.local[size_t(k)]);
        const double length = q.length();
        q = length > 0.0 ? q / length : osg::Quat();
        std::vector<float>& keys = m_rotations[size_t(k)];
        // Keep neighbouring keys in one hemisphere, so that every reader turns the short way.
        if (keys.size() >= 4) {
            const float* last = &keys[keys.size() - 4];
            if (last[0] * q.x() + last[1] * q.y() + last[2] * q.z() + last[3] * q.w() < 0.0)
                q = -q;
        }
        keys.insert(keys.end(), {float(q.x()), float(q.y()), float(q.z()), float(q.w())});
    }
}

void GltfWriter::clear()
{
    m_times.clear();
    m_root.clear();
    m_rotations.clear();
    m_error.clear();
}

bool GltfWriter::write(const std::string& fileName, bool binary)
{
    const QFileInfo target(QString::fromStdString(fileName));
    m_error.clear();
    if (m_rest.size() != size_t(kRestJointCount) || m_times.empty() || m_rotations.size() != size_t(kExportBoneCount)) {
        m_error = writerError(target.filePath()).toStdString();
        return false;
    }
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Kinovara";
    model.buffers.resize(1);
    addSkeleton(model, m_rest, m_naming);
    addAvatar(model, m_rest);

    tinygltf::Animation animation;
    animation.name = m_name;
    const int input = floatAccessor(model, m_times, TINYGLTF_TYPE_SCALAR, 1, 0, true);
    addChannel(animation, input, floatAccessor(model, m_root, TINYGLTF_TYPE_VEC3, 3, 0, false), 0, "translation");
    for (int k = 0; k < kExportBoneCount; ++k)
        addChannel(animation, input, floatAccessor(model, m_rotations[size_t(k)], TINYGLTF_TYPE_VEC4, 4, 0, false), k,
                   "rotation");
    model.animations.push_back(animation);

    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = {0, kExportBoneCount};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    // Written into a temporary folder beside the target, then moved: the buffer file first, so the
    // .gltf never names a .bin that is not there.
    const QString bin = target.completeBaseName() + QStringLiteral(".bin");
    if (!binary)
        model.buffers[0].uri = bin.toStdString();
    QTemporaryDir folder(target.absolutePath() + QStringLiteral("/.kinovara-export-XXXXXX"));
    if (!folder.isValid()) {
        m_error = writerError(target.filePath()).toStdString();
        return false;
    }
    const QString written = folder.filePath(target.fileName());
    tinygltf::TinyGLTF gltf;
    bool ok = gltf.WriteGltfSceneToFile(&model, written.toStdString(), false, false, !binary, binary) &&
              QFileInfo(written).size() > 0;
    if (ok && !binary) {
        ok = QFileInfo(folder.filePath(bin)).size() == qint64(model.buffers[0].data.size());
        ok = ok && moveOver(folder.filePath(bin), target.dir().filePath(bin));
    }
    ok = ok && moveOver(written, target.absoluteFilePath());
    if (!ok)
        m_error = writerError(target.filePath()).toStdString();
    return ok;
}
