#pragma once
// The FBX template rig of the export: the 54 export joints as a skeleton built from a rest
// skeleton (the same joints and offsets as the BVH writer's hierarchy), with one empty animation
// stack and layer. "Hips" sits at the rest hip position in the scene's frame (centimetres, y up)
// and turns its children into the actor's frame (z up) with a -90 degree X pre-rotation, so the
// joints below it take the actor's local rotations unchanged; "Spine" (the root rotation) sits on
// it, the legs and the spine chain below "Spine", both shoulders below "Neck". Pure functions.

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

/// Sets the local translations of the rig's nodes found in scene from rest; returns how many.
int fitFbxRigToRest(fbx::Scene& scene, const JointPositionTable& rest);

/// Writes the rig of the default rest skeleton as binary FBX to path.
bool writeDefaultFbxTemplate(const std::string& path, std::string* error);
