/*
 * Gives each of the 53 bones a name in several naming schemes and maps the bones onto a humanoid
 * skeleton with parents. One template fills every scheme from short word lists and small functions
 * that place the side and finger words, so all schemes share the same bone positions. Lookups by
 * key, by bone and by name read those prebuilt tables and answer bad input with an empty text,
 * false or -1. The humanoid table has its own order, and humanoidBoneOf() leads from a bone
 * position into it.
 */
#include "core/tables/SkeletonNamings.h"

#include "core/tables/TableInit.h"

namespace {

// The order of the fingers is the order of the phalanges in the bone tables, three bones each. All
// three finger lists must keep it, because buildNames() passes the finger as an index.
const char* const kFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
const char* const kHumanoidFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kHumanoidPhalanges[3] = {"Proximal", "Intermediate", "Distal"};
const char* const kMannequinFingers[5] = {"thumb", "index", "middle", "ring", "pinky"};

// Bone positions of one side's arm and leg (right first).
constexpr int kShoulder[2] = {7, 26};
// Each finger block starts right after the four arm bones of its side: 7 + 4 = 11 and 26 + 4 = 30.
constexpr int kFingerBase[2] = {11, 30};
constexpr int kUpperLeg[2] = {45, 49};

using Names = std::array<std::string, SkeletonBoneCount>;

// Fills one naming: the spine and head names, then per side the arm, the fingers and the leg.
// `side(right, text)` puts the side into a name ("Right" + text, or text + "_r").
template <typename SideName, typename FingerName>
Names buildNames(const std::array<const char*, 7>& axial, const std::array<const char*, 4>& arm,
                 const std::array<const char*, 4>& leg, SideName side, FingerName finger)
{
    // Seven axial names plus two sides of 4 arm, 4 leg and 15 finger names make 7 + 2 * 23 = 53,
    // so no entry is left empty.
    Names names;
    for (int i = 0; i < 7; ++i)
        names[static_cast<size_t>(i)] = axial[static_cast<size_t>(i)];
    for (int s = 0; s < 2; ++s) {
        const bool right = s == 0;
        for (int i = 0; i < 4; ++i) {
            names[static_cast<size_t>(kShoulder[s] + i)] = side(right, arm[static_cast<size_t>(i)]);
            names[static_cast<size_t>(kUpperLeg[s] + i)] = side(right, leg[static_cast<size_t>(i)]);
        }
        // k counts phalanges, with k / 3 the finger and k % 3 the phalanx, both from 0. For the
        // right hand k = 7 is finger 2, phalanx 1, which is bone 18, "RightHandMiddle2" in the
        // first scheme.
        for (int k = 0; k < 15; ++k)
            names[static_cast<size_t>(kFingerBase[s] + k)] = finger(right, k / 3, k % 3);
    }
    return names;
}

std::string leading(bool right, const char* text)
{
    return std::string(right ? "Right" : "Left") + text;
}

// The index into this array is the value of SkeletonNaming and also the index into kKeys, so a new
// scheme needs its enum value, key and entry at the same number.
const std::array<Names, SkeletonNamingCount> kNames KINO_TABLE_INIT = [] {
    std::array<Names, SkeletonNamingCount> all;
    all[0] = buildNames({"Hips", "Spine1", "Spine2", "Spine3", "Spine4", "Neck", "Head"},
                        {"Shoulder", "Arm", "ForeArm", "Hand"}, {"UpLeg", "Leg", "Foot", "ToeBase"},
                        leading, [](bool right, int f, int p) {
                            return leading(right, "Hand") + kFingers[f] + std::to_string(p + 1);
                        });
    // Bone 2 gets the extra name "SpineL3" because the humanoid table has no bone of its own for
    // it: there, bones 1 and 2 together are "Spine". Finger names leave out "Hand", as in
    // "RightThumbProximal".
    all[1] = buildNames({"Hips", "Spine", "SpineL3", "Chest", "UpperChest", "Neck", "Head"},
                        {"Shoulder", "UpperArm", "LowerArm", "Hand"},
                        {"UpperLeg", "LowerLeg", "Foot", "Toes"}, leading,
                        [](bool right, int f, int p) {
                            return leading(right, kHumanoidFingers[f]) + kHumanoidPhalanges[p];
                        });
    Names mixamo = buildNames({"Hips", "Spine", "SpineL3", "Spine1", "Spine2", "Neck", "Head"},
                              {"Shoulder", "Arm", "ForeArm", "Hand"},
                              {"UpLeg", "Leg", "Foot", "ToeBase"}, leading,
                              [](bool right, int f, int p) {
                                  return leading(right, "Hand") + kFingers[f] + std::to_string(p + 1);
                              });
    // The prefix is added once the whole scheme is built, so it reaches the spine names as well,
    // which do not pass through the side function.
    for (std::string& name : mixamo)
        name = "mixamorig:" + name;
    all[2] = mixamo;
    // The side goes to the end here, after the phalanx number: "thumb_01_r", "upperarm_l". This is
    // why the side is a function and not a fixed prefix.
    all[3] = buildNames({"pelvis", "spine_01", "spine_l3", "spine_02", "spine_03", "neck_01", "head"},
                        {"clavicle", "upperarm", "lowerarm", "hand"}, {"thigh", "calf", "foot", "ball"},
                        [](bool right, const char* text) {
                            return std::string(text) + (right ? "_r" : "_l");
                        },
                        [](bool right, int f, int p) {
                            return std::string(kMannequinFingers[f]) + "_0" + std::to_string(p + 1) +
                                   (right ? "_r" : "_l");
                        });
    return all;
}();

const char* const kKeys[SkeletonNamingCount] = {"own", "unity", "mixamo", "mannequin"};

std::array<HumanoidBone, HumanoidBoneCount> buildHumanoid()
{
    std::array<HumanoidBone, HumanoidBoneCount> bones{};
    // Body: Hips, Spine (L5 and L3), Chest, UpperChest, Neck, Head; then each side's shoulder to
    // hand (parent UpperChest) and upper leg to toes (parent Hips).
    static const char* const body[22] = {
        "Hips", "Spine", "Chest", "UpperChest", "Neck", "Head",
        "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
        "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand",
        "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToes",
        "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToes"};
    static const int first[22] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 26, 27, 28, 29,
                                  45, 46, 47, 48, 49, 50, 51, 52};
    // Parents are indices into this humanoid table, not bone positions; -1 marks the root. Each
    // parent stands before its child, so a single forward pass can build up transforms.
    static const int parent[22] = {-1, 0, 1, 2, 3, 4, 3, 6, 7, 8, 3, 10, 11, 12,
                                   0, 14, 15, 16, 0, 18, 19, 20};
    // Only entry 1 spans two bones, 1 to 2; the others have equal first and last bones. From
    // "Chest" on, the humanoid index therefore differs from the bone position: index 2 is bone 3.
    for (int i = 0; i < 22; ++i)
        bones[static_cast<size_t>(i)] = {body[i], first[i], i == 1 ? 2 : first[i], parent[i]};
    // Fingers: right hand (parent RightHand, 9), then left hand (parent LeftHand, 13).
    static const char* const fingerNames[2][15] = {
        {"RightThumbProximal", "RightThumbIntermediate", "RightThumbDistal",
         "RightIndexProximal", "RightIndexIntermediate", "RightIndexDistal",
         "RightMiddleProximal", "RightMiddleIntermediate", "RightMiddleDistal",
         "RightRingProximal", "RightRingIntermediate", "RightRingDistal",
         "RightLittleProximal", "RightLittleIntermediate", "RightLittleDistal"},
        {"LeftThumbProximal", "LeftThumbIntermediate", "LeftThumbDistal",
         "LeftIndexProximal", "LeftIndexIntermediate", "LeftIndexDistal",
         "LeftMiddleProximal", "LeftMiddleIntermediate", "LeftMiddleDistal",
         "LeftRingProximal", "LeftRingIntermediate", "LeftRingDistal",
         "LeftLittleProximal", "LeftLittleIntermediate", "LeftLittleDistal"}};
    for (int s = 0; s < 2; ++s) {
        const int hand = s == 0 ? 9 : 13;
        for (int k = 0; k < 15; ++k) {
            // Fingers follow the 22 body entries, 15 per hand. For the left hand k = 4 gives index
            // 41, bone 34, "LeftIndexIntermediate" with parent 40. At k = 3 a new finger starts,
            // so its parent is the hand, 13.
            const int index = 22 + 15 * s + k;
            const int bone = kFingerBase[s] + k;
            bones[static_cast<size_t>(index)] = {fingerNames[s][k], bone, bone,
                                                 k % 3 == 0 ? hand : index - 1};
        }
    }
    return bones;
}

}  // namespace

