/*
 * Builds the FBX skeleton of an export from a table of rest joints. One static table lists the
 * joints, parents first, with the two rest joints between which an offset is measured;
 * fbxRigTranslation turns that into centimetres, and both rig builders and the refit of an
 * existing scene go through it. The builders walk the table in order and keep a map from joint
 * name to node, which is how a child finds its parent. The animation writer finds the nodes again
 * through fbxRigNodeName, so names must come from there.
 */
#include "export/FbxTemplateRig.h"

#include "core/tables/JointTables.h"
#include "export/ExportJoints.h"
#include "platform/fbx/fbxio.h"

#include <map>

namespace {

// Where a rig joint sits: rest index at, relative to rest index from (-1: absolute).
struct RigPlace
{
    int at;
    int from;
};

struct RigTable
{
    std::vector<FbxRigJoint> joints;
    std::map<std::string, RigPlace> places;
};

const RigTable& rigTable()
{
    static const RigTable table = [] {
        RigTable t;
        // Parents have to be added before their children, because the builders look a parent up
        // among the nodes already made.
        auto add = [&](const std::string& name, const std::string& parent, int at, int from) {
            t.joints.push_back({name, parent});
            t.places[name] = {at, from};
        };
        add("Hips", "", 0, -1);
        // Both indices are the same joint, so Spine has a zero offset and lies exactly on Hips;
        // buildFbxExportRig relies on this when it leaves Spine out.
        add("Spine", "Hips", 0, 0);
        add("Spine1", "Spine", 1, 0);
        add("Spine2", "Spine1", 2, 1);
        add("Spine3", "Spine2", 3, 2);
        add("Spine4", "Spine3", 4, 3);
        add("Neck", "Spine4", 5, 4);
        add("Head", "Neck", 6, 5);
        static const char* const fingers[5] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 0;
            const std::string s = right ? "Right" : "Left";
            const int shoulder = right ? 12 : 8;
            add(s + "Shoulder", "Neck", shoulder, 5);
            add(s + "Arm", s + "Shoulder", shoulder + 1, shoulder);
            add(s + "ForeArm", s + "Arm", shoulder + 2, shoulder + 1);
            add(s + "Hand", s + "ForeArm", shoulder + 3, shoulder + 2);
            const int base = right ? 46 : 26;
            for (int f = 0; f < 5; ++f) {
                const std::string finger = s + "Hand" + fingers[f];
                // Three of the four rest joints of a finger get a node. Left ring finger: f = 3
                // gives j = 38, so its nodes sit on 38, 39 and 40, the first measured from the
                // hand at 11.
                const int j = base + 4 * f;
                add(finger + "1", s + "Hand", j, shoulder + 3);
                add(finger + "2", finger + "1", j + 1, j);
                add(finger + "3", finger + "2", j + 2, j + 1);
            }
        }
        for (int side = 0; side < 2; ++side) {
            const bool right = side == 0;
            const std::string s = right ? "Right" : "Left";
            const int hip = right ? 21 : 16;
            add(s + "UpLeg", "Spine", hip, 0);
            add(s + "Leg", s + "UpLeg", hip + 1, hip);
            add(s + "Foot", s + "Leg", hip + 2, hip + 1);
            add(s + "ToeBase", s + "Foot", hip + 3, hip + 2);
        }
        return t;
    }();
    return table;
}

} // namespace

const std::vector<FbxRigJoint>& fbxRigJoints()
{
    return rigTable().joints;
}

bool fbxRigTranslation(const std::string& name, const JointPositionTable& rest, fbx::Vec3* out)
{
    const auto& places = rigTable().places;
    const auto it = places.find(name);
    if (it == places.end() || rest.size() < static_cast<size_t>(kRestJointCount))
        return false;
    const osg::Vec3f& p = rest[static_cast<size_t>(it->second.at)];
    // A hip 0.95 m up and 0.03 m along +y becomes (0, 95, -3).
    if (it->second.from < 0) {
        // Scene frame: centimetres, y up.
        *out = {100.0 * p.x(), 100.0 * p.z(), -100.0 * p.y()};
    } else {
        // Stays in the z-up frame, since the turn at Hips brings it upright: a joint 0.1 m above
        // its parent gets (0, 0, 10).
        const osg::Vec3f d = p - rest[static_cast<size_t>(it->second.from)];
        *out = {100.0 * d.x(), 100.0 * d.y(), 100.0 * d.z()};
    }
    return true;
}

