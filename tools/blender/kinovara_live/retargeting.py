# Retargeting: poses the user's own armature by an actor of the stream.
#
# At binding both rest poses are measured: the stream's reference pose (a T-pose, every rotation
# the identity; bone directions from the actor's own proportions) and the armature's rest pose
# (each bone's direction and roll). A mapped bone's rest orientation is turned by the shortest
# rotation that lays its direction onto its stream bone's reference direction; each frame it takes
# the stream bone's world rotation on top of that. So an armature whose rest pose is an A-pose with
# bent elbows stands in a T-pose when the actor does, every bone keeps its own roll, and a bone's
# direction follows the actor's. Only rotations are set (and the root's location), so no bone
# changes its length; bones without a stream bone keep their pose. A spine link without a bone of
# its own (L3 on most rigs) is composed into the armature's bone below it: that bone spans both
# links and turns as the upper one does. The root follows the actor's hips, scaled by the ratio of
# the two leg lengths, so that the feet meet the floor.
#
# Stream space is the armature object's: its origin is the stream's origin, its axes (rotation
# and scale of the object) the stream's axes.

import json

import bpy
from mathutils import Matrix, Quaternion, Vector

from . import armatures, mappings

BINDING_PROPERTY = "kinovara_binding"
SPINE_LINKS = ("L5", "L3", "T12", "T8")
_SIDES = ("Left", "Right")


def reference_heads(module, frame):
    """Bone heads of the stream's reference pose: from the actor's frame (its own proportions) or,
    without one, the default skeleton."""
    if frame is None:
        heads = {}
        for name in module.BONE_NAMES:
            parent = module.BONE_PARENTS[name]
            heads[name] = (heads[parent] if parent else Vector()) + armatures.default_offset(name)
        return heads
    return armatures.rest_heads(module, frame)


def _composed_source(mapping, bone):
    """The stream bone whose rotation the armature bone of `bone` takes, and the stream bone whose
    head ends its segment: a spine link's unmapped links above it are composed into it."""
    if bone not in SPINE_LINKS:
        return bone, None
    index = SPINE_LINKS.index(bone)
    source = bone
    for link in SPINE_LINKS[index + 1:]:
        if link in mapping:
            return source, link
        source = link
    return source, "Neck"


def _depth(bone):
    depth = 0
    while bone.parent is not None:
        bone = bone.parent
        depth += 1
    return depth


