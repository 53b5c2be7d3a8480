/*
 * Records an export's joint samples as animation curves on an FBX skeleton and writes the scene to
 * disk. importTemplate or buildRig must supply the scene first; prepareAnimation then takes the
 * joints one by one and opens their curves, addBoneKeys fills them step by step, endModify closes
 * them, and exportScene sets the final time span and frame rate and writes the file. The curve
 * map, keyed by joint name, links these stages. Its curves belong to the scene, so cleanup drops
 * the two together.
 */
#include "export/FbxWriter.h"

#include "core/tables/SegmentTables.h"
#include "export/ExportJoints.h"
#include "export/ExportLog.h"
#include "export/FbxTemplateRig.h"
#include "core/QuatConvert.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <deque>

fbxWriter::fbxWriter(QObject* parent) : QObject(parent) {}

fbxWriter::~fbxWriter()
{
    cleanup();
}

namespace {

// "Writing the file failed", with the exporter's reason when it gave one.
std::string writeFailure(const std::string& fileName, const std::string& reason)
{
    const QString file = QString::fromStdString(fileName);
    const QString text = reason.empty()
                             ? QCoreApplication::translate("ExportWriter", "写入“%1”失败").arg(file)
                             : QCoreApplication::translate("ExportWriter", "写入“%1”失败：%2")
                                   .arg(file, QString::fromStdString(reason));
    return text.toStdString();
}

// FBX Euler angles in degrees, rotation order XYZ (x applied first), as a rotation.
osg::Quat eulerXyzDegToQuat(const fbx::Vec3& deg)
{
    const double toRad = std::acos(-1.0) / 180.0;
    // osg's product a * b turns by a first, then by b.
    return osg::Quat(deg.x * toRad, osg::X_AXIS) * osg::Quat(deg.y * toRad, osg::Y_AXIS)
           * osg::Quat(deg.z * toRad, osg::Z_AXIS);
}

std::array<float, 3> eulerXyzDeg(const osg::Quat& q)
{
    // The converter is given w first, whereas osg's own order is x, y, z, w.
    const float wxyz[4] = {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                           static_cast<float>(q.z())};
    std::array<float, 3> euler{};
    quatToEulerDeg(wxyz, euler.data());
    return euler;
}

}  // namespace

QString fbxWriter::formatName(const std::string& description)
{
    static const char* const names[][2] = {
        {"FBX binary (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 二进制 (*.fbx)")},
        {"FBX ascii (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 文本 (*.fbx)")},
        {"FBX encrypted (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 加密 (*.fbx)")},
        {"FBX 6.0 binary (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 6.0 二进制 (*.fbx)")},
        {"FBX 6.0 ascii (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 6.0 文本 (*.fbx)")},
        {"FBX 6.0 encrypted (*.fbx)", QT_TRANSLATE_NOOP("fbxWriter", "FBX 6.0 加密 (*.fbx)")},
    };
    for (const auto& name : names) {
        if (description == name[0])
            return tr(name[1]);
    }
    // A description that is not in the list is shown untranslated.
    return QString::fromStdString(description);
}

// Decides from the format table alone, without touching a file or the scene, so it can be asked
// before an export starts. The message offers the binary and ascii formats instead, and error may
// be null.
bool fbxWriter::canWriteFormat(QString* error) const
{
    const fbx::WriterFormat& format = fbx::writerFormat(fbx::findWriterFormat(m_writerFormat));
    if (format.canWrite)
        return true;
    if (error) {
        const QString name = formatName(format.description);
        const QString binary = formatName("FBX binary (*.fbx)");
        const QString ascii = formatName("FBX ascii (*.fbx)");
        if (format.kind == fbx::WriterKind::Encrypted || format.kind == fbx::WriterKind::Fbx6Encrypted)
            *error = tr("无法导出“%1”：不支持加密的FBX，未写入任何文件。请选择“%2”或“%3”。").arg(name, binary, ascii);
        else
            *error = tr("无法导出“%1”，未写入任何文件。请选择“%2”或“%3”。").arg(name, binary, ascii);
    }
    return false;
}

// Replaces the current scene. The old one is dropped before reading, so after a failure there is
// no scene at all and the reason is in m_error.
bool fbxWriter::importTemplate(const std::string& path)
{
    cleanup();
    m_error.clear();
    auto scene = std::make_unique<fbx::Scene>();
    std::string error;
    if (!fbx::read(path, scene.get(), &error)) {
        m_error = QCoreApplication::translate("ExportWriter", "无法读取 FBX 模板“%1”：%2")
                      .arg(QString::fromStdString(path), QString::fromStdString(error))
                      .toStdString();
        return false;
    }
    m_fbxScene = std::move(scene);
    return true;
}