void buildFbxTemplateRig(fbx::Scene& scene, const JointPositionTable& rest)
{
    std::map<std::string, fbx::Node*> nodes;
    for (const FbxRigJoint& joint : fbxRigJoints()) {
        fbx::Node* parent = joint.parent.empty() ? nullptr : nodes[joint.parent];
        fbx::Node* node = scene.createNode(joint.name, fbx::NodeType::LimbNode, parent);
        fbx::Vec3 t;
        if (fbxRigTranslation(joint.name, rest, &t))
            node->setLclTranslation(t);
        node->setRotationOrder(0);
        if (joint.name == "Hips") {
            // This is the same turn, (x, y, z) to (x, z, -y), that fbxRigTranslation applies to
            // the Hips position. Without it the z-up offsets below would lie on their side in the
            // y-up scene.
            node->setPreRotation({-90.0, 0.0, 0.0});
            node->setRotationActive(true);
        }
        nodes[joint.name] = node;
    }
    fbx::AnimStack* stack = scene.createAnimStack("Take 001");
    scene.createAnimLayer(stack, "BaseLayer");
}

std::string fbxRigNodeName(const std::string& joint, const ExportOptions& options)
{
    if (options.naming == SkeletonNaming::Own)
        return joint;
    // Hips and Spine both give bone 0, so under another naming the samples of the two joints reach
    // one shared node.
    return skeletonBoneName(options.naming, joint == "Hips" ? 0 : exportJointBone(joint));
}

void buildFbxExportRig(fbx::Scene& scene, const JointPositionTable& rest, const ExportOptions& options)
{
    const bool own = options.naming == SkeletonNaming::Own;
    const double scale = options.centimetres ? 1.0 : 0.01;
    std::map<std::string, fbx::Node*> nodes;
    for (const FbxRigJoint& joint : fbxRigJoints()) {
        const bool hips = joint.name == "Hips";
        if (!own && joint.name == "Spine")
            continue;   // the pelvis is the root's node
        fbx::Vec3 t;
        // A short rest table makes this skip all the joints, and the scene then gets just its
        // stack and layer.
        if (!fbxRigTranslation(joint.name, rest, &t))
            continue;
        // Undoes the mapping of the Hips position: (0, 95, -3) becomes (0, 3, 95).
        if (hips && !options.yUp)
            t = {t.x, -t.z, t.y};   // back from the scene's y up to our z up
        fbx::Node* parent = nullptr;
        // Spine1 and both upper legs name Spine as their parent; where Spine is left out they hang
        // on Hips, which is at the same place.
        if (!joint.parent.empty())
            parent = nodes[own || joint.parent != "Spine" ? joint.parent : "Hips"];
        fbx::Node* node = scene.createNode(fbxRigNodeName(joint.name, options), fbx::NodeType::LimbNode, parent);
        node->setLclTranslation({t.x * scale, t.y * scale, t.z * scale});
        node->setRotationOrder(0);
        if (hips) {
            node->setPreRotation({options.yUp ? -90.0 : 0.0, 0.0, 0.0});
            node->setRotationActive(true);
        }
        nodes[joint.name] = node;
    }
    if (!options.yUp)
        scene.globalSettings().setAxisSystem({2, 1, 1, -1, 0, 1});
    // The factor is centimetres per unit, so a hip height stored as 0.95 is read as 95 cm.
    if (!options.centimetres)
        scene.globalSettings().setUnitScaleFactor(100.0);
    fbx::AnimStack* stack = scene.createAnimStack("Take 001");
    scene.createAnimLayer(stack, "BaseLayer");
}

// Searches by our own joint names and sets centimetre offsets, with no regard to export options.
// Rotations and nodes outside the rig are left as they are. A result of 54 means the full rig was
// found; 0 can mean a short rest table as well as a scene without these names.
int fitFbxRigToRest(fbx::Scene& scene, const JointPositionTable& rest)
{
    int count = 0;
    for (const FbxRigJoint& joint : fbxRigJoints()) {
        fbx::Node* node = scene.findNode(joint.name);
        fbx::Vec3 t;
        if (node && fbxRigTranslation(joint.name, rest, &t)) {
            node->setLclTranslation(t);
            ++count;
        }
    }
    return count;
}

bool writeDefaultFbxTemplate(const std::string& path, std::string* error)
{
    JointPositionTable rest;
    initDefaultJointPositions(rest);
    fbx::Scene scene;
    buildFbxTemplateRig(scene, rest);
    fbx::WriteOptions options;
    options.stampCurrentTime = false;   // the same skeleton always gives the same bytes
    return fbx::writeBinary(scene, path, error, options);
}
