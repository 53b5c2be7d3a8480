/*
 * Poses several actors step by step on one scene clock and writes them to a single file. Each
 * actor gets a sink that its source first fills with the rest joints and then with bone samples at
 * every step. For FBX the samples become keys in a rig per actor, and the rigs are merged into the
 * first one at the end; for glTF and C3D they are gathered into a pose that goes to the shared
 * writer. The rest joints must be in the sinks before the glTF or C3D writer is begun, since its
 * actor list is built from them.
 */
#include "export/SceneExport.h"

#include "export/C3dWriter.h"
#include "export/ExportAdapters.h"
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/GltfWriter.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

bool sceneIsFbx(int type) { return type >= 2 && type <= 7; }
bool sceneIsGltf(int type) { return type == 9 || type == 10; }

// One actor's end of the export pass: its rest joints, its FBX rig's header calls and keys, and
// the pose of each step (for glTF and C3D). Every sample is stamped with the scene step's time.
class ActorSink : public ExportSink
{
public:
    bool openOutput(const JointPositionTable& restJoints) override
    {
        // Kept for FBX too, though only the glTF and C3D set-up in exportScene reads it back.
        rest = restJoints;
        if (fbx && !fbx->open(restJoints)) {
            error = fbx->writer().errorText();
            return false;
        }
        return true;
    }
    void writeHeader(const JointPositionTable&, const BoneSample& joint, bool, const double&, int, double) override
    {
        // The duration passed in is ignored in favour of the scene's, so every rig's header covers
        // the same span whatever the length of its take.
        if (fbx)
            fbx->writeHeader(joint, sceneDurationS);
    }
    void recordData(BoneSample& sample) override
    {
        // The incoming time is replaced by the scene step's, which puts the keys of actors with
        // different placements on one clock. exportScene has to set stepTimeS before it asks the
        // source for a frame.
        sample.time = stepTimeS;
        if (fbx)
            fbx->recordData(sample);
        else
            poses.add(sample.name, sample.time, sample.rotation, sample.position);
    }

    JointPositionTable rest;
    exportFileToFbx* fbx = nullptr;
    ExportPoseCollector poses;
    double stepTimeS = 0.0;
    double sceneDurationS = 0.0;
    std::string error;
};

// The rig of one actor's scene copied into `target` under a node of the actor's name, every node
// named "<actor>:<name>", with its curves (of the first stack's first layer).
void copyRig(fbx::Scene& target, fbx::AnimLayer* targetLayer, const fbx::Scene& source, const std::string& actor)
{
    fbx::Node* group = target.createNode(actor, fbx::NodeType::Null);
    std::map<const fbx::Node*, fbx::Node*> copies;
    std::vector<std::pair<const fbx::Node*, fbx::Node*>> queue;   // source node, its copy's parent
    for (int i = 0; i < source.rootNode()->childCount(); ++i)
        queue.emplace_back(source.rootNode()->child(i), group);
    // Breadth first, so a parent's copy exists before its children are queued with it. The loop
    // goes by index because emplace_back may move the queue's storage while it is being walked.
    for (size_t q = 0; q < queue.size(); ++q) {
        const fbx::Node* from = queue[q].first;
        const std::string name = actor + ":" + from->name();
        fbx::Node* to = target.addNode(0, name, from->modelType());
        if (from->hasAttribute())
            target.setNodeAttribute(to, 0, name, from->attributeType(), from->attributeTypeFlags());
        to->properties() = from->properties();
        to->attributeProperties() = from->attributeProperties();
        target.setParent(to, queue[q].second);
        copies[from] = to;
        for (int i = 0; i < from->childCount(); ++i)
            queue.emplace_back(from->child(i), to);
    }
    const fbx::AnimStack* stack = source.animStackCount() > 0 ? source.animStack(0) : nullptr;
    const fbx::AnimLayer* layer = stack && stack->layerCount() > 0 ? stack->layer(0) : nullptr;
    if (!layer || !targetLayer)
        return;
    for (int c = 0; c < layer->curveNodeCount(); ++c) {
        const fbx::AnimCurveNode* curveNode = layer->curveNode(c);
        // A curve node is matched to its copy through the source node; one whose node was not
        // reached from the root has no copy and is left out.
        const auto it = copies.find(curveNode->node());
        if (it == copies.end())
            continue;
        for (const auto& channel : curveNode->curves()) {
            fbx::AnimCurve* to = it->second->curve(targetLayer, curveNode->nodeProperty(), channel.first, true);
            to->setKeys(channel.second->times(), channel.second->values(), channel.second->attrFlags());
            to->setDefaultValue(channel.second->defaultValue());
        }
    }
}

