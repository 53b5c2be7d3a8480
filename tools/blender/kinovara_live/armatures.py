# The add-on's own armatures: one per actor of the stream, with the stream's 53 bones built in its
# reference pose (every rotation the identity: a T-pose, facing -Y). Each applied frame gives every
# bone the world rotation the stream says and puts the root at the pelvis position. The stream's
# world is Blender's (metres, Z up, the actor's left at +X and its front at -Y): rotations are
# taken over without any change of axes; the object stands where its actor stood when its first
# frame came, and the root moves from there.

import bpy
from mathutils import Quaternion, Vector

# Frame number property carried by every posed armature object, and the actor it shows.
FRAME_PROPERTY = "kinovara_frame"
ACTOR_PROPERTY = "kinovara_actor"

# The default skeleton: where each bone's head lies relative to its parent's head in the reference
# pose, in metres, for an actor of the program's default proportions (the pelvis: its height above
# the floor). Bones whose positions a frame does not carry take these offsets.

DEFAULT_OFFSETS = {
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

def default_offset(name):
    return Vector(DEFAULT_OFFSETS.get(name, (0.0, 0.0, 0.05)))


# Bone whose head ends a bone that has several children (the chain that continues it).
CHAIN_CHILD = {"Pelvis": "L5", "T8": "Neck", "RightHand": "RightHandMiddle1", "LeftHand": "LeftHandMiddle1"}
# Bones that end a chain: direction and length in the reference pose, where not the parent's
# direction and 0.6 of its length (the finger tips).
CHAIN_ENDS = {"Head": ((0.0, 0.0, 1.0), 0.19), "RightToe": ((0.0, -1.0, 0.0), 0.06),
               "LeftToe": ((0.0, -1.0, 0.0), 0.06)}


def quaternion(xyzw):
    q = Quaternion((xyzw[3], xyzw[0], xyzw[1], xyzw[2]))
    if q.magnitude < 1e-6:
        return Quaternion()
    q.normalize()
    return q


def world_rotations(module, frame):
    """Bone name -> world rotation (mathutils Quaternion) of every bone the frame allows."""
    return {name: quaternion(q) for name, q in module.global_quaternions(frame).items()}


def key_label(key):
    return "%s|%s" % key


def object_name(key):
    """The actor's name; for a layout without names, the suit's serial number as the program
    shows it (suit number, then 3E, in hexadecimal)."""
    actor, suit = key
    if actor:
        return actor
    return "Suit %X" % ((suit or 0) * 256 + 0x3E)


def rest_heads(module, frame):
    """Bone heads in the reference pose (armature space), the root above the origin at the
    pelvis height of the frame. From the frame's positions, each unrotated by its parent's world
    rotation; from the default skeleton where the frame carries none."""
    names = module.BONE_NAMES
    parents = module.BONE_PARENTS
    bones = frame.get("bones", {})
    positions = {n: Vector(b["position"]) for n, b in bones.items() if "position" in b}
    # A frame whose positions are all in one spot (nothing solved yet) says nothing of the body.
    usable = len(positions) > 1 and max((p - positions.get(names[0], p)).length for p in positions.values()) > 0.1
    rotations = world_rotations(module, frame)
    heads = {}
    for name in names:  # parents come first in the stream's order
        parent = parents[name]
        if parent is None:
            root = positions.get(name) if usable else None
            heads[name] = Vector((0.0, 0.0, root.z if root is not None else DEFAULT_OFFSETS[name][2]))
            continue
        if usable and name in positions and parent in positions:
            offset = positions[name] - positions[parent]
            turn = rotations.get(parent)
            if turn is not None:
                offset = turn.inverted() @ offset
        else:
            offset = default_offset(name)
        heads[name] = heads[parent] + offset
    return heads


def rest_tails(module, heads):
    names = module.BONE_NAMES
    parents = module.BONE_PARENTS
    children = {}
    for name in names:
        if parents[name] is not None:
            children.setdefault(parents[name], []).append(name)
    tails = {}
    for name in names:
        head = heads[name]
        child = CHAIN_CHILD.get(name) or (children.get(name) or [None])[0]
        tail = heads[child] if child else None
        if name in CHAIN_ENDS:
            direction, length = CHAIN_ENDS[name]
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


def find_armature(key):
    label = key_label(key)
    for obj in bpy.data.objects:
        if obj.type == 'ARMATURE' and obj.get(ACTOR_PROPERTY) == label:
            return obj
    return None


def in_edit_mode(obj, build):
    """Runs build() with obj active in edit mode (with a window in the context when there is one: a
    timer's context has none); the user's active object and mode are given back afterwards."""
    windows = bpy.context.window_manager.windows
    if bpy.context.window is None and len(windows):
        with bpy.context.temp_override(window=windows[0]):
            _edit(obj, build)
    else:
        _edit(obj, build)


def _edit(obj, build):
    view_layer = bpy.context.view_layer
    previous = view_layer.objects.active
    previous_mode = previous.mode if previous is not None else 'OBJECT'
    if previous is not None and previous_mode != 'OBJECT':
        bpy.ops.object.mode_set(mode='OBJECT')
    view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode='EDIT')
    try:
        build(obj.data.edit_bones)
    finally:
        bpy.ops.object.mode_set(mode='OBJECT')
        view_layer.objects.active = previous
        if previous is not None and previous_mode != 'OBJECT':
            bpy.ops.object.mode_set(mode=previous_mode)


