# Kinovara Live: poses Blender armatures from the Kinovara UDP pose stream while it arrives.
#
# Install this one file with Edit > Preferences > Add-ons > Install..., enable "Animation: Kinovara
# Live", and open the "Kinovara" tab of the 3D view's sidebar (N). The datagrams are decoded by the
# reference receiver kinovara_stream.py (tools/pose-stream/ of the Kinovara sources), looked for
#   1. beside this file (copy it into the same add-ons folder), then
#   2. in the folder set in this add-on's preferences, then
#   3. on Python's module path (sys.path).
#
# Without the interface (blender -b --python script.py):
#   import kinovara_live
#   kinovara_live.register()
#   kinovara_live.start(5001)             # listen on 127.0.0.1:5001
#   n = kinovara_live.poll()              # datagrams read; the newest frame of each actor applied
#   kinovara_live.stop()
#
# Every actor gets one armature object named after it, with the 53 bones of the stream in its
# reference pose (every rotation the identity: a T-pose, facing -Y). Each applied frame gives
# every bone the world rotation the stream says and moves the root by the pelvis position. The
# stream's world is Blender's: metres, Z up, the actor's left at +X and its front at -Y, so
# positions and rotations are taken over without any change of axes.

bl_info = {
    "name": "Kinovara Live",
    "author": "Kinovara",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "3D View > Sidebar > Kinovara",
    "description": "Poses armatures live from the Kinovara pose stream (UDP) and records them",
    "category": "Animation",
}

import importlib.util
import math
import os
import sys
import time

import bpy
from mathutils import Quaternion, Vector

_MODULE = "kinovara_stream"
_MODULE_FILE = _MODULE + ".py"

# Frame number property carried by every armature object, and the actor it shows.
FRAME_PROPERTY = "kinovara_frame"
ACTOR_PROPERTY = "kinovara_actor"

# Datagrams read by one poll() at most, so that a flood cannot hold Blender's interface.
_MAX_DATAGRAMS_PER_POLL = 5000
# Interval of the interface's timer in seconds (the stream sends at most 100 frames a second).
_TIMER_INTERVAL = 0.01


class DecoderMissing(RuntimeError):
    """kinovara_stream.py was found nowhere."""


# ------------------------------------------------------------------------------------------------
# The decoder module

_decoder = None


def _preferences():
    addon = bpy.context.preferences.addons.get(__name__)
    return addon.preferences if addon else None


def _decoder_folders():
    folders = [os.path.dirname(os.path.abspath(__file__))]
    prefs = _preferences()
    if prefs and prefs.receiver_folder:
        folders.append(bpy.path.abspath(prefs.receiver_folder))
    return folders


def decoder():
    """The kinovara_stream module (loaded once): beside this file, in the preferences' folder or
    on sys.path. Raises DecoderMissing with what to do when it is nowhere."""
    global _decoder
    if _decoder is not None:
        return _decoder
    for folder in _decoder_folders():
        path = os.path.join(folder, _MODULE_FILE)
        if os.path.isfile(path):
            spec = importlib.util.spec_from_file_location(_MODULE, path)
            module = importlib.util.module_from_spec(spec)
            sys.modules[_MODULE] = module
            try:
                spec.loader.exec_module(module)
            except Exception:
                del sys.modules[_MODULE]
                raise
            _decoder = module
            return module
    try:
        _decoder = importlib.import_module(_MODULE)
    except ImportError:
        raise DecoderMissing(
            "%s not found: copy it beside kinovara_live.py (%s) or set its folder in the add-on's "
            "preferences" % (_MODULE_FILE, os.path.dirname(os.path.abspath(__file__)))) from None
    return _decoder


# ------------------------------------------------------------------------------------------------
# The default skeleton: where each bone's head lies relative to its parent's head in the reference
# pose, in metres, for an actor of the program's default proportions (the pelvis: its height above
# the floor). Bones whose positions a frame does not carry take these offsets.

