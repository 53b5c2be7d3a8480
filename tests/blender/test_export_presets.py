# Blender's own importers read the exports of the naming presets (written by
# blender_export_presets into the folder given after "--"):
# - every preset's BVH imports with the preset's joint names, and the Unity humanoid BVH moves
#   exactly as the default BVH: every joint's angles within 0.01 degree on every frame, the same
#   root path;
# - every preset's FBX imports with the preset's joint names and puts every joint where the
#   default FBX puts it, also from the Unity FBX in metres and Z up.
# Exit status 1 (through Blender's --python-exit-code) on the first failed check list.
import builtins
import json
import math
import os
import sys

import bpy

folder = sys.argv[sys.argv.index("--") + 1]
with open(os.path.join(folder, "names.json")) as f:
    names = json.load(f)
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def imported(run):
    """The armature object that run() adds to the scene."""
    before = set(bpy.data.objects)
    run()
    added = [o for o in bpy.data.objects if o not in before and o.type == 'ARMATURE']
    if len(added) != 1:
        raise RuntimeError("expected one armature, got %d" % len(added))
    return added[0]


def open_without_universal_newlines(file, mode='r', *args, **kwargs):
    return builtins.open(file, mode.replace('U', ''), *args, **kwargs)


def import_bvh(name):
    # Blender 3.4's BVH importer opens files in mode 'rU', which Python 3.11 no longer accepts:
    # its module gets an open() that drops the 'U' (the text is read the same way).
    from io_anim_bvh import import_bvh as importer
    importer.open = open_without_universal_newlines
    path = os.path.join(folder, name)
    return imported(lambda: bpy.ops.import_anim.bvh(filepath=path, update_scene_fps=True,
                                                    update_scene_duration=True))


def import_fbx(name):
    path = os.path.join(folder, name)
    return imported(lambda: bpy.ops.import_scene.fbx(filepath=path))


def bone_names(armature):
    return {b.name for b in armature.data.bones}


def check_bvh():
    scene = bpy.context.scene
    default = import_bvh("default.bvh")
    armatures = {}
    for key in ("unity", "mixamo", "mannequin"):
        armatures[key] = import_bvh(key + ".bvh")
        got = bone_names(armatures[key])
        check(got == set(names[key]), "%s BVH bone names: %s" % (key, sorted(got ^ set(names[key]))[:8]))
    unity = armatures["unity"]
    check(unity.data.bones[0].name == names["unity"][0], "the Unity BVH's root is %s" % unity.data.bones[0].name)
    frames = range(scene.frame_start, scene.frame_end + 1)
    check(len(frames) >= 40, "only %d frames imported" % len(frames))
    worst = 0.0
    worst_root = 0.0
    for frame in frames:
        scene.frame_set(frame)
        for own, other in zip(names["own"], names["unity"]):
            a = default.pose.bones[own].matrix_basis
            b = unity.pose.bones[other].matrix_basis
            angle = math.degrees(a.to_quaternion().rotation_difference(b.to_quaternion()).angle)
            worst = max(worst, min(angle, 360.0 - angle))
        root = (default.pose.bones[names["own"][0]].location - unity.pose.bones[names["unity"][0]].location).length
        worst_root = max(worst_root, root)
    print("BVH: largest joint angle difference %.6f degrees, root %.6f" % (worst, worst_root))
    check(worst < 0.01, "Unity BVH joint angles differ by %.6f degrees" % worst)
    check(worst_root < 1e-4, "Unity BVH root moves %.6f away" % worst_root)


def joint_positions(armature, bones):
    return [armature.matrix_world @ armature.pose.bones[name].head for name in bones]


def check_fbx():
    scene = bpy.context.scene
    default = import_fbx("default.fbx")
    others = {}
    for key, file in (("unity", "unity.fbx"), ("mixamo", "mixamo.fbx"), ("mannequin", "mannequin.fbx"),
                      ("unity", "unity_m_z.fbx")):
        armature = import_fbx(file)
        check(bone_names(armature) == set(names[key]),
              "%s bone names: %s" % (file, sorted(bone_names(armature) ^ set(names[key]))[:8]))
        others[file] = (key, armature)
    worst = {}
    for frame in (1, 7, 19, 33, 45):
        scene.frame_set(frame)
        expected = joint_positions(default, names["ownFbx"])
        for file, (key, armature) in others.items():
            got = joint_positions(armature, names[key])
            far = max((g - e).length for g, e in zip(got, expected))
            worst[file] = max(worst.get(file, 0.0), far)
    for file, far in worst.items():
        print("FBX %s: joints at most %.6f m from the default's" % (file, far))
        check(far < 1e-4, "%s joints up to %.6f m from the default's" % (file, far))
    moved = max((a - b).length for a, b in zip(joint_positions(default, names["ownFbx"]),
                                                [default.matrix_world @ b.head_local for b in
                                                 (default.data.bones[n] for n in names["ownFbx"])]))
    check(moved > 0.05, "the default FBX does not move (%.4f)" % moved)


bpy.ops.wm.read_factory_settings(use_empty=True)
check_bvh()
bpy.ops.wm.read_factory_settings(use_empty=True)
check_fbx()
if failures:
    for message in failures:
        print("FAIL:", message)
    sys.exit(1)
print("export presets: all checks passed")