const std::array<HumanoidBone, HumanoidBoneCount> HumanoidBones KINO_TABLE_INIT = buildHumanoid();

const char* skeletonNamingKey(SkeletonNaming naming)
{
    const int i = static_cast<int>(naming);
    // Returns a string literal, so the pointer stays valid for the whole run and must not be
    // freed.
    return i >= 0 && i < SkeletonNamingCount ? kKeys[i] : "";
}

bool skeletonNamingFromKey(const std::string& key, SkeletonNaming& naming)
{
    // The match is exact, including case. On false `naming` is left as it was, so a caller can set
    // its default beforehand.
    for (int i = 0; i < SkeletonNamingCount; ++i) {
        if (key == kKeys[i]) {
            naming = static_cast<SkeletonNaming>(i);
            return true;
        }
    }
    return false;
}

const std::string& skeletonBoneName(SkeletonNaming naming, int bone)
{
    // Static because a reference is returned: the empty text has to outlive the call.
    static const std::string empty;
    const int i = static_cast<int>(naming);
    if (i < 0 || i >= SkeletonNamingCount || bone < 0 || bone >= SkeletonBoneCount)
        return empty;
    return kNames[static_cast<size_t>(i)][static_cast<size_t>(bone)];
}

int skeletonBoneByName(SkeletonNaming naming, const std::string& name)
{
    for (int bone = 0; bone < SkeletonBoneCount; ++bone) {
        // The test for an empty name matters when `naming` is out of range: every bone name is
        // then empty, and an empty search text would otherwise match bone 0. Prefixes count, so
        // "Hips" is not found where the scheme says "mixamorig:Hips".
        if (skeletonBoneName(naming, bone) == name && !name.empty())
            return bone;
    }
    return -1;
}

std::string skeletonEndSiteName(SkeletonNaming naming, int bone)
{
    const std::string& name = skeletonBoneName(naming, bone);
    // Keeps a bad naming or bone as empty text instead of returning a bare suffix.
    if (name.empty())
        return name;
    // Bone 6 gives "HeadNub" in the first scheme. Whether the bone really ends a chain is not
    // checked, so the caller has to choose the bones.
    if (naming != SkeletonNaming::Mannequin)
        return name + "Nub";
    // "thumb_03_r" -> "thumb_03_r_end"
    return name + "_end";
}

int humanoidBoneOf(int bone)
{
    for (int i = 0; i < HumanoidBoneCount; ++i) {
        const HumanoidBone& h = HumanoidBones[static_cast<size_t>(i)];
        // The range test sends both bones 1 and 2 to entry 1, while bone 3 gives 2 and bone 26
        // gives 10. The ranges cover 0-52 without overlap, so only positions outside that give -1.
        if (bone >= h.firstBone && bone <= h.lastBone)
            return i;
    }
    return -1;
}