_DEFAULT_OFFSETS = {
    "Pelvis": (0.0000, 0.0000, 0.9158),
    "L5": (0.0000, 0.0000, 0.1000),
    "L3": (0.0000, 0.0000, 0.1106),
    "T12": (0.0000, 0.0000, 0.1106),
    "T8": (0.0000, 0.0000, 0.1106),
    "Neck": (0.0000, 0.0000, 0.1106),
    "Head": (0.0000, 0.0000, 0.0956),
    "RightShoulder": (-0.0300, 0.0000, 0.0806),
    "RightUpperArm": (-0.1275, 0.0000, 0.0000),
    "RightForeArm": (-0.3132, 0.0000, 0.0000),
    "RightHand": (-0.2266, 0.0000, 0.0000),
    "RightHandThumb1": (-0.0200, -0.0200, 0.0000),
    "RightHandThumb2": (-0.0490, 0.0000, 0.0000),
    "RightHandThumb3": (-0.0294, 0.0000, 0.0000),
    "RightHandIndex1": (-0.0846, -0.0200, 0.0000),
    "RightHandIndex2": (-0.0490, 0.0000, 0.0000),
    "RightHandIndex3": (-0.0294, 0.0000, 0.0000),
    "RightHandMiddle1": (-0.0869, 0.0000, 0.0000),
    "RightHandMiddle2": (-0.0490, 0.0000, 0.0000),
    "RightHandMiddle3": (-0.0294, 0.0000, 0.0000),
    "RightHandRing1": (-0.0846, 0.0200, 0.0000),
    "RightHandRing2": (-0.0490, 0.0000, 0.0000),
    "RightHandRing3": (-0.0294, 0.0000, 0.0000),
    "RightHandPinky1": (-0.0772, 0.0400, 0.0000),
    "RightHandPinky2": (-0.0343, 0.0000, 0.0000),
    "RightHandPinky3": (-0.0206, 0.0000, 0.0000),
    "LeftShoulder": (0.0300, 0.0000, 0.0806),
    "LeftUpperArm": (0.1275, 0.0000, 0.0000),
    "LeftForeArm": (0.3132, 0.0000, 0.0000),
    "LeftHand": (0.2266, 0.0000, 0.0000),
    "LeftHandThumb1": (0.0200, -0.0200, 0.0000),
    "LeftHandThumb2": (0.0490, 0.0000, 0.0000),
    "LeftHandThumb3": (0.0294, 0.0000, 0.0000),
    "LeftHandIndex1": (0.0846, -0.0200, 0.0000),
    "LeftHandIndex2": (0.0490, 0.0000, 0.0000),
    "LeftHandIndex3": (0.0294, 0.0000, 0.0000),
    "LeftHandMiddle1": (0.0869, 0.0000, 0.0000),
    "LeftHandMiddle2": (0.0490, 0.0000, 0.0000),
    "LeftHandMiddle3": (0.0294, 0.0000, 0.0000),
    "LeftHandRing1": (0.0846, 0.0200, 0.0000),
    "LeftHandRing2": (0.0490, 0.0000, 0.0000),
    "LeftHandRing3": (0.0294, 0.0000, 0.0000),
    "LeftHandPinky1": (0.0772, 0.0400, 0.0000),
    "LeftHandPinky2": (0.0343, 0.0000, 0.0000),
    "LeftHandPinky3": (0.0206, 0.0000, 0.0000),
    "RightUpperLeg": (-0.0950, 0.0000, 0.0000),
    "RightLowerLeg": (0.0000, 0.0000, -0.4434),
    "RightFoot": (0.0000, 0.0000, -0.3674),
    "RightToe": (0.0000, -0.1874, -0.1050),
    "LeftUpperLeg": (0.0950, 0.0000, 0.0000),
    "LeftLowerLeg": (0.0000, 0.0000, -0.4434),
    "LeftFoot": (0.0000, 0.0000, -0.3674),
    "LeftToe": (0.0000, -0.1874, -0.1050),
}


