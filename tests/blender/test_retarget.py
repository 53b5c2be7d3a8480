# The add-on driving the user's own characters, in a headless Blender: Blender's Rigify human
# metarig bound with the Rigify preset, an A-pose rig with bent elbows and the character library's
# names bound with that preset, and a rig that lacks bones. Fed over UDP (loopback) with the frames
# the real pose buffer writes (blender_pose_datagrams), first one by one, then live at 100 frames a
# second from stream_sender.py while recording.
#
#   blender -b --factory-startup --python-exit-code 1 --python test_retarget.py -- \
#       <datagram folder> <add-on zip> <source folder>
#
# Any failed check raises, which makes Blender exit with code 1.

import json
import math
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from addon_checks import check, datagrams_in, finish  # noqa: E402

import addon_utils  # noqa: E402
import bpy
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
DATAGRAMS, ADDON_ZIP, SOURCE = args[0], args[1], args[2]

bpy.ops.preferences.addon_install(filepath=ADDON_ZIP, overwrite=True)
addon_utils.enable("kinovara_live", default_set=True)
addon_utils.enable("rigify", default_set=True)
import kinovara_live  # noqa: E402


def datagrams_of(layout):
    return datagrams_in(DATAGRAMS, layout)


# ------------------------------------------------------------------------------------------------
# The rigs


def clear_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for arm in list(bpy.data.armatures):
        bpy.data.armatures.remove(arm)


def mirrored(v, side):
    return Vector((v[0] * side, v[1], v[2]))


def build_rig(name, skip=()):
    """An A-pose rig named as the character library names its bones: arms 40 degrees down, elbows
    bent 25 degrees forward, rolled bones, other proportions than the stream's actors."""
    data = bpy.data.armatures.new(name)
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode='EDIT')
    edit = data.edit_bones
    made = {}

    def bone(bname, head, tail, parent=None, roll=0.0):
        if bname in skip:
            return
        eb = edit.new("mixamorig:" + bname)
        eb.head, eb.tail, eb.roll = head, tail, roll
        if parent and parent in made:
            eb.parent = made[parent]
            eb.use_connect = (made[parent].tail - eb.head).length < 1e-6
        made[bname] = eb

    bone("Hips", (0, 0, 0.88), (0, 0, 0.97))
    bone("Spine", (0, 0, 0.97), (0, 0, 1.07), "Hips")
    bone("Spine1", (0, 0, 1.07), (0, 0.01, 1.17), "Spine")
    bone("Spine2", (0, 0.01, 1.17), (0, 0.01, 1.30), "Spine1")
    bone("Neck", (0, 0.01, 1.30), (0, 0, 1.40), "Spine2")
    bone("Head", (0, 0, 1.40), (0, 0, 1.58), "Neck")
    arm = Vector((math.cos(math.radians(40)), 0, -math.sin(math.radians(40))))
    fore = (arm * math.cos(math.radians(25)) + Vector((0, -1, 0)) * math.sin(math.radians(25))).normalized()
    for side, prefix in ((1, "Left"), (-1, "Right")):
        shoulder = Vector((0.02 * side, 0.01, 1.27))
        upper = Vector((0.14 * side, 0.01, 1.27))
        elbow = upper + mirrored(arm, side) * 0.26
        wrist = elbow + mirrored(fore, side) * 0.24
        bone(prefix + "Shoulder", shoulder, upper, "Spine2", 0.2 * side)
        bone(prefix + "Arm", upper, elbow, prefix + "Shoulder", 0.5 * side)
        bone(prefix + "ForeArm", elbow, wrist, prefix + "Arm", -0.4 * side)
        bone(prefix + "Hand", wrist, wrist + mirrored(fore, side) * 0.08, prefix + "ForeArm", 0.3 * side)
        for finger in ("Index", "Thumb"):
            at = wrist + mirrored(fore, side) * 0.08
            for k in (1, 2, 3):
                nxt = at + mirrored(fore, side) * 0.03
                bone(prefix + "Hand%s%d" % (finger, k), at, nxt,
                     prefix + ("Hand" if k == 1 else "Hand%s%d" % (finger, k - 1)))
                at = nxt
        hip = Vector((0.09 * side, 0, 0.88))
        knee = Vector((0.09 * side, -0.01, 0.47))
        ankle = Vector((0.09 * side, 0.0, 0.07))
        ball = Vector((0.09 * side, -0.12, 0.02))
        bone(prefix + "UpLeg", hip, knee, "Hips", 0.1 * side)
        bone(prefix + "Leg", knee, ankle, prefix + "UpLeg", -0.2 * side)
        bone(prefix + "Foot", ankle, ball, prefix + "Leg")
        bone(prefix + "ToeBase", ball, ball + Vector((0, -0.06, 0)), prefix + "Foot")
    bpy.ops.object.mode_set(mode='OBJECT')
    return obj