class Binding:
    """One actor bound to one armature object."""

    def __init__(self, module, obj, actor, preset, mapping, missing, heads, saved=None):
        self.module = module
        self.name = obj.name
        self.actor = actor          # the actor's name as the panel shows it
        self.preset = preset
        self.mapping = dict(mapping)   # stream bone -> armature bone
        self.missing = list(missing)
        self.heads = {k: Vector(v) for k, v in heads.items()}
        saved = saved or {}
        self.modes = dict(saved.get("modes", {}))
        self.muted = [tuple(m) for m in saved.get("muted", [])]
        self._measure(obj)

    # -- at binding ------------------------------------------------------------------------------

    def _reference_direction(self, tails, bone, end):
        if end is not None:
            direction = self.heads[end] - self.heads[bone]
        else:
            direction = tails[bone] - self.heads[bone]
        return direction.normalized() if direction.length > 1e-6 else Vector((0.0, 0.0, 1.0))

    def _measure(self, obj):
        bones = obj.data.bones
        basis = obj.matrix_world.to_3x3()
        self.axes = basis.to_quaternion()
        self.axes_inverse = self.axes.inverted()
        self.space_inverse = basis.inverted()
        # Bones to compute each frame: the mapped ones and everything above them, parents first.
        needed = set()
        for target in self.mapping.values():
            bone = bones[target]
            while bone is not None and bone.name not in needed:
                needed.add(bone.name)
                bone = bone.parent
        self.order = sorted(needed, key=lambda n: _depth(bones[n]))
        self.rest = {n: bones[n].matrix_local.copy() for n in self.order}
        self.rest_inverse = {n: m.inverted() for n, m in self.rest.items()}
        self.targets = {}
        tails = armatures.rest_tails(self.module, self.heads)
        for stream_bone, target in self.mapping.items():
            source, end = _composed_source(self.mapping, stream_bone)
            bone = bones[target]
            rest = self.axes @ bone.matrix_local.to_quaternion()
            direction = (basis @ (bone.tail_local - bone.head_local)).normalized()
            swing = direction.rotation_difference(self._reference_direction(tails, stream_bone, end))
            self.targets[target] = (source, swing @ rest)
        self._measure_root(bones, basis, tails)
        # Mapped bones that the root does not carry (a generated rig's deform thighs hang from
        # another chain than its deform hips): they move with the root as if it carried them.
        self.carried = {}
        if self.root is not None:
            for target in self.mapping.values():
                bone = bones[target]
                if target != self.root and not bone.use_connect and self.root not in [
                        b.name for b in bone.parent_recursive]:
                    self.carried[target] = bone.head_local.copy()

    def _leg_length(self, bones, basis, tails):
        """Height of the hips above the soles, standing, of the stream's reference pose and of the
        armature's rest pose (in world units): the hip joint down to the lowest joint or tip of the
        leg below it, averaged over the sides both have."""
        stream, rig = [], []
        for side in _SIDES:
            hip = side + "UpperLeg"
            below = [n for n in (side + "LowerLeg", side + "Foot", side + "Toe") if n in self.mapping]
            if hip not in self.mapping or not below:
                continue
            points = [self.heads[n] for n in below] + [tails[n] for n in below]
            stream.append(self.heads[hip].z - min(p.z for p in points))
            rig_bones = [bones[self.mapping[n]] for n in below]
            points = [basis @ b.head_local for b in rig_bones] + [basis @ b.tail_local for b in rig_bones]
            rig.append((basis @ bones[self.mapping[hip]].head_local).z - min(p.z for p in points))
        if not stream or min(stream) < 1e-3 or min(rig) < 1e-3:
            return None
        return sum(stream) / len(stream), sum(rig) / len(rig)

    def _measure_root(self, bones, basis, tails):
        self.root = self.mapping.get("Pelvis")
        self.scale = 1.0
        if self.root is None:
            return
        lengths = self._leg_length(bones, basis, tails)
        if lengths is not None:
            self.scale = lengths[1] / lengths[0]
        legs = [side + "UpperLeg" for side in _SIDES]
        if all(n in self.mapping for n in legs):
            hips = sum((bones[self.mapping[n]].head_local for n in legs), Vector()) / 2.0
        else:
            hips = bones[self.root].head_local.copy()
        root = bones[self.root]
        # The hips' midpoint in the root bone's own frame, and in the stream's reference pose
        # relative to the pelvis.
        self.root_to_hips = root.matrix_local.to_quaternion().inverted() @ (hips - root.head_local)
        self.stream_hips = sum((self.heads[n] for n in legs), Vector()) / 2.0 - self.heads["Pelvis"]

    # -- each frame ------------------------------------------------------------------------------

    def _hips(self, frame, world):
        """Where the stream's hips are (their midpoint), or None when the frame has no position."""
        bones = frame["bones"]
        legs = [bones.get(side + "UpperLeg", {}).get("position") for side in _SIDES]
        if all(p is not None for p in legs):
            return (Vector(legs[0]) + Vector(legs[1])) / 2.0
        pelvis = bones.get("Pelvis", {}).get("position")
        if pelvis is None:
            return None
        return Vector(pelvis) + world.get("Pelvis", Quaternion()) @ self.stream_hips

    def pose_values(self, obj, world, frame):
        """({armature bone: rotation}, {armature bone: location}) that pose the armature by the
        frame whose world rotations are `world`: the root's location, and those of the bones the
        root does not carry."""
        pose = obj.pose.bones
        matrices = {}
        rotations = {}
        locations = {}
        hips = self._hips(frame, world) if self.root else None
        for name in self.order:
            pb = pose[name]
            parent = pb.bone.parent
            if parent is not None:
                above = matrices[parent.name] @ self.rest_inverse[parent.name] @ self.rest[name]
            else:
                above = self.rest[name]
            target = self.targets.get(name)
            turn = world.get(target[0]) if target else None
            if turn is None:
                matrices[name] = above @ pb.matrix_basis
                continue
            orientation = self.axes_inverse @ turn @ target[1]
            rotation = above.to_quaternion().inverted() @ orientation
            offset = pb.location.copy()
            if name == self.root and hips is not None:
                head = self.space_inverse @ (hips * self.scale) - orientation @ self.root_to_hips
                offset = above.inverted() @ head
                locations[name] = offset
            elif name in self.carried and self.root in matrices:
                head = matrices[self.root] @ self.rest_inverse[self.root] @ self.carried[name]
                offset = above.inverted() @ head
                locations[name] = offset
            rotations[name] = rotation
            matrices[name] = above @ Matrix.Translation(offset) @ rotation.to_matrix().to_4x4()
        return rotations, locations

    def apply(self, world, frame):
        obj = bpy.data.objects.get(self.name)
        if obj is None or obj.type != 'ARMATURE':
            return False
        rotations, locations = self.pose_values(obj, world, frame)
        pose = obj.pose.bones
        for name, rotation in rotations.items():
            pose[name].rotation_quaternion = rotation
        for name, location in locations.items():
            pose[name].location = location
        armatures.set_frame_number(obj, frame)
        return True

    # -- kept in the .blend ----------------------------------------------------------------------

    def saved(self):
        return json.dumps({"actor": self.actor, "preset": self.preset, "mapping": self.mapping,
                           "missing": self.missing, "modes": self.modes, "muted": self.muted,
                           "heads": {k: list(v) for k, v in self.heads.items()}})