fbx::Node* fbxWriter::findNode(fbx::Node* start, const std::string& name)
{
    if (!start)
        return nullptr;
    // The search is breadth first: when two nodes share a name, the one nearer the start is
    // returned. The start node itself can match.
    std::deque<fbx::Node*> queue{start};
    while (!queue.empty()) {
        fbx::Node* node = queue.front();
        queue.pop_front();
        if (node->name() == name)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            queue.push_back(node->child(i));
    }
    return nullptr;
}

int fbxWriter::fitRestSkeleton(const JointPositionTable& restJoints)
{
    return m_fbxScene ? fitFbxRigToRest(*m_fbxScene, restJoints) : 0;
}

// The options are read here for names, unit and axis, and again while curves and keys are made, so
// they must not change until the export is done.
void fbxWriter::buildRig(const JointPositionTable& restJoints)
{
    cleanup();
    m_error.clear();
    m_fbxScene = std::make_unique<fbx::Scene>();
    buildFbxExportRig(*m_fbxScene, restJoints, m_options);
}

// Has to agree with the unit and axes of the rig's root offset, or the skeleton would jump when
// the animation takes over. With the default options the point (0.1, -0.2, 0.9) in metres becomes
// (10, 90, 20); for metres with Z up it stays as it is.
std::array<float, 3> fbxWriter::fileTranslation(const osg::Vec3f& p) const
{
    const float scale = m_options.centimetres ? 100.f : 1.f;
    if (!m_options.yUp)
        return {scale * p.x(), scale * p.y(), scale * p.z()};
    return {scale * p.x(), scale * p.z(), -scale * p.y()};
}

std::string fbxWriter::segmentNodeName(int segment) const
{
    if (m_options.naming == SkeletonNaming::Own)
        return RigSegmentNames23[static_cast<size_t>(segment)];
    // The pelvis node is the root: it keeps the pre-rotation settings the rig gave it.
    const int bone = segmentBonePosition(segment);
    return bone > 0 ? skeletonBoneName(m_options.naming, bone) : std::string();
}

// Sets up one joint: finds its node, opens its curves and puts a first key on them. Without a
// scene or a node the joint is skipped with a debug note, and addBoneKeys later ignores its
// samples because no curves were stored for it.
void fbxWriter::prepareAnimation(const BoneSample& joint, double duration)
{
    if (!m_fbxScene) {
        qCDebug(lcExport) << "FBX: no scene for the joint" << joint.name.c_str();
        return;
    }
    const std::string nodeName = fbxRigNodeName(joint.name, m_options);
    fbx::Node* node = nodeName.empty() ? nullptr : findNode(m_fbxScene->rootNode(), nodeName);
    if (!node) {
        qCDebug(lcExport) << "FBX: no rig node for the joint" << joint.name.c_str();
        return;
    }
    m_nodes[joint.name] = node;
    // Must run before the curves are stored, because the test against m_turnedNode below depends
    // on it.
    turnIntoRotation(node);
    fbx::AnimStack* stack = m_fbxScene->animStackCount() > 0 ? m_fbxScene->animStack(0) : nullptr;
    if (!stack)
        return;
    m_stack = stack;
    m_duration = duration;
    // This span is provisional and cut to tenths of a second, 3.47 becoming 3.4; finishScene sets
    // the full length.
    const double stop = std::trunc(duration * 10.0) / 10.0;
    const fbx::TimeSpan span{0, fbx::timeFromSeconds(stop)};
    stack->setLocalTimeSpan(span);
    stack->setReferenceTimeSpan(span);
    fbx::AnimLayer* layer = stack->layerCount() > 0 ? stack->layer(0) : nullptr;
    if (!layer)
        return;
    layer->setBlendModeBypass(fbx::AnimLayer::All, true);
    layer->setBlendModeBypass(fbx::AnimLayer::Bool, false);

    static const char* const channels[3] = {"X", "Y", "Z"};
    const bool hips = joint.name == "Hips";
    // Under another naming the root's node is the pelvis, turned by the "Spine" samples.
    const bool rotates = !hips || m_options.naming == SkeletonNaming::Own;
    CurveTriple rotation{{nullptr, nullptr, nullptr}};
    if (rotates) {
        for (int i = 0; i < 3; ++i) {
            rotation[i] = node->curve(layer, "Lcl Rotation", channels[i], true);
            // The edit stays open while keys are recorded; endModify closes it.
            rotation[i]->keyModifyBegin();
        }
        m_rotationCurves[joint.name] = rotation;
        // The turned node's first curve serves as a mark by which addBoneKeys knows whose samples
        // need m_turn. In a y-up rig from buildRig that is Hips under our naming and Spine under
        // another, where Spine drives the pelvis node.
        if (node == m_turnedNode)
            m_turnedCurve = rotation[0];
    }
    if (hips) {
        for (int i = 0; i < 3; ++i) {
            m_hipsTranslationCurves[i] = node->curve(layer, "Lcl Translation", channels[i], true);
            m_hipsTranslationCurves[i]->keyModifyBegin();
        }
    }
    const fbx::Time t = fbx::timeFromSeconds(joint.time);
    if (rotates)
        for (fbx::AnimCurve* curve : rotation)
            curve->keyAdd(t);
    if (hips) {
        // Translation keys get their value here, from the header sample; the rotation keys above
        // are added without one.
        const std::array<float, 3> values = fileTranslation(joint.position);
        for (int i = 0; i < 3; ++i) {
            const int index = m_hipsTranslationCurves[i]->keyAdd(t);
            m_hipsTranslationCurves[i]->keySet(index, t, values[i]);
        }
    }
}