def metarig():
    bpy.ops.object.armature_human_metarig_add()
    obj = bpy.context.object
    bpy.ops.object.mode_set(mode='OBJECT')
    return obj


# ------------------------------------------------------------------------------------------------
# Measuring


def direction(obj, name):
    pb = obj.pose.bones[name]
    return pb.tail - pb.head


def bend(obj, upper, lower):
    return math.degrees(direction(obj, upper).angle(direction(obj, lower)))


def stream_bend(frame, upper, lower, end):
    p = {n: Vector(frame["bones"][n]["position"]) for n in (upper, lower, end)}
    return math.degrees((p[lower] - p[upper]).angle(p[end] - p[lower]))


LIMBS = {  # stream joints -> (upper, lower) bone of each rig
    ("RightUpperLeg", "RightLowerLeg", "RightFoot"): {"rigify": ("thigh.R", "shin.R"),
                                                      "mixamo": ("mixamorig:RightUpLeg", "mixamorig:RightLeg")},
    ("LeftUpperLeg", "LeftLowerLeg", "LeftFoot"): {"rigify": ("thigh.L", "shin.L"),
                                                   "mixamo": ("mixamorig:LeftUpLeg", "mixamorig:LeftLeg")},
    ("RightUpperArm", "RightForeArm", "RightHand"): {"rigify": ("upper_arm.R", "forearm.R"),
                                                     "mixamo": ("mixamorig:RightArm", "mixamorig:RightForeArm")},
    ("LeftUpperArm", "LeftForeArm", "LeftHand"): {"rigify": ("upper_arm.L", "forearm.L"),
                                                  "mixamo": ("mixamorig:LeftArm", "mixamorig:LeftForeArm")},
}
TOES = {"rigify": ("toe.L", "toe.R"), "mixamo": ("mixamorig:LeftToeBase", "mixamorig:RightToeBase")}


def lowest_toe(obj, kind):
    return min((obj.matrix_world @ obj.pose.bones[n].head).z for n in TOES[kind])


def lengths_kept(obj):
    return max(abs((pb.tail - pb.head).length - pb.bone.length) for pb in obj.pose.bones)


# ------------------------------------------------------------------------------------------------
# Driving the stream by hand

sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
port = 0


def send(datagram):
    """Sends one datagram and polls until the add-on has it."""
    sender.sendto(datagram, ("127.0.0.1", port))
    total, deadline = 0, time.monotonic() + 5.0
    while total < 1 and time.monotonic() < deadline:
        total += kinovara_live.poll()
        if total < 1:
            time.sleep(0.002)
    check(total == 1, "a sent datagram is taken")
    bpy.context.view_layer.update()


def reference_datagram(actor, suit, number):
    """A JSON frame of the stream's reference pose (every rotation the identity) for the generator's
    skeleton: the actor stands in a T-pose."""
    module = kinovara_live.decoder()
    offsets = json.loads(json.dumps(GENERATOR_OFFSETS))
    heads = {}
    parts = []
    for name, code in zip(module.BONE_NAMES, module.BONE_CODES):
        parent = module.BONE_PARENTS[name]
        base = heads[parent] if parent else Vector((0, 0, 0))
        heads[name] = base + Vector(offsets.get(name, (0.0, 0.0, 0.0)))
        parts.append('"%s":{"LOC":[%.3f,%.3f,%.3f],"KQ":[0.0,0.0,0.0,1.0]}' % ((code,) + tuple(heads[name])))
    header = ('{"streamVer":"V1003","ActorName":"%s","idColorRGB":[255,0,0],"SN":"%X","FrameNumber":%d,'
              '"FrameSegment":"1/1","SkeletonCount":53,"SkeletonPosition":true,"SkeletonQuat":true,'
              '"SkeletonEuler":false,"GlobalCoord":true,"LocalCoord":false,"SensorQuat":false,"SensorEuler":false,'
              '"SensorAccel":false,"SensorLAccel":false,"SensorGyro":false,"SensorMag":false,"RotOrder":"ZXY",'
              % (actor, suit * 256 + 0x3E, number))
    return (header + ",".join(parts) + "}").encode("utf-8")