def _default_offset(name):
    return Vector(_DEFAULT_OFFSETS.get(name, (0.0, 0.0, 0.05)))


# Bone whose head ends a bone that has several children (the chain that continues it).
_CHAIN_CHILD = {"Pelvis": "L5", "T8": "Neck", "RightHand": "RightHandMiddle1", "LeftHand": "LeftHandMiddle1"}
# Bones that end a chain: direction and length in the reference pose, where not the parent's
# direction and 0.6 of its length (the finger tips).
_CHAIN_ENDS = {"Head": ((0.0, 0.0, 1.0), 0.19), "RightToe": ((0.0, -1.0, 0.0), 0.06),
               "LeftToe": ((0.0, -1.0, 0.0), 0.06)}


def _quaternion(xyzw):
    q = Quaternion((xyzw[3], xyzw[0], xyzw[1], xyzw[2]))
    if q.magnitude < 1e-6:
        return Quaternion()
    q.normalize()
    return q


def _world_rotations(module, frame):
    """Bone name -> world rotation (mathutils Quaternion) of every bone the frame allows."""
    return {name: _quaternion(q) for name, q in module.global_quaternions(frame).items()}


def _rest_heads(module, frame):
    """Bone heads in the reference pose (armature space), the root above the origin at the
    pelvis height of the frame. From the frame's positions, each unrotated by its parent's world
    rotation; from the default skeleton where the frame carries none."""
    names = module.BONE_NAMES
    parents = module.BONE_PARENTS
    bones = frame.get("bones", {})
    positions = {n: Vector(b["position"]) for n, b in bones.items() if "position" in b}
    # A frame whose positions are all in one spot (nothing solved yet) says nothing of the body.
    usable = len(positions) > 1 and max((p - positions.get(names[0], p)).length for p in positions.values()) > 0.1
    rotations = _world_rotations(module, frame)
    heads = {}
    for name in names:  # parents come first in the stream's order
        parent = parents[name]
        if parent is None:
            root = positions.get(name) if usable else None
            heads[name] = Vector((0.0, 0.0, root.z if root is not None else _DEFAULT_OFFSETS[name][2]))
            continue
        if usable and name in positions and parent in positions:
            offset = positions[name] - positions[parent]
            turn = rotations.get(parent)
            if turn is not None:
                offset = turn.inverted() @ offset
        else:
            offset = _default_offset(name)
        heads[name] = heads[parent] + offset
    return heads


def _rest_tails(module, heads):
    names = module.BONE_NAMES
    parents = module.BONE_PARENTS
    children = {}
    for name in names:
        if parents[name] is not None:
            children.setdefault(parents[name], []).append(name)
    tails = {}
    for name in names:
        head = heads[name]
        child = _CHAIN_CHILD.get(name) or (children.get(name) or [None])[0]
        tail = heads[child] if child else None
        if name in _CHAIN_ENDS:
            direction, length = _CHAIN_ENDS[name]
            tail = head + Vector(direction) * length
        elif tail is None or (tail - head).length < 1e-3:
            parent = parents[name]
            direction = (head - heads[parent]) if parent else Vector((0.0, 0.0, 1.0))
            if direction.length < 1e-3:
                direction = Vector((0.0, 0.0, 1.0))
            length = max(0.02, 0.6 * direction.length) if parent else 0.1
            tail = head + direction.normalized() * length
        tails[name] = tail
    return tails


# ------------------------------------------------------------------------------------------------
# Armatures


def _object_name(key):
    """The actor's name; for a layout without names, the suit's serial number as the program
    shows it (suit number, then 3E, in hexadecimal)."""
    actor, suit = key
    if actor:
        return actor
    return "Suit %X" % ((suit or 0) * 256 + 0x3E)


def _find_armature(key):
    label = "%s|%s" % key
    for obj in bpy.data.objects:
        if obj.type == 'ARMATURE' and obj.get(ACTOR_PROPERTY) == label:
            return obj
    return None


