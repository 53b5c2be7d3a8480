# Run inside Blender: imports a scene export of two actors with Blender's own glTF importer and
# checks one armature per actor, named after it, the frame count of the longer take, and each
# actor's hips at three instants against the hips of the actor's own export (imported afterwards).
#   blender -b --factory-startup --python blender_scene_check.py -- <scene.glb> <rate>
#       <actor> <own export .glb> <frames of its take> <offset in frames> [<actor> ...]
import sys

import bpy

try:
    import numpy
    # Blender 3.4's glTF importer still names numpy.bool, which newer numpy releases dropped.
    if "bool" not in numpy.__dict__:
        numpy.bool = bool
except ImportError:
    pass

TOLERANCE_M = 0.001


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def clear():
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    for a in list(bpy.data.actions):
        bpy.data.actions.remove(a)


def armatures():
    return [o for o in bpy.data.objects if o.type == 'ARMATURE']


def hips_at(arm, frame):
    bpy.context.scene.frame_set(frame)
    bone = arm.pose.bones[0]
    while bone.parent is not None:
        bone = bone.parent
    return arm.matrix_world @ bone.head


def frames_of(arm):
    data = arm.animation_data
    action = data.action if data and data.action else None
    if action is None and data:
        for track in data.nla_tracks:
            for strip in track.strips:
                action = strip.action
    if action is None:
        fail(arm.name + " has no animation")
    start, end = action.frame_range
    return int(round(end - start)) + 1, action


def main():
    argv = sys.argv[sys.argv.index("--") + 1:]
    scene_file, rate = argv[0], int(argv[1])
    actors = [argv[i:i + 4] for i in range(2, len(argv), 4)]
    bpy.context.scene.render.fps = rate
    clear()
    bpy.ops.import_scene.gltf(filepath=scene_file)
    found = {a.name: a for a in armatures()}
    print("armatures: " + ", ".join(sorted(found)))
    names = [a[0] for a in actors]
    if sorted(found) != sorted(names):
        fail("armatures %s, expected %s" % (sorted(found), sorted(names)))
    longest = max(int(a[2]) for a in actors)
    for name in names:
        count, _ = frames_of(found[name])
        print("%s: %d frames" % (name, count))
        if count != longest:
            fail("%s has %d frames, the longer take %d" % (name, count, longest))
    # Hips of each actor at three instants of its take, then the same from its own export.
    picked = {}
    for name, own, frames, offset in actors:
        frames, offset = int(frames), int(offset)
        instants = [frames // 4, frames // 2, (3 * frames) // 4]
        picked[name] = [(f, hips_at(found[name], 1 + offset + f).copy()) for f in instants]
    for name, own, frames, offset in actors:
        clear()
        bpy.ops.import_scene.gltf(filepath=own)
        arm = armatures()[0]
        for f, seen in picked[name]:
            expected = hips_at(arm, 1 + f)
            d = (seen - expected).length
            print("%s frame %d: hips %s, own export %s, %.6f m apart" % (name, f, tuple(seen), tuple(expected), d))
            if d > TOLERANCE_M:
                fail("%s frame %d: the hips lie %.4f m from its own export's" % (name, f, d))
    print("OK")


main()