# The generator's skeleton (pose_datagrams.cpp), enough of it for a T-pose frame.
GENERATOR_OFFSETS = {"Pelvis": (0, 0, 0.95), "L5": (0, 0, 0.1), "L3": (0, 0, 0.1), "T12": (0, 0, 0.1),
                     "T8": (0, 0, 0.12), "Neck": (0, 0, 0.2), "Head": (0, 0, 0.1)}
for s, p in ((-1, "Right"), (1, "Left")):
    GENERATOR_OFFSETS.update({p + "Shoulder": (s * 0.03, 0, 0.15), p + "UpperArm": (s * 0.15, 0, 0),
                              p + "ForeArm": (s * 0.28, 0, 0), p + "Hand": (s * 0.25, 0, 0),
                              p + "HandMiddle1": (s * 0.095, -0.005, 0), p + "UpperLeg": (s * 0.09, 0, 0),
                              p + "LowerLeg": (0, 0, -0.43), p + "Foot": (0, 0, -0.42), p + "Toe": (0, -0.13, -0.08)})

# ------------------------------------------------------------------------------------------------
# Binding

clear_scene()
rigify_rig = metarig()
apose = build_rig("APose")
partial = build_rig("Partial", skip=("Neck", "LeftFoot", "LeftToeBase") + tuple(
    "%sHand%s%d" % (p, f, k) for p in ("Left", "Right") for f in ("Index", "Thumb") for k in (1, 2, 3)))

port = kinovara_live.start(0)
frames = datagrams_of("json")
module = kinovara_live.decoder()
send(frames[0])
send(frames[1])
names = kinovara_live.actors()
check(len(names) == 2, "two actors arrived: %s" % names)
bound_rigify = kinovara_live.bind(0, rigify_rig.name, "rigify")
bound_apose = kinovara_live.bind(names[1], "APose", "mixamo")
bound_partial = kinovara_live.bind(0, "Partial", "mixamo")
check(not bound_rigify.missing, "the metarig has every bone of the Rigify preset: %s" % bound_rigify.missing)
check(bound_rigify.mapping["LeftUpperArm"] == "upper_arm.L" and "L3" not in bound_rigify.mapping,
      "Rigify: the metarig's bones, L3 composed")
check(set(bound_apose.missing) == {"%sHand%s%d" % (p, f, k) for p in ("Left", "Right")
                                   for f in ("Middle", "Ring", "Pinky") for k in (1, 2, 3)},
      "the A-pose rig lacks only the fingers it was built without, L3 is composed: %s" % bound_apose.missing)
want_missing = {"Neck", "LeftFoot", "LeftToe"} | {"%sHand%s%d" % (p, f, k) for p in ("Left", "Right")
                                                  for f in ("Middle", "Ring", "Pinky", "Index", "Thumb")
                                                  for k in (1, 2, 3)}
check(set(bound_partial.missing) == want_missing,
      "a rig without bones binds what it can and lists what it lacks: %s" % sorted(bound_partial.missing))
check("LeftUpperLeg" in bound_partial.mapping, "the rig without bones binds the rest")

# The naming presets are the program's naming table; Rigify's are the add-on's own rows.
for preset, bone, name in (("unity", "Pelvis", "Hips"), ("unity", "LeftUpperArm", "LeftUpperArm"),
                           ("unity", "T8", "UpperChest"), ("mixamo", "LeftHandIndex1", "mixamorig:LeftHandIndex1"),
                           ("mannequin", "Pelvis", "pelvis"), ("mannequin", "L5", "spine_01"),
                           ("mannequin", "LeftUpperLeg", "thigh_l"), ("rigify", "RightToe", "toe.R")):
    rows, optional = kinovara_live.mappings.preset(preset)
    check(rows[bone][0] == name, "preset %s maps %s to %s (%s)" % (preset, bone, name, rows[bone]))
    check(preset == "rigify" or optional == {"L3"}, "preset %s: L3 is composed where missing" % preset)
check(kinovara_live.mappings.preset("rigify")[0]["LeftForeArm"] == ["forearm.L", "DEF-forearm.L"],
      "Rigify: the metarig's bone, else the generated rig's deform bone")
for args, text in (((5, "APose", "mixamo"), "no actor 5"), ((0, "Nothing", "mixamo"), "no armature object"),
                   ((0, "APose", "/nowhere/mapping.json"), "mapping.json, line 1")):
    try:
        kinovara_live.bind(*args)
        check(False, "bind%s is refused" % (args,))
    except ValueError as error:
        check(text in str(error), "bind%s is refused: %s" % (args, error))
check(kinovara_live.bindings()["APose"].preset == "mixamo", "a refused binding keeps the old one")