// Every actor's rig in the first actor's scene; the first actor's own nodes are moved under a node
// of its name and renamed so too.
void mergeRigs(std::vector<std::unique_ptr<exportFileToFbx>>& rigs, const std::vector<SceneExportActor>& actors)
{
    fbx::Scene& target = *rigs.front()->writer().scene();
    fbx::AnimStack* stack = target.animStackCount() > 0 ? target.animStack(0) : nullptr;
    fbx::AnimLayer* layer = stack && stack->layerCount() > 0 ? stack->layer(0) : nullptr;
    // The top nodes are listed before the group is created and before setParent changes the root's
    // children, so the group is not moved under itself and no node is skipped.
    std::vector<fbx::Node*> own;
    for (int i = 0; i < target.rootNode()->childCount(); ++i)
        own.push_back(target.rootNode()->child(i));
    fbx::Node* group = target.createNode(actors.front().name, fbx::NodeType::Null);
    for (fbx::Node* node : own)
        target.setParent(node, group);
    // This renaming runs over the whole scene and therefore has to come before copyRig adds the
    // other actors, whose nodes would otherwise get the first actor's name in front of their own.
    for (int i = 0; i < target.nodeCount(); ++i) {
        fbx::Node* node = target.node(i);
        if (node != group)
            node->setName(actors.front().name + ":" + node->name());
    }
    for (size_t a = 1; a < rigs.size(); ++a)
        copyRig(target, layer, *rigs[a]->writer().scene(), actors[a].name);
}

// Writes what the frames were handed to: the glTF document, the C3D file or the merged FBX rigs.
bool writeSceneFile(int type, const std::string& path, GltfWriter& gltf, C3dWriter& c3d,
                    std::vector<std::unique_ptr<exportFileToFbx>>& rigs, const std::vector<SceneExportActor>& actors,
                    std::string& error)
{
    bool ok = false;
    if (sceneIsGltf(type)) {
        ok = gltf.write(path, type == 9);
        error = gltf.errorText();
    } else if (type == 8) {
        ok = c3d.close();
        error = c3d.errorText();
    } else {
        // Every rig is finished before the merge, because copyRig reads nodes and keys straight
        // from the other rigs' scenes.
        for (auto& rig : rigs) {
            rig->writer().endModify();
            rig->writer().finishScene();
        }
        mergeRigs(rigs, actors);
        ok = rigs.front()->writer().writeScene(path);
        // The error text is fetched before the rigs are aborted. Only the first rig is written, as
        // it now holds all the actors.
        error = rigs.front()->writer().errorText();
        for (auto& rig : rigs)
            rig->abort();
    }
    return ok;
}

}  // namespace

bool sceneExportSupports(int exportType) { return exportType >= 2 && exportType <= 10; }