// The rig's root carries a pre-rotation (the y-up turn). Readers that honour FBX's transform chain
// see the same whether the turn is a pre-rotation or part of the node's rotation, but assimp 5.2
// applies the pre-rotation of an animated node twice (as a node of its own and again within the
// node's animation) and shows the skeleton turned. The turn therefore goes into the node's rotation
// and its rotation keys: every reader sees the same pose.
void fbxWriter::turnIntoRotation(fbx::Node* node)
{
    const fbx::Vec3 pre = node->preRotation();
    // A second call for the same node changes nothing, which matters under another naming, where
    // Hips and Spine share it. A root without a pre-rotation, as in a Z-up rig, leaves
    // m_turnedNode null.
    if (node == m_turnedNode || (pre.x == 0.0 && pre.y == 0.0 && pre.z == 0.0))
        return;
    m_turnedNode = node;
    m_turn = eulerXyzDegToQuat(pre);
    // The node's rotation turns first, then the pre-rotation.
    const fbx::Vec3 own = node->lclRotation();
    // A node with a rotation of its own needs the two combined. Otherwise the pre-rotation angles
    // are copied directly, which spares them the rounding of a trip through a quaternion.
    if (own.x != 0.0 || own.y != 0.0 || own.z != 0.0) {
        const std::array<float, 3> rest = eulerXyzDeg(eulerXyzDegToQuat(own) * m_turn);
        node->setLclRotation({rest[0], rest[1], rest[2]});
    } else {
        node->setLclRotation(pre);
    }
    // The turn now lives in the rotation; left here as well, it would be applied twice.
    node->setPreRotation({0.0, 0.0, 0.0});
}

// Adds one sample's keys: rotation for a joint with rotation curves, translation for Hips, and
// both for Hips under our naming. Samples of a joint should come in rising time, since the last
// key on the curve is taken for the previous step.
void fbxWriter::addBoneKeys(const BoneSample& sample)
{
    if (!m_fbxScene)
        return;
    const auto it = m_rotationCurves.find(sample.name);
    const bool translates = sample.name == "Hips" && m_hipsTranslationCurves[0];
    if (it == m_rotationCurves.end() && !translates)
        return;   // no curves for this joint (not in the template, or never announced)
    const fbx::Time t = fbx::timeFromSeconds(sample.time);
    // Kept so that finishScene can stretch the span when keys run past the announced duration.
    if (sample.time > m_lastKeyTime)
        m_lastKeyTime = sample.time;
    if (it != m_rotationCurves.end()) {
        // Keys replace the node's rest rotation, so the turn has to be in each of them. In the
        // y-up rig an identity sample comes out as -90 degrees about x. The sample turns first,
        // then m_turn.
        const std::array<float, 3> euler =
            eulerXyzDeg(it->second[0] == m_turnedCurve ? sample.rotation * m_turn : sample.rotation);
        for (int i = 0; i < 3; ++i) {
            fbx::AnimCurve* curve = it->second[i];
            // Read before keyAdd, after which the last key would be the new one. continueAngleDeg
            // receives it as the angle to carry on from, or 0 for an empty curve.
            const int count = curve->keyCount();
            const float last = count > 0 ? curve->keyValue(count - 1) : 0.0f;
            const int index = curve->keyAdd(t);
            curve->keySet(index, t, continueAngleDeg(last, euler[i]));
        }
    }
    if (translates) {
        const std::array<float, 3> values = fileTranslation(sample.position);
        int index[3];
        for (int i = 0; i < 3; ++i)
            index[i] = m_hipsTranslationCurves[i]->keyAdd(t);
        for (int i = 0; i < 3; ++i)
            m_hipsTranslationCurves[i]->keySet(index[i], t, values[i]);
    }
}