# The rig shown in the panel with what it lacks.
check(hasattr(bpy.types, "KINOVARA_PT_bind"), "the binding panel is registered")

# The stream's own motion on both characters.
worst = {"rigify": 0.0, "mixamo": 0.0}
worst_feet = {"rigify": 0.0, "mixamo": 0.0}
worst_length = 0.0
measured = 0
feet_frames = 0
for datagram in frames:
    send(datagram)
    frame = module.decode_frame(datagram)
    actor = kinovara_live.actors().index(frame["actor"])
    rigs = [(rigify_rig, "rigify")] if actor == 0 else [(apose, "mixamo")]
    stream_toe = min(frame["bones"][n]["position"][2] for n in ("LeftToe", "RightToe"))
    for obj, kind in rigs:
        check(obj["kinovara_frame"] == frame["frame"], "%s carries the frame number applied" % obj.name)
        for joints, bones in LIMBS.items():
            worst[kind] = max(worst[kind], abs(bend(obj, *bones[kind]) - stream_bend(frame, *joints)))
        if stream_toe < 0.03:
            worst_feet[kind] = max(worst_feet[kind], abs(lowest_toe(obj, kind)))
            feet_frames += 1
        worst_length = max(worst_length, lengths_kept(obj))
    measured += 1
print("knee and elbow bends off by at most %s deg; feet above the floor at most %s m (%d frames on it); "
      "bone lengths changed by at most %.6f m over %d frames"
      % (worst, worst_feet, feet_frames, worst_length, measured))
check(measured >= 50, "at least 50 frames measured (%d)" % measured)
check(max(worst.values()) < 3.0, "knee and elbow bends within 3 degrees of the stream's: %s" % worst)
check(feet_frames >= 10 and max(worst_feet.values()) < 0.05,
      "feet within 5 cm of the floor when the stream's are: %s (%d frames)" % (worst_feet, feet_frames))
check(worst_length < 1e-4, "no bone changes its length (%.6f)" % worst_length)
check(lengths_kept(partial) < 1e-4, "the rig without bones keeps its bone lengths")

# The A-pose rig with bent elbows stands in a T-pose when the actor does.
second = module.decode_frame(frames[1])
send(reference_datagram(second["actor"], second["suit"], 5000))
for bone, want in (("LeftArm", (1, 0, 0)), ("LeftForeArm", (1, 0, 0)), ("RightArm", (-1, 0, 0)),
                   ("RightForeArm", (-1, 0, 0)), ("LeftUpLeg", (0, 0, -1)), ("Spine1", (0, 0, 1))):
    got = direction(apose, "mixamorig:" + bone)
    check(math.degrees(got.angle(Vector(want))) < 1.0, "T-pose: %s points along %s (%s)" % (bone, want, got))
check(apose["kinovara_frame"] == 5000, "the reference frame was applied")
check(abs(lowest_toe(apose, "mixamo")) < 0.03, "T-pose: the A-pose rig's feet on the floor (%.3f)"
      % lowest_toe(apose, "mixamo"))

# ------------------------------------------------------------------------------------------------
# Custom mapping files: refused with the line and the reason, the old binding kept.

folder = tempfile.mkdtemp()
broken = os.path.join(folder, "broken.json")
with open(broken, "w") as f:
    f.write('{\n  "bones": {\n    "Pelvis": "mixamorig:Hips",\n    "L5" "mixamorig:Spine"\n  }\n}\n')
unknown = os.path.join(folder, "unknown.json")
with open(unknown, "w") as f:
    f.write('{\n  "bones": {\n    "Pelvis": "mixamorig:Hips",\n    "Tail": "mixamorig:Spine"\n  }\n}\n')
for path, line, reason in ((broken, 4, "Expecting ':' delimiter"), (unknown, 4, "'Tail' is no stream bone")):
    try:
        kinovara_live.bind(names[1], "APose", path)
        check(False, "%s is refused" % path)
    except kinovara_live.MappingError as error:
        check(error.line == line and reason in error.reason, "refused with line and reason: %s" % error)
    check(kinovara_live.bindings()["APose"].preset == "mixamo", "the old binding is kept")
custom = os.path.join(folder, "custom.json")
with open(custom, "w") as f:
    f.write(kinovara_live.mappings.text_of(bound_apose.mapping))
check(len(open(custom).read().splitlines()) == 53 + 4, "a custom mapping file: one line per stream bone")
bound = kinovara_live.bind(names[1], "APose", custom)
check(bound.mapping == bound_apose.mapping, "a custom mapping file binds as its rows say")

