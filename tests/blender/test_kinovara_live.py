# The Blender add-on in a headless Blender: installs its zip as a user would, replays the datagrams
# written by the real pose buffer (blender_pose_datagrams) over UDP to the add-on and checks what the
# armatures do.
#
#   blender -b --factory-startup --python-exit-code 1 --python test_kinovara_live.py -- \
#       <datagram folder> <add-on zip>
#
# Any failed check raises, which makes Blender exit with code 1.

import json
import math
import os
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from addon_checks import check, datagrams_in, finish  # noqa: E402

import addon_utils  # noqa: E402
import bpy
from mathutils import Quaternion, Vector

args = sys.argv[sys.argv.index("--") + 1:]
DATAGRAMS, ADDON_ZIP = args[0], args[1]

# Install... and the tick in the add-on list are the only steps.
bpy.ops.preferences.addon_install(filepath=ADDON_ZIP, overwrite=True)
addon_utils.enable("kinovara_live", default_set=True)
import kinovara_live  # noqa: E402

LAYOUTS = ("unity3D", "motionBuilder", "unity3DV2", "userBinaryGlobal", "userBinaryEulerXYZ", "userBinaryRotationsOnly",
           "json")


def datagrams_of(layout):
    return datagrams_in(DATAGRAMS, layout)


def clear_armatures():
    for obj in list(bpy.data.objects):
        if obj.type == 'ARMATURE':
            bpy.data.objects.remove(obj)
    for arm in list(bpy.data.armatures):
        bpy.data.armatures.remove(arm)
    for action in list(bpy.data.actions):
        bpy.data.actions.remove(action)


def poll_until(expected, sender=None):
    """Polls until `expected` datagrams were read (at most 5 s); returns the total read."""
    total = 0
    deadline = time.monotonic() + 5.0
    while total < expected and time.monotonic() < deadline:
        total += kinovara_live.poll()
        if total < expected:
            time.sleep(0.002)
    return total


def bend(obj, upper, lower):
    """Angle in degrees between two posed bones of the armature (upper's tail is lower's head)."""
    a = obj.pose.bones[upper]
    b = obj.pose.bones[lower]
    return math.degrees((a.tail - a.head).angle(b.tail - b.head))


def stream_bend(frame, upper, lower, end):
    """The same bend from the stream's positions of the three joints."""
    p = {n: Vector(frame["bones"][n]["position"]) for n in (upper, lower, end)}
    return math.degrees((p[lower] - p[upper]).angle(p[end] - p[lower]))


def world_rotation(obj, name):
    """World rotation of a posed bone relative to its rest (reference) orientation."""
    pb = obj.pose.bones[name]
    return pb.matrix.to_quaternion() @ pb.bone.matrix_local.to_quaternion().inverted()


def angle_between(a, b):
    return math.degrees((a.inverted() @ b).angle) % 360.0


check(addon_utils.check("kinovara_live") == (True, True), "the add-on is installed and enabled")
ADDON_DIR = os.path.dirname(kinovara_live.__file__)
check(os.path.isfile(os.path.join(ADDON_DIR, "presets", "rigify.json")), "the presets are installed with the add-on")

# The decoder comes inside the zip; without it anywhere, start() says what to do.
module = kinovara_live.decoder()
check(os.path.dirname(os.path.abspath(module.__file__)) == ADDON_DIR,
      "the decoder inside the package is used: " + module.__file__)
import importlib.util  # noqa: E402
import shutil  # noqa: E402

with tempfile.TemporaryDirectory() as alone:
    copy = os.path.join(alone, "kl_alone")
    shutil.copytree(ADDON_DIR, copy, ignore=shutil.ignore_patterns("kinovara_stream.py", "__pycache__"))
    spec = importlib.util.spec_from_file_location("kl_alone", os.path.join(copy, "__init__.py"),
                                                  submodule_search_locations=[copy])
    stripped = importlib.util.module_from_spec(spec)
    sys.modules["kl_alone"] = stripped
    spec.loader.exec_module(stripped)
    kept = sys.modules.pop("kinovara_stream")
    try:
        stripped.start(0)
        stripped.stop()
        check(False, "start() without the decoder raises")
    except Exception as error:
        check("kinovara_stream.py not found" in str(error) and "zip" in str(error),
              "start() without the decoder says where to get it: %s" % error)
    sys.modules["kinovara_stream"] = kept
    del sys.modules["kl_alone"]

expected = json.load(open(os.path.join(DATAGRAMS, "expected.json"), encoding="utf-8"))

sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for layout in LAYOUTS:
    clear_armatures()
    port = kinovara_live.start(0)
    check(kinovara_live.poll() == 0, "%s: poll() with nothing arrived reads 0" % layout)
    worst = 0.0
    worst_rotation = 0.0
    worst_root = 0.0
    for datagram in datagrams_of(layout):
        sender.sendto(datagram, ("127.0.0.1", port))
        check(poll_until(1) == 1, "%s: a sent datagram is read" % layout)
        frame = module.decode_frame(datagram)
        actor = expected[layout][str(frame["suit"])]
        name = frame["actor"] or "Suit %X" % (frame["suit"] * 256 + 0x3E)
        check(layout == "unity3DV2" or frame["actor"] == actor["name"], "%s: actor name %r" % (layout, frame["actor"]))
        obj = bpy.data.objects.get(name)
        check(obj is not None and obj.type == 'ARMATURE', "%s: armature %r exists" % (layout, name))
        if obj is None:
            continue
        check(obj["kinovara_frame"] == frame["frame"], "%s: kinovara_frame %s is the frame number %s"
              % (layout, obj["kinovara_frame"], frame["frame"]))
        bpy.context.view_layer.update()
        want = actor["bends"][str(frame["frame"])]
        got = [bend(obj, "RightUpperLeg", "RightLowerLeg"), bend(obj, "LeftUpperLeg", "LeftLowerLeg"),
               bend(obj, "RightUpperArm", "RightForeArm"), bend(obj, "LeftUpperArm", "LeftForeArm")]
        for g, w in zip(got, want):
            worst = max(worst, abs(g - w))
        # The stream's own positions agree with what Blender shows.
        if all("position" in frame["bones"].get(n, {}) for n in ("RightUpperLeg", "RightLowerLeg", "RightFoot")):
            s = stream_bend(frame, "RightUpperLeg", "RightLowerLeg", "RightFoot")
            worst = max(worst, abs(got[0] - s))
        # Every bone's world rotation is the stream's.
        world = module.global_quaternions(frame)
        for bone, q in world.items():
            stream = Quaternion((q[3], q[0], q[1], q[2])).normalized()
            worst_rotation = max(worst_rotation, angle_between(stream, world_rotation(obj, bone)))
        # The root is where the stream puts the pelvis.
        pelvis = frame["bones"]["Pelvis"].get("position")
        if pelvis is not None:
            worst_root = max(worst_root, (obj.matrix_world @ obj.pose.bones["Pelvis"].head - Vector(pelvis)).length)
    print("%-20s knee/elbow bend off by at most %.4f deg, bone rotation %.4f deg, root %.6f m"
          % (layout, worst, worst_rotation, worst_root))
    check(worst < 1.0, "%s: knee and elbow bends within 1 degree (%.3f)" % (layout, worst))
    check(worst_rotation < 0.5, "%s: world rotations within 0.5 degree (%.3f)" % (layout, worst_rotation))
    check(worst_root < 0.001, "%s: root within 1 mm (%.6f)" % (layout, worst_root))

    # One armature per actor, with the stream's 53 bones and their parents.
    armatures = [o for o in bpy.data.objects if o.type == 'ARMATURE']
    names = sorted(a["name"] if layout != "unity3DV2" else "Suit %X" % (int(suit) * 256 + 0x3E) for suit, a in expected[layout].items())
    check(sorted(o.name for o in armatures) == names,
          "%s: one armature per actor named by the actor (%s)" % (layout, [o.name for o in armatures]))
    check(len(armatures) == 2, "%s: two armatures (%d)" % (layout, len(armatures)))
    # Built in the reference pose, with the stream's bone lengths (or the default skeleton's when
    # the layout sends no positions).
    positions = "position" in module.decode_frame(datagrams_of(layout)[0])["bones"]["RightLowerLeg"]
    for obj in armatures:
        bones = obj.data.bones
        knee = bones["RightLowerLeg"].head_local - bones["RightUpperLeg"].head_local
        elbow = bones["LeftHand"].head_local - bones["LeftForeArm"].head_local
        want_knee = (0.0, 0.0, -0.43) if positions else kinovara_live.DEFAULT_OFFSETS["RightLowerLeg"]
        want_elbow = (0.25, 0.0, 0.0) if positions else kinovara_live.DEFAULT_OFFSETS["LeftHand"]
        # JSON positions have 1 mm steps and its quaternions 4 decimals.
        check((knee - Vector(want_knee)).length < 0.002 and (elbow - Vector(want_elbow)).length < 0.002,
              "%s: %s rest thigh %s and forearm %s" % (layout, obj.name, knee, elbow))
        check(min(b.length for b in bones) > 0.005, "%s: no bone shorter than 5 mm" % layout)
        check([b.name for b in bones] == list(module.BONE_NAMES), "%s: %s has the 53 bones in order" % (layout, obj.name))
        for b in bones:
            parent = module.BONE_PARENTS[b.name]
            check((b.parent.name if b.parent else None) == parent, "%s: parent of %s" % (layout, b.name))
    kinovara_live.stop()