// Closes the edits that prepareAnimation opened, so it belongs after the last addBoneKeys and
// before exportScene. The translation curves are null when Hips was not announced or has no node,
// hence the test.
void fbxWriter::endModify()
{
    for (auto& entry : m_rotationCurves)
        for (fbx::AnimCurve* curve : entry.second)
            curve->keyModifyEnd();
    for (fbx::AnimCurve* curve : m_hipsTranslationCurves)
        if (curve)
            curve->keyModifyEnd();
}

bool fbxWriter::exportScene(const std::string& fileName)
{
    finishScene();
    return writeScene(fileName);
}

void fbxWriter::finishScene()
{
    if (!m_fbxScene)
        return;
    // Goes over the segments, so finger nodes are not visited, and neither is Hips under our
    // naming, as it is no segment.
    for (int segment = 0; segment < SegmentCount; ++segment) {
        const std::string bone = segmentNodeName(segment);
        if (bone.empty())
            continue;
        if (fbx::Node* node = findNode(m_fbxScene->rootNode(), bone)) {
            node->setRotationActive(false);
            qCDebug(lcExport) << "FBX: found" << bone.c_str();
        } else {
            qCDebug(lcExport) << "FBX: not found" << bone.c_str();
        }
    }
    // The stack spans the whole export, up to the last key: players that honour the span would
    // otherwise drop the end of the take.
    if (m_stack) {
        // The later end wins: a duration of 3.3 s with a last key at 3.31 s gives a span up to
        // 3.31 s.
        const double stop = std::max(m_duration, m_lastKeyTime);
        const fbx::TimeSpan span{0, fbx::timeFromSeconds(stop)};
        m_stack->setLocalTimeSpan(span);
        m_stack->setReferenceTimeSpan(span);
        m_fbxScene->globalSettings().setTimeSpan(span);
    }
    // A zero, negative or non-finite rate leaves the scene's own setting alone. 29.97 is kept as
    // it is, while 99.9999999 becomes 100.
    if (m_frameRate > 0.0 && std::isfinite(m_frameRate)) {
        // A rate within rounding of a whole number is that number, so 100 Hz opens as 100 fps.
        const double whole = std::round(m_frameRate);
        m_fbxScene->globalSettings().setFrameRate(std::fabs(m_frameRate - whole) < 1e-6 ? whole : m_frameRate);
    }
}

// Writes the scene as it stands; the final span and frame rate come from finishScene, which
// exportScene calls first. After a successful write the scene stays loaded.
bool fbxWriter::writeScene(const std::string& fileName)
{
    m_error.clear();
    fbx::Exporter exporter;
    const int format = fbx::findWriterFormat(m_writerFormat);
    if (!exporter.initialize(fileName, format, &m_ioSettings)) {
        m_error = writeFailure(fileName, exporter.errorText());
        return false;
    }
    if (fbx::writerFormat(format).isFbx) {
        for (const char* option : {"Export|AdvOptGrp|Fbx|Material", "Export|AdvOptGrp|Fbx|Texture",
                                   "Export|AdvOptGrp|Fbx|EMBEDDED", "Export|AdvOptGrp|Fbx|Shape",
                                   "Export|AdvOptGrp|Fbx|Gobo", "Export|AdvOptGrp|Fbx|Animation",
                                   "Export|AdvOptGrp|Fbx|Global_Settings"})
            m_ioSettings.setBoolProp(option, true);
    }
    if (!m_fbxScene) {
        if (m_error.empty())
            m_error = QCoreApplication::translate("ExportWriter", "没有可写出的 FBX 场景（模板未加载）").toStdString();
        return false;
    }
    if (!exporter.exportScene(*m_fbxScene)) {
        m_error = writeFailure(fileName, exporter.errorText());
        // A failed write drops the scene, so a retry needs importTemplate or buildRig first,
        // whereas a failed initialize above keeps it. The message survives, because cleanup does
        // not touch m_error.
        cleanup();
        return false;
    }
    qCDebug(lcExport) << "FBX: written" << fileName.c_str();
    emit sendFileName(QUrl(QString::fromStdString(fileName)).fileName(QUrl::FullyDecoded));
    return true;
}

// The nodes, stack and curves held here belong to the scene, so none of these pointers may outlive
// it. The options, frame rate and error text are kept for the next export.
void fbxWriter::cleanup()
{
    m_rotationCurves.clear();
    m_nodes.clear();
    m_hipsTranslationCurves = {{nullptr, nullptr, nullptr}};
    m_stack = nullptr;
    // A stale pointer could equal the address of a node in the next scene, and turnIntoRotation
    // would then skip that node.
    m_turnedNode = nullptr;
    m_turnedCurve = nullptr;
    m_fbxScene.reset();
    m_duration = 0.0;
    // Without this reset a shorter export that follows would inherit the longer span.
    m_lastKeyTime = 0.0;
}