def prepare(obj, binding):
    """Makes the armature ready to be driven: mapped bones in quaternion rotation, and the
    constraints of the bones it computes (a generated rig's deform bones copy its controls) muted;
    what was changed is kept in the binding for unbind()."""
    for name in binding.mapping.values():
        pb = obj.pose.bones[name]
        if pb.rotation_mode != 'QUATERNION':
            binding.modes.setdefault(name, pb.rotation_mode)
            pb.rotation_mode = 'QUATERNION'
    for name in binding.order:
        for constraint in obj.pose.bones[name].constraints:
            if not constraint.mute:
                constraint.mute = True
                binding.muted.append((name, constraint.name))
    obj[BINDING_PROPERTY] = binding.saved()
    obj[armatures.FRAME_PROPERTY] = obj.get(armatures.FRAME_PROPERTY, -1)


def release(obj, binding):
    """Gives back what prepare() changed and leaves every bone in its rest pose."""
    for pb in obj.pose.bones:
        pb.location = (0.0, 0.0, 0.0)
        pb.rotation_quaternion = Quaternion()
        pb.rotation_euler = (0.0, 0.0, 0.0)
        pb.rotation_axis_angle = (0.0, 0.0, 1.0, 0.0)
        pb.scale = (1.0, 1.0, 1.0)
    for name, mode in binding.modes.items():
        if name in obj.pose.bones:
            obj.pose.bones[name].rotation_mode = mode
    for name, constraint in binding.muted:
        pb = obj.pose.bones.get(name)
        if pb is not None and constraint in pb.constraints:
            pb.constraints[constraint].mute = False
    for prop in (BINDING_PROPERTY,):
        if prop in obj:
            del obj[prop]


def restore(module, obj):
    """The binding kept in the object, or None when it has none (or an unreadable one)."""
    try:
        data = json.loads(obj[BINDING_PROPERTY])
        mapping = {k: v for k, v in data["mapping"].items() if v in obj.data.bones}
        return Binding(module, obj, data["actor"], data["preset"], mapping, data.get("missing", []),
                       data["heads"], data)
    except (KeyError, TypeError, ValueError):
        return None


def bind(module, obj, actor, preset, frame):
    """A new binding of the actor (its newest frame, or None) to the armature object with the
    preset's rows. Raises mappings.MappingError for a custom file that does not parse."""
    rows, optional = mappings.preset(preset)
    mapping, missing = mappings.resolve(rows, optional, set(obj.data.bones.keys()))
    heads = reference_heads(module, frame)
    binding = Binding(module, obj, actor, preset, mapping, missing, heads)
    prepare(obj, binding)
    return binding