# A malformed datagram is read, counted and skipped; the next good one is applied.
clear_armatures()
port = kinovara_live.start(0)
good = datagrams_of("unity3D")
sender.sendto(b"\x01\x02garbage", ("127.0.0.1", port))
sender.sendto(good[0][:200], ("127.0.0.1", port))
sender.sendto(good[2], ("127.0.0.1", port))
check(poll_until(3) == 3, "malformed datagrams are read")
check(bpy.data.objects.get("Anna") is not None, "the good datagram after malformed ones is applied")
check("malformed" in kinovara_live.status(), "the status counts malformed datagrams: " + kinovara_live.status())

# Several frames of one actor in one poll: the newest is applied.
for datagram in good[4:10:2]:
    sender.sendto(datagram, ("127.0.0.1", port))
check(poll_until(3) == 3, "three frames read in one poll")
check(bpy.data.objects["Anna"]["kinovara_frame"] == module.decode_frame(good[8])["frame"],
      "the newest of several frames is applied")

# Recording inserts keyframes at the scene's frame rate while it is on.
scene = bpy.context.scene
scene.render.fps = 100
scene.frame_current = 1
scene.kinovara_live.record = True
for datagram in good[10:30:2]:
    sender.sendto(datagram, ("127.0.0.1", port))
    time.sleep(0.03)
    poll_until(1)
scene.kinovara_live.record = False
action = bpy.data.objects["Anna"].animation_data.action
keys = sorted({int(k.co[0]) for fc in action.fcurves for k in fc.keyframe_points})
check(len(keys) >= 5, "recording keyed several scene frames (%s)" % keys)
check(keys and keys[0] >= 1 and keys[-1] <= 1 + 100, "keys from the scene frame at which recording began")
paths = {fc.data_path for fc in action.fcurves}
check('pose.bones["LeftLowerLeg"].rotation_quaternion' in paths and 'pose.bones["Pelvis"].location' in paths,
      "recording keys the bone rotations and the root's location")
# Off: no more keys.
count = sum(len(fc.keyframe_points) for fc in action.fcurves)
sender.sendto(good[30], ("127.0.0.1", port))
time.sleep(0.05)
poll_until(1)
check(sum(len(fc.keyframe_points) for fc in action.fcurves) == count, "no keys once recording is off")
kinovara_live.stop()
check(kinovara_live.poll() == 0, "poll() after stop() reads nothing")

# A sender that goes quiet is told, not only a rate of 0 datagrams/s.
port = kinovara_live.start(0)
sender.sendto(good[2], ("127.0.0.1", port))
poll_until(1)
check("quiet" not in kinovara_live.status(), "a sender that just sent is not quiet: " + kinovara_live.status())
time.sleep(1.1)
kinovara_live.poll()
check("Sender quiet for 1 s" in kinovara_live.status(), "the status says the sender is quiet: " + kinovara_live.status())
check(kinovara_live.delay() >= 1.0, "the delay is the newest frame's age (%.3f s)" % kinovara_live.delay())
# While the timeline plays, live poses wait (the timeline wins) and the status says so.
number = bpy.data.objects["Anna"]["kinovara_frame"]
playing = kinovara_live.live.timeline_playing
kinovara_live.live.timeline_playing = lambda: True
sender.sendto(good[4], ("127.0.0.1", port))
poll_until(1)
check(bpy.data.objects["Anna"]["kinovara_frame"] == number, "no live pose while the timeline plays")
check("timeline plays" in kinovara_live.status(), "the status says live waits: " + kinovara_live.status())
kinovara_live.live.timeline_playing = playing
sender.sendto(good[6], ("127.0.0.1", port))
poll_until(1)
check(bpy.data.objects["Anna"]["kinovara_frame"] == module.decode_frame(good[6])["frame"], "live again once it stops")
kinovara_live.stop()

# The panel and its operators are registered; unregister removes them.
check(hasattr(bpy.types, "KINOVARA_PT_live"), "the sidebar panel is registered")
addon_utils.disable("kinovara_live", default_set=True)
check(not hasattr(bpy.types, "KINOVARA_PT_live"), "disabling the add-on removes the panel")

finish("kinovara_live: all checks passed")