def _build_armature(module, key, frame):
    """A new armature object for the actor, in the scene's collection, built in the reference pose."""
    name = _object_name(key)
    heads = _rest_heads(module, frame)
    tails = _rest_tails(module, heads)
    data = bpy.data.armatures.new(name)
    obj = bpy.data.objects.new(name, data)
    obj[ACTOR_PROPERTY] = "%s|%s" % key
    obj[FRAME_PROPERTY] = -1
    scene = bpy.context.scene
    scene.collection.objects.link(obj)

    # Bones are made in edit mode, which needs a window in the context when there is one (a
    # timer's context has none); the user's active object and mode are given back afterwards.
    windows = bpy.context.window_manager.windows
    if bpy.context.window is None and len(windows):
        with bpy.context.temp_override(window=windows[0]):
            _make_bones(module, obj, heads, tails)
    else:
        _make_bones(module, obj, heads, tails)
    for pb in obj.pose.bones:
        pb.rotation_mode = 'QUATERNION'
    return obj


def _make_bones(module, obj, heads, tails):
    view_layer = bpy.context.view_layer
    previous = view_layer.objects.active
    previous_mode = previous.mode if previous is not None else 'OBJECT'
    if previous is not None and previous_mode != 'OBJECT':
        bpy.ops.object.mode_set(mode='OBJECT')
    view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode='EDIT')
    edit = {}
    for bone in module.BONE_NAMES:
        eb = obj.data.edit_bones.new(bone)
        eb.head = heads[bone]
        eb.tail = tails[bone]
        eb.roll = 0.0
        edit[bone] = eb
    for bone in module.BONE_NAMES:
        parent = module.BONE_PARENTS[bone]
        if parent:
            edit[bone].parent = edit[parent]
            edit[bone].use_connect = False
    bpy.ops.object.mode_set(mode='OBJECT')
    view_layer.objects.active = previous
    if previous is not None and previous_mode != 'OBJECT':
        bpy.ops.object.mode_set(mode=previous_mode)


class _Actor:
    """One actor's armature and what posing it needs: each bone's rest rotation in armature space."""

    def __init__(self, module, key, frame):
        obj = _find_armature(key)
        if obj is None or any(name not in obj.data.bones for name in module.BONE_NAMES):
            obj = _build_armature(module, key, frame)
        self.name = obj.name
        self.rest = {}
        self.rest_inverse = {}
        for bone in obj.data.bones:
            q = bone.matrix_local.to_quaternion()
            self.rest[bone.name] = q
            self.rest_inverse[bone.name] = q.inverted()
        root = module.BONE_NAMES[0]
        self.root_head = obj.data.bones[root].head_local.copy()

    def object(self):
        return bpy.data.objects.get(self.name)


def _apply(module, actor, frame):
    """Poses the actor's armature by the frame: every bone's world rotation is the stream's."""
    obj = actor.object()
    if obj is None:
        return False
    world = _world_rotations(module, frame)
    pose = obj.pose.bones
    identity = Quaternion()
    for name in module.BONE_NAMES:
        turn = world.get(name)
        pb = pose.get(name)
        if turn is None or pb is None:
            continue
        parent = module.BONE_PARENTS[name]
        parent_turn = world.get(parent, identity) if parent else identity
        # Pose = parent pose * (rest of parent)^-1 * rest * basis; with each world rotation
        # "turn * rest" this leaves basis = rest^-1 * parent_turn^-1 * turn * rest.
        rest = actor.rest[name]
        pb.rotation_quaternion = actor.rest_inverse[name] @ parent_turn.inverted() @ turn @ rest
    root = module.BONE_NAMES[0]
    bone = frame["bones"].get(root, {})
    if "position" in bone and root in pose:
        pose[root].location = actor.rest_inverse[root] @ (Vector(bone["position"]) - actor.root_head)
    number = int(frame["frame"])
    obj[FRAME_PROPERTY] = number if number < 2 ** 31 else float(number)
    return True


# ------------------------------------------------------------------------------------------------
# Receiving