def _build_armature(module, key, frame):
    """A new armature object for the actor, in the scene's collection, built in the reference pose
    and standing where the actor's pelvis is above the floor."""
    name = object_name(key)
    heads = rest_heads(module, frame)
    tails = rest_tails(module, heads)
    data = bpy.data.armatures.new(name)
    obj = bpy.data.objects.new(name, data)
    obj[ACTOR_PROPERTY] = key_label(key)
    obj[FRAME_PROPERTY] = -1
    pelvis = frame.get("bones", {}).get(module.BONE_NAMES[0], {}).get("position")
    if pelvis is not None:
        obj.location = (pelvis[0], pelvis[1], 0.0)
    bpy.context.scene.collection.objects.link(obj)

    def build(edit_bones):
        edit = {}
        for bone in module.BONE_NAMES:
            eb = edit_bones.new(bone)
            eb.head = heads[bone]
            eb.tail = tails[bone]
            eb.roll = 0.0
            edit[bone] = eb
        for bone in module.BONE_NAMES:
            parent = module.BONE_PARENTS[bone]
            if parent:
                edit[bone].parent = edit[parent]
                edit[bone].use_connect = False

    in_edit_mode(obj, build)
    for pb in obj.pose.bones:
        pb.rotation_mode = 'QUATERNION'
    return obj


class OwnArmature:
    """One actor's own armature and what posing it needs: each bone's rest rotation in armature
    space."""

    def __init__(self, module, key, frame):
        obj = find_armature(key)
        if obj is None or any(name not in obj.data.bones for name in module.BONE_NAMES):
            obj = _build_armature(module, key, frame)
        self.name = obj.name
        self.rest = {}
        self.rest_inverse = {}
        for bone in obj.data.bones:
            q = bone.matrix_local.to_quaternion()
            self.rest[bone.name] = q
            self.rest_inverse[bone.name] = q.inverted()
        self.root = module.BONE_NAMES[0]
        self.root_head = obj.data.bones[self.root].head_local.copy()

    def object(self):
        return bpy.data.objects.get(self.name)

    def pose_values(self, module, frame, obj):
        """({bone: rotation}, root location or None) that pose the armature by the frame: every
        bone's world rotation is the stream's."""
        world = world_rotations(module, frame)
        identity = Quaternion()
        rotations = {}
        for name in module.BONE_NAMES:
            turn = world.get(name)
            if turn is None or name not in self.rest:
                continue
            parent = module.BONE_PARENTS[name]
            parent_turn = world.get(parent, identity) if parent else identity
            # Pose = parent pose * (rest of parent)^-1 * rest * basis; with each world rotation
            # "turn * rest" this leaves basis = rest^-1 * parent_turn^-1 * turn * rest.
            rotations[name] = self.rest_inverse[name] @ parent_turn.inverted() @ turn @ self.rest[name]
        location = None
        bone = frame["bones"].get(self.root, {})
        if "position" in bone and self.root in self.rest:
            local = obj.matrix_world.inverted() @ Vector(bone["position"])
            location = self.rest_inverse[self.root] @ (local - self.root_head)
        return rotations, location

    def apply(self, module, frame):
        """Poses the armature by the frame; False when its object is gone."""
        obj = self.object()
        if obj is None:
            return False
        rotations, location = self.pose_values(module, frame, obj)
        pose = obj.pose.bones
        for name, q in rotations.items():
            pb = pose.get(name)
            if pb is not None:
                pb.rotation_quaternion = q
        if location is not None and self.root in pose:
            pose[self.root].location = location
        set_frame_number(obj, frame)
        return True


def set_frame_number(obj, frame):
    number = int(frame["frame"])
    obj[FRAME_PROPERTY] = number if number < 2 ** 31 else float(number)