bool exportScene(const std::vector<SceneExportActor>& actors, const SceneExportRequest& request,
                 const std::function<void(int)>& progress, const std::atomic<bool>* cancel, std::string& error)
{
    const int type = request.exportType;
    if (!sceneExportSupports(type)) {
        error = type == 0 || type == 1 ? "a BVH file holds one skeleton: a scene cannot be written as BVH"
                                       : "this file type cannot hold a scene";
        return false;
    }
    if (actors.empty()) {
        error = "no actor in the scene";
        return false;
    }
    const double rate = request.rate;
    // Written as a negated comparison so that a NaN rate is refused as well; the finite check then
    // catches infinity.
    if (!(rate > 0.0) || !std::isfinite(rate) || !std::isfinite(request.beginS) || !std::isfinite(request.endS)
        || request.endS < request.beginS) {
        error = "the scene's range or rate is not valid";
        return false;
    }
    const double step = 1.0 / rate;
    const double begin = request.beginS, end = request.endS;
    const int frameCount = exportStepCount(begin, end, step);

    // Sized once and never grown, so the sinks stay in place while the sources fill them. The rigs
    // are held by pointer for the same reason: sink.fbx must remain valid when the rigs vector
    // grows.
    std::vector<ActorSink> sinks(actors.size());
    std::vector<std::unique_ptr<exportFileToFbx>> rigs;
    for (size_t a = 0; a < actors.size(); ++a) {
        ActorSink& sink = sinks[a];
        sink.sceneDurationS = end - begin;
        if (sceneIsFbx(type)) {
            rigs.push_back(std::make_unique<exportFileToFbx>());
            exportFileToFbx& rig = *rigs.back();
            rig.setFormat(exportTypeNames[size_t(type)]);
            rig.writer().setFrameRate(rate);
            rig.writer().setOptions(request.options);
            QString reason;
            if (!rig.writer().canWriteFormat(&reason)) {
                error = reason.toStdString();
                return false;
            }
            sink.fbx = &rig;
        }
        ExportSource* source = actors[a].source;
        if (!source) {
            error = actors[a].name + ": nothing to export";
            return false;
        }
        source->setExportFrameRate(rate);
        // Called with the whole take's range but the scene's step count; the frames themselves are
        // requested one at a time in the loop below.
        if (!source->exportAnimationData(0.0, actors[a].durationS, frameCount, sink)) {
            error = actors[a].name + ": " + (sink.error.empty() ? std::string("nothing to export") : sink.error);
            return false;
        }
    }

    GltfWriter gltf;
    C3dWriter c3d;
    if (sceneIsGltf(type)) {
        std::vector<GltfWriter::SceneActor> list;
        for (size_t a = 0; a < actors.size(); ++a) {
            GltfWriter::SceneActor s;
            s.rest = sinks[a].rest;
            s.name = actors[a].name;
            // Scene times are shifted to the export's start and cut to its range. With begin 2,
            // end 10 and a take lying from 1.5 to 7, the actor is recorded from 0 to 5.
            s.recordedFromS = std::clamp(actors[a].placement.startS - begin, 0.0, end - begin);
            s.recordedToS = std::clamp(actors[a].placement.endS - begin, 0.0, end - begin);
            list.push_back(s);
        }
        gltf.beginScene(list, request.options.naming, request.sceneName, frameCount);
        gltf.setTakeStart(request.originUtcMs, request.timecodeRate, begin);
    } else if (type == 8) {
        if (!c3d.open(request.path)) {
            error = c3d.errorText();
            return false;
        }
        std::vector<C3dWriter::SceneActor> list;
        for (size_t a = 0; a < actors.size(); ++a)
            list.push_back({sinks[a].rest, actors[a].name});
        c3d.beginScene(list, request.options.naming, rate, frameCount);
    }

    // Kept across steps: when a collector returns no pose, the actor's previous one is used again,
    // so each actor still delivers a pose at every step.
    std::vector<ExportPose> poses(actors.size());
    // One flag per actor, refreshed at each step and used by C3D. The tolerance absorbs rounding
    // in the step times: at 100 steps a second it is 0.001 s, so a take ending at 5.0 still counts
    // at 5.0005. Step 0 counts for every actor.
    std::vector<bool> recorded(actors.size(), true);
    int lastPercent = -1;
    for (int index = 0; index < frameCount; ++index) {
        if (cancel && cancel->load()) {
            c3d.abort();
            error = "cancelled";
            return false;
        }
        const double t = exportStepTime(begin, end, step, index);
        for (size_t a = 0; a < actors.size(); ++a) {
            const SceneExportActor& actor = actors[a];
            ActorSink& sink = sinks[a];
            // Relative to the export's start, so the first key lies at 0 even when the range
            // begins later in the scene.
            sink.stepTimeS = t - begin;
            actor.source->exportFrameAtTime(sceneTakeTime(actor.placement, actor.durationS, t), index == 0, sink);
            // Within a tenth of a step of its ends an actor counts as recorded.
            recorded[a] = index == 0 || (t >= actor.placement.startS - 0.1 * step && t <= actor.placement.endS + 0.1 * step);
            // With a rig, recordData has already stored the keys and the collector stays empty.
            if (sink.fbx)
                continue;
            if (const ExportPose* pose = sink.poses.finish())
                poses[a] = *pose;
            if (sceneIsGltf(type))
                gltf.addFrame(a, poses[a]);
        }
        // C3D takes the poses of all actors in one call, so it has to wait until the inner loop
        // has finished the step.
        if (type == 8)
            c3d.addSceneFrame(poses, recorded);
        // Held at 99 until the file is written; the final 100 is sent only on success. With 201
        // steps, index 50 gives 100 * 50 / 200 = 25. A single step gives 0, which also avoids
        // dividing by zero.
        const int percent = frameCount > 1 ? int(std::min<long long>(99, 100LL * index / (frameCount - 1))) : 0;
        if (progress && percent > lastPercent)
            progress(percent);
        lastPercent = std::max(lastPercent, percent);
    }

    bool ok = writeSceneFile(type, request.path, gltf, c3d, rigs, actors, error);
    if (ok) {
        error.clear();
        if (progress)
            progress(100);
    }
    return ok;
}