class _State:
    def __init__(self):
        self.receiver = None
        self.address = ""
        self.port = 0
        self.actors = {}       # actor key -> _Actor
        self.recording = None  # (monotonic start, scene frame at start, last keyed frame)
        self.status = "Stopped"
        self.count_time = time.monotonic()
        self.count = 0
        self.rate = 0.0


_state = _State()


def is_running():
    return _state.receiver is not None


def start(port, address="127.0.0.1"):
    """Starts receiving the stream on address:port (UDP) and returns the port (the one the
    system chose when port is 0). Raises DecoderMissing, or OSError when the port is taken."""
    stop()
    module = decoder()
    receiver = module.Receiver(int(port), address, details=True)
    _state.receiver = receiver
    _state.address = address
    _state.port = receiver.port
    _state.count_time = time.monotonic()
    _state.count = 0
    _state.rate = 0.0
    _state.status = "Receiving on %s:%d" % (address, receiver.port)
    return receiver.port


def stop():
    """Stops receiving (and recording). The armatures stay as last posed."""
    set_recording(False)
    if _state.receiver is not None:
        _state.receiver.close()
        _state.receiver = None
    _state.status = "Stopped"


def poll():
    """Reads what has arrived, applies the newest frame of each actor and returns how many
    datagrams it read (malformed ones included; they are counted and skipped)."""
    receiver = _state.receiver
    if receiver is None:
        return 0
    module = decoder()
    before = receiver.datagrams
    frames = receiver.poll(_MAX_DATAGRAMS_PER_POLL)
    read = receiver.datagrams - before
    newest = {}
    for frame in frames:
        newest[module.actor_key(frame)] = frame
    for key, frame in newest.items():
        actor = _state.actors.get(key)
        if actor is None or actor.object() is None:
            actor = _state.actors[key] = _Actor(module, key, frame)
        _apply(module, actor, frame)
    if _state.recording is not None:
        _record_step()
    _count(read, receiver)
    return read


def _count(read, receiver):
    _state.count += read
    now = time.monotonic()
    if now - _state.count_time >= 1.0:
        _state.rate = _state.count / (now - _state.count_time)
        _state.count = 0
        _state.count_time = now
    lines = ["Receiving on %s:%d" % (_state.address, _state.port),
             "%d actor%s, %.0f datagrams/s" % (len(_state.actors), "" if len(_state.actors) == 1 else "s", _state.rate)]
    if receiver.errors:
        lines.append("%d malformed datagrams" % receiver.errors)
    _state.status = "\n".join(lines)


def status():
    """What the receiver is doing, in one or more lines."""
    return _state.status


# ------------------------------------------------------------------------------------------------
# Recording: keyframes at the scene's frame rate, from the scene frame at which it was switched on


def set_recording(on):
    if on and _state.recording is None:
        scene = bpy.context.scene
        _state.recording = (time.monotonic(), scene.frame_current, scene.frame_current - 1)
    elif not on and _state.recording is not None:
        last = _state.recording[2]
        scene = bpy.context.scene
        if last > scene.frame_end:
            scene.frame_end = last
        _state.recording = None


def _record_step():
    began, first, last = _state.recording
    render = bpy.context.scene.render
    fps = render.fps / render.fps_base
    frame = first + int((time.monotonic() - began) * fps)
    if frame <= last:
        return
    for actor in _state.actors.values():
        obj = actor.object()
        if obj is None:
            continue
        for pb in obj.pose.bones:
            pb.keyframe_insert("rotation_quaternion", frame=frame, group=pb.name)
        root = obj.pose.bones.get(decoder().BONE_NAMES[0])
        if root is not None:
            root.keyframe_insert("location", frame=frame, group=root.name)
    _state.recording = (began, first, frame)


# ------------------------------------------------------------------------------------------------
# Interface


def _timer():
    if _state.receiver is None:
        return None
    try:
        poll()
    except Exception as error:  # keep the timer alive; show what went wrong
        _state.status = "Error: %s" % error
    _redraw_panels()
    return _TIMER_INTERVAL


