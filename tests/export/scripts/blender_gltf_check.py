# Run inside Blender: imports a glTF export with Blender's own importer, checks the armature and the
# skinned mesh, and that its knee and elbow angles agree on every frame with the BVH export of the
# same take (read by bvh_joints.py beside this script).
#   blender -b --factory-startup --python blender_gltf_check.py -- <file.glb> <file.bvh> [png]
import math
import sys

import os

import bpy
from mathutils import Vector

try:
    import numpy
    # Blender 3.4's glTF importer still names numpy.bool, which newer numpy releases dropped.
    if "bool" not in numpy.__dict__:
        numpy.bool = bool
except ImportError:
    pass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bvh_joints  # noqa: E402

TOLERANCE_DEG = 0.5
# (upper, middle, lower) joints of each angle, in the BVH's (and our own naming's) names.
ANGLES = {
    "right knee": ("RightUpLeg", "RightLeg", "RightFoot"),
    "left knee": ("LeftUpLeg", "LeftLeg", "LeftFoot"),
    "right elbow": ("RightArm", "RightForeArm", "RightHand"),
    "left elbow": ("LeftArm", "LeftForeArm", "LeftHand"),
}


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def armatures_before():
    return {o.name for o in bpy.data.objects if o.type == 'ARMATURE'}


def new_armature(before):
    found = [o for o in bpy.data.objects if o.type == 'ARMATURE' and o.name not in before]
    if len(found) != 1:
        fail("expected one new armature, found %d" % len(found))
    return found[0]


def action_of(obj):
    data = obj.animation_data
    if data is None:
        fail(obj.name + " has no animation")
    if data.action is None:
        for track in data.nla_tracks:
            for strip in track.strips:
                data.action = strip.action
                break
            if data.action:
                break
        for track in list(data.nla_tracks):
            data.nla_tracks.remove(track)
    if data.action is None:
        fail(obj.name + " has no action")
    return data.action


def joint(obj, name):
    bone = obj.pose.bones.get(name)
    if bone is None:
        fail("%s has no bone %s" % (obj.name, name))
    return obj.matrix_world @ bone.head


def angle_of(a, b, c):
    u, v = Vector(b) - Vector(a), Vector(c) - Vector(b)
    if u.length == 0 or v.length == 0:
        return 0.0
    return math.degrees(u.angle(v))


def angle(obj, names):
    return angle_of(*(joint(obj, n) for n in names))


def main():
    argv = sys.argv[sys.argv.index("--") + 1:]
    glb, bvh = argv[0], argv[1]
    for o in list(bpy.data.objects):
        bpy.data.objects.remove(o)
    reference = bvh_joints.Bvh(bvh)
    scene = bpy.context.scene
    # One scene frame per exported step (the importer turns seconds into frames at this rate).
    scene.render.fps = int(round(1.0 / reference.frame_time))
    scene.render.fps_base = scene.render.fps * reference.frame_time
    before = armatures_before()
    bpy.ops.import_scene.gltf(filepath=glb)
    gltf_arm = new_armature(before)
    bones = len(gltf_arm.data.bones)
    print("glTF armature %s: %d bones" % (gltf_arm.name, bones))
    if bones < 23:
        fail("armature has %d bones, fewer than 23" % bones)
    skinned = [o for o in bpy.data.objects if o.type == 'MESH' and o.vertex_groups and any(
        m.type == 'ARMATURE' and m.object == gltf_arm for m in o.modifiers)]
    if not skinned:
        fail("no mesh skinned to the armature")
    print("skinned mesh %s: %d vertices, %d groups" % (skinned[0].name, len(skinned[0].data.vertices),
                                                        len(skinned[0].vertex_groups)))
    gltf_start, gltf_end = action_of(gltf_arm).frame_range
    frames = reference.frame_count
    if abs((gltf_end - gltf_start) - (frames - 1)) > 0.01:
        fail("glTF animation spans %.2f frames, the BVH %d" % (gltf_end - gltf_start, frames - 1))
    worst = 0.0
    for i in range(frames):
        at = reference.positions(i)
        expected = {k: angle_of(*(at[n] for n in v)) for k, v in ANGLES.items()}
        scene.frame_set(int(round(gltf_start)) + i)
        for k, v in ANGLES.items():
            d = abs(angle(gltf_arm, v) - expected[k])
            worst = max(worst, d)
            if d > TOLERANCE_DEG:
                fail("frame %d: %s %.3f deg in glTF, %.3f in BVH" % (i, k, angle(gltf_arm, v), expected[k]))
    print("%d frames, largest knee/elbow difference %.4f deg" % (frames, worst))
    if len(argv) > 2:
        render(argv[2])
    print("OK")


def render(png):
    """A picture of the imported figure, for looking at (not checked)."""
    scene = bpy.context.scene
    scene.frame_set(int(scene.frame_start) + 100)
    cam = bpy.data.objects.new("cam", bpy.data.cameras.new("cam"))
    scene.collection.objects.link(cam)
    cam.location = Vector((2.2, -4.0, 1.4))
    cam.rotation_euler = (math.radians(82), 0, math.radians(28))
    scene.camera = cam
    light = bpy.data.objects.new("sun", bpy.data.lights.new("sun", 'SUN'))
    scene.collection.objects.link(light)
    light.rotation_euler = (math.radians(40), 0, math.radians(30))
    scene.render.engine = 'BLENDER_WORKBENCH'
    scene.display.shading.color_type = 'VERTEX'
    scene.render.resolution_x, scene.render.resolution_y = 640, 640
    scene.render.filepath = png
    bpy.ops.render.render(write_still=True)


main()
