#pragma once
// The FBX template rig of the export: the 54 export joints as a skeleton built from a rest
// skeleton (the same joints and offsets as the BVH writer's hierarchy), with one empty animation
// stack and layer. "Hips" sits at the rest hip position in the scene's frame (centimetres, y up)
// and turns its children into the actor's frame (z up) with a -90 degree X pre-rotation, so the
// joints below it take the actor's local rotations unchanged; "Spine" (the root rotation) sits on
// it, the legs and the spine chain below "Spine", both shoulders below "Neck". Pure functions.

#include "export/ExportOptions.h"
#include "solver/BoneLengths.h"
#include "platform/fbx/fbxscene.h"

#include <string>
#include <vector>

struct FbxRigJoint
{
    std::string name;
    std::string parent;   // empty for "Hips"
};

/// The 54 joints in creation order with their parents.
const std::vector<FbxRigJoint>& fbxRigJoints();

/// Local translation of a rig joint from the 66 rest joints (metres, z up): Hips in the scene's
/// frame (cm, y up), every other joint relative to its parent in the actor's frame (cm, z up).
/// False for a name outside the rig or a short table.
bool fbxRigTranslation(const std::string& name, const JointPositionTable& rest, fbx::Vec3* out);

/// Fills an empty scene with the rig, the stack "Take 001" and its layer "BaseLayer".
void buildFbxTemplateRig(fbx::Scene& scene, const JointPositionTable& rest);

/// The rig for export options other than the defaults, with the stack and layer of the template:
/// under our naming the template's 54 joints; under another naming its 53 bones, the pelvis (no
/// "Hips" above it) taking the root's translation and pre-rotation, so the root motion sits on the
/// bone that every humanoid tool takes for the hips. Lengths in the options' unit; with Z up the
/// root has no pre-rotation and the scene declares a Z-up axis system; metres are declared as the
/// scene's unit.
void buildFbxExportRig(fbx::Scene& scene, const JointPositionTable& rest, const ExportOptions& options);

/// Name of an export joint's node in the rig of these options: under our naming the joint's own
/// name; under another naming the bone's name, "Hips" naming the pelvis node. Empty when unknown.
std::string fbxRigNodeName(const std::string& joint, const ExportOptions& options);

/// Sets the local translations of the rig's nodes found in scene from rest; returns how many.
int fitFbxRigToRest(fbx::Scene& scene, const JointPositionTable& rest);

/// Writes the rig of the default rest skeleton as binary FBX to path.
bool writeDefaultFbxTemplate(const std::string& path, std::string* error);