_last_redraw = [0.0]


def _redraw_panels():
    now = time.monotonic()
    if now - _last_redraw[0] < 0.5:
        return
    _last_redraw[0] = now
    for window in getattr(bpy.context.window_manager, "windows", []):
        for area in window.screen.areas:
            if area.type == 'VIEW_3D':
                for region in area.regions:
                    if region.type == 'UI':
                        region.tag_redraw()


def _record_changed(settings, context):
    if settings.record and not is_running():
        settings.record = False
        return
    set_recording(settings.record)


class KinovaraLiveSettings(bpy.types.PropertyGroup):
    address: bpy.props.StringProperty(
        name="Address", default="127.0.0.1",
        description="Local address to receive on (0.0.0.0: every network interface)")
    port: bpy.props.IntProperty(
        name="Port", default=5001, min=1, max=65535,
        description="UDP port the program streams to (its target list, NetUDP/AddressList)")
    record: bpy.props.BoolProperty(
        name="Record", default=False, update=_record_changed,
        description="Insert keyframes at the scene's frame rate while on")


class KINOVARA_OT_start(bpy.types.Operator):
    bl_idname = "kinovara.start"
    bl_label = "Start"
    bl_description = "Receive the pose stream and pose one armature per actor"

    def execute(self, context):
        settings = context.scene.kinovara_live
        try:
            start(settings.port, settings.address)
        except (DecoderMissing, OSError) as error:
            self.report({'ERROR'}, str(error))
            return {'CANCELLED'}
        if not bpy.app.timers.is_registered(_timer):
            # Persistent: receiving goes on when another file is opened.
            bpy.app.timers.register(_timer, first_interval=_TIMER_INTERVAL, persistent=True)
        return {'FINISHED'}


class KINOVARA_OT_stop(bpy.types.Operator):
    bl_idname = "kinovara.stop"
    bl_label = "Stop"
    bl_description = "Stop receiving; the armatures keep their last pose"

    def execute(self, context):
        context.scene.kinovara_live.record = False
        stop()
        return {'FINISHED'}


class KINOVARA_PT_live(bpy.types.Panel):
    bl_idname = "KINOVARA_PT_live"
    bl_label = "Kinovara Live"
    bl_space_type = 'VIEW_3D'
    bl_region_type = 'UI'
    bl_category = "Kinovara"

    def draw(self, context):
        settings = context.scene.kinovara_live
        layout = self.layout
        layout.use_property_split = True
        layout.use_property_decorate = False
        column = layout.column()
        column.enabled = not is_running()
        column.prop(settings, "address")
        column.prop(settings, "port")
        if is_running():
            layout.operator(KINOVARA_OT_stop.bl_idname, icon='PAUSE')
        else:
            layout.operator(KINOVARA_OT_start.bl_idname, icon='PLAY')
        row = layout.row()
        row.enabled = is_running()
        row.prop(settings, "record", toggle=True, icon='REC')
        column = layout.column(align=True)
        for line in status().split("\n"):
            column.label(text=line)


class KinovaraLivePreferences(bpy.types.AddonPreferences):
    bl_idname = __name__

    receiver_folder: bpy.props.StringProperty(
        name="Receiver folder", subtype='DIR_PATH',
        description="Folder holding kinovara_stream.py, when it is not beside this add-on")

    def draw(self, context):
        self.layout.prop(self, "receiver_folder")
        try:
            self.layout.label(text="Decoder: " + decoder().__file__)
        except Exception as error:
            self.layout.label(text=str(error), icon='ERROR')


_classes = (KinovaraLiveSettings, KINOVARA_OT_start, KINOVARA_OT_stop, KINOVARA_PT_live, KinovaraLivePreferences)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)
    bpy.types.Scene.kinovara_live = bpy.props.PointerProperty(type=KinovaraLiveSettings)


def unregister():
    stop()
    if bpy.app.timers.is_registered(_timer):
        bpy.app.timers.unregister(_timer)
    del bpy.types.Scene.kinovara_live
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