# ------------------------------------------------------------------------------------------------
# Unbind leaves the rest pose; a binding is kept in the .blend and taken up again on load.

kinovara_live.unbind("Partial")
bpy.context.view_layer.update()
check(all(pb.matrix_basis == pb.matrix_basis.Identity(4) for pb in partial.pose.bones), "unbind: rest pose")
check("Partial" not in kinovara_live.bindings() and "kinovara_binding" not in partial, "unbind: the binding is gone")
blend = os.path.join(folder, "scene.blend")
bpy.ops.wm.save_as_mainfile(filepath=blend)
bpy.ops.wm.open_mainfile(filepath=blend)
restored = kinovara_live.bindings()
check(sorted(restored) == ["APose", "metarig"], "bindings taken up on load: %s" % sorted(restored))
check(restored.get("metarig") is not None and restored["metarig"].mapping == bound_rigify.mapping,
      "the restored binding maps as before")
rigify_rig = bpy.data.objects["metarig"]
apose = bpy.data.objects["APose"]
send(frames[2])
check(rigify_rig["kinovara_frame"] == module.decode_frame(frames[2])["frame"], "a restored binding is driven")

# ------------------------------------------------------------------------------------------------
# Live at 100 frames a second, JSON with every channel: record 10 s at 24 fps; the newest frame
# applied is never older than 100 ms.

scene = bpy.context.scene
scene.render.fps = 24
scene.render.fps_base = 1.0
scene.frame_current = 1
t0 = time.time()
sender_process = subprocess.Popen(["python3", os.path.join(SOURCE, "tests", "blender", "stream_sender.py"),
                                   os.path.join(DATAGRAMS, "jsonAll.datagrams"), str(port), repr(t0), "11.5"])
try:
    while kinovara_live.poll() == 0 and time.time() - t0 < 5.0:
        time.sleep(0.01)
    time.sleep(0.3)
    kinovara_live.poll()
    kinovara_live.record(True)
    began = time.monotonic()
    worst_delay = 0.0
    worst_age = 0.0
    differences = []
    while time.monotonic() - began < 10.0:
        time.sleep(0.02)
        kinovara_live.poll()
        readout = kinovara_live.delay()
        # The sender numbers frames by the hundredths of a second since t0.
        age = time.time() - t0 - apose["kinovara_frame"] / 100.0
        worst_delay = max(worst_delay, readout)
        worst_age = max(worst_age, age)
        differences.append(age - readout)
    kinovara_live.record(False)
finally:
    sender_process.wait()
differences.sort()
typical = differences[len(differences) // 2]
print("%d polls: delay read-out at most %.1f ms, by frame numbers at most %.1f ms; numbers older than the "
      "read-out by %.1f ms typically, %.1f ms at least" % (len(differences), worst_delay * 1000, worst_age * 1000,
                                                           typical * 1000, differences[0] * 1000))
check(worst_delay < 0.1, "the delay read-out never above 100 ms (%.1f ms)" % (worst_delay * 1000))
check(worst_age < 0.1 + 0.01, "the applied frame's number never older than 100 ms (%.1f ms)" % (worst_age * 1000))
# A number is at most 10 ms younger than its frame, which was sent before it arrived.
check(differences[0] > -0.015, "the read-out never claims more than the frame numbers tell (%.1f ms)"
      % (differences[0] * 1000))
check(abs(typical) < 0.015, "the read-out agrees with the frame numbers (%.1f ms typically)" % (typical * 1000))
check(not scene.kinovara_live.record and not kinovara_live.is_recording(), "recording is off")
for obj, binding in ((rigify_rig, bound_rigify), (apose, bound_apose)):
    action = obj.animation_data.action if obj.animation_data else None
    check(action is not None, "%s was recorded" % obj.name)
    if action is None:
        continue
    fewest = None
    for bone in binding.mapping.values():
        curve = action.fcurves.find('pose.bones["%s"].rotation_quaternion' % bone, index=0)
        count = len({int(round(k.co[0])) for k in curve.keyframe_points}) if curve else 0
        fewest = count if fewest is None else min(fewest, count)
    print("%s: every mapped bone keyed on at least %s frames" % (obj.name, fewest))
    check(fewest is not None and fewest >= 230, "%s: 10 s at 24 fps key at least 230 frames of every mapped bone (%s)"
          % (obj.name, fewest))
check(scene.frame_end >= 230, "the scene grows to the last key (%d)" % scene.frame_end)
kinovara_live.stop()

finish("retargeting: all checks passed")
