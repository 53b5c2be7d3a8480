#!/usr/bin/env python3
"""Reference receiver of the Kinovara pose stream (Python 3, standard library only).

The format is described in docs/pose-stream.md; this file is meant to be read as a second
description of it. Every datagram is one frame of one actor, in one of four layouts: JSON text,
binary 1003, binary 4003 (with a text-body variant) and the template layout.

Module API (stable):

    decode(datagram: bytes) -> dict
        Decodes one datagram of any layout into exactly this object (what --jsonl writes):
          {"layout": "json" | "1003" | "4003" | "template",
           "actor": <actor name as sent, "" in the template layout>,
           "suit": <suit number, or None when the layout carries none>,
           "frame": <frame number, unsigned 32-bit>,
           "rotations": "global" | "local",
           "bones": {<bone name of BONE_NAMES>: {
               "position": [x, y, z] metres,
               "quaternion": [x, y, z, w],
               "euler": [about X, about Y, about Z] degrees,
               "sensorQuaternion": [x, y, z, w], "sensorEuler": [..] degrees,
               "acceleration": [..] g, "linearAcceleration": [..] g,
               "angularRate": [..], "magneticField": [..]}}}
        Only what the datagram carries is present (a bone may hold "euler" and no "quaternion").
        Raises DecodeError on anything malformed; never returns a partial frame.

    decode_frame(datagram: bytes) -> dict
        The same object plus a "header" member: {"eulerOrder": the rule's order ("ZXY"),
        "skeletonEulerOrder": the order of the bones' "euler" angles (the rule's, except "ZYX"
        for global rotations in the 1003 and template layouts), "sensorEulerOrder",
        "colour": [r, g, b], "legLength": metres (None in JSON), "dataFormat": 0/1/255 (None in
        JSON), "armAngles": [x, y, z] degrees (template layout), "templateAngles": {bone: [x, y, z]}
        (template layout, when sent), "flags": {...} (JSON: the frame's boolean members)}.

    class DecodeError(ValueError): .offset (byte offset, or None) and .rule (the broken rule, text)

    BONE_NAMES     tuple of the 53 bone names in stream order (index = bone number)
    BONE_CODES     tuple of the 53 JSON keys ("PELV", ..., "lTOE"), same order
    BONE_PARENTS   dict bone name -> parent bone name, None for Pelvis
    BODY_BONES     tuple of the 23 body bone names (the 1003 layout's body, in order)
    LEFT_FINGERS, RIGHT_FINGERS   tuples of 15 finger bone names in finger-list order
    SENSOR_BONES   tuple of the 27 bone names that carry sensor members in JSON frames (the
                   torso sensor on T8)
    EULER_ORDERS   ("XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"), index = order number

    euler_to_quaternion(euler_degrees, order="ZXY") -> [x, y, z, w]
    quaternion_multiply(a, b) -> [x, y, z, w]       Hamilton product a*b (apply b, then a)
    quaternion_conjugate(q) -> [x, y, z, w]
    global_quaternions(frame) -> {bone: [x, y, z, w]}
        The world rotation of every bone the frame allows to compute (frame from decode_frame:
        Euler angles are converted with the header's order; local rotations are composed from
        the root along BONE_PARENTS).
    local_quaternions(frame) -> {bone: [x, y, z, w]}   rotation relative to the parent bone
    FINGER_OFFSETS  dict finger bone name -> (x, y, z) metres from its parent bone's position in
        the reference pose (default skeleton)
    finger_positions(frame) -> {finger bone: [x, y, z]}   from the hands' positions and rotations
    rotate_vector(q, v) -> [x, y, z]
    actor_key(frame) -> (actor, suit)   tells two actors of one stream apart

    class Receiver(port=5001, address="0.0.0.0", details=False)
        Non-blocking UDP receiver. poll(max_datagrams=None) -> list of decoded frames (decode(),
        or decode_frame() when details is true) in arrival order; malformed datagrams are counted
        (.errors, .last_error) and skipped. .datagrams counts all datagrams read. close(); usable
        as a context manager; fileno() for select().
    newest_per_actor(frames) -> {actor_key: frame}   the last frame of each actor in a list

    calibration_command(actor, value=0) -> bytes
    send_calibration_command(actor, value=0, port=5002, address="127.0.0.1")

Command line:
    kinovara_stream.py --port 5001 [--address A] [--seconds S] [--jsonl FILE]
    kinovara_stream.py --command ACTOR [--value N] --port 5002 [--address 127.0.0.1]
"""

import argparse
import json
import math
import re
import select
import socket
import struct
import sys
import time

__all__ = [
    "BODY_BONES", "BONE_CODES", "BONE_NAMES", "BONE_PARENTS", "DecodeError", "EULER_ORDERS",
    "FINGER_OFFSETS", "LEFT_FINGERS", "RIGHT_FINGERS", "Receiver", "SENSOR_BONES", "actor_key",
    "calibration_command", "decode", "decode_frame", "euler_to_quaternion", "finger_positions",
    "global_quaternions", "local_quaternions", "newest_per_actor", "quaternion_conjugate",
    "quaternion_multiply", "rotate_vector", "send_calibration_command",
]

# ------------------------------------------------------------------------------------------------
# Bones

_FINGER_JOINTS = tuple(f + str(k) for f in ("Thumb", "Index", "Middle", "Ring", "Pinky") for k in (1, 2, 3))
RIGHT_FINGERS = tuple("RightHand" + j for j in _FINGER_JOINTS)
LEFT_FINGERS = tuple("LeftHand" + j for j in _FINGER_JOINTS)

BONE_NAMES = (
    ("Pelvis", "L5", "L3", "T12", "T8", "Neck", "Head",
     "RightShoulder", "RightUpperArm", "RightForeArm", "RightHand")
    + RIGHT_FINGERS
    + ("LeftShoulder", "LeftUpperArm", "LeftForeArm", "LeftHand")
    + LEFT_FINGERS
    + ("RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToe",
       "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToe"))
assert len(BONE_NAMES) == 53

_FINGER_CODES = tuple(f + str(k) for f in "TIMRP" for k in (1, 2, 3))
BONE_CODES = (
    ("PELV", "L5", "L3", "T12", "T8", "NECK", "HEAD", "rSHOU", "ruARM", "rfARM", "rHAND")
    + tuple("RH" + c for c in _FINGER_CODES)
    + ("lSHOU", "luARM", "lfARM", "lHAND")
    + tuple("LH" + c for c in _FINGER_CODES)
    + ("ruLEG", "rLEG", "rFOOT", "rTOE", "luLEG", "lLEG", "lFOOT", "lTOE"))
assert len(BONE_CODES) == 53
_NAME_BY_CODE = dict(zip(BONE_CODES, BONE_NAMES))

_BODY_INDEXES = (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26, 27, 28, 29, 45, 46, 47, 48, 49, 50, 51, 52)
BODY_BONES = tuple(BONE_NAMES[i] for i in _BODY_INDEXES)

_SENSOR_INDEXES = (0, 4, 6, 7, 8, 9, 10, 13, 15, 18, 21, 24, 26, 27, 28, 29, 32, 34, 37, 40, 43,
                   45, 46, 47, 49, 50, 51)
SENSOR_BONES = tuple(BONE_NAMES[i] for i in _SENSOR_INDEXES)


def _parents():
    parents = {"Pelvis": None, "L5": "Pelvis", "L3": "L5", "T12": "L3", "T8": "T12", "Neck": "T8",
               "Head": "Neck"}
    for side in ("Right", "Left"):
        parents[side + "Shoulder"] = "T8"
        parents[side + "UpperArm"] = side + "Shoulder"
        parents[side + "ForeArm"] = side + "UpperArm"
        parents[side + "Hand"] = side + "ForeArm"
        for finger in ("Thumb", "Index", "Middle", "Ring", "Pinky"):
            parents[side + "Hand" + finger + "1"] = side + "Hand"
            parents[side + "Hand" + finger + "2"] = side + "Hand" + finger + "1"
            parents[side + "Hand" + finger + "3"] = side + "Hand" + finger + "2"
        parents[side + "UpperLeg"] = "Pelvis"
        parents[side + "LowerLeg"] = side + "UpperLeg"
        parents[side + "Foot"] = side + "LowerLeg"
        parents[side + "Toe"] = side + "Foot"
    return {name: parents[name] for name in BONE_NAMES}


BONE_PARENTS = _parents()

EULER_ORDERS = ("XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX")

# ------------------------------------------------------------------------------------------------
# Errors


class DecodeError(ValueError):
    """A datagram that breaks the format. offset: where (bytes), rule: which rule was broken."""

    def __init__(self, offset, rule):
        self.offset = offset
        self.rule = rule
        where = "at offset %d" % offset if offset is not None else "in datagram"
        super().__init__("%s: %s" % (where, rule))


# ------------------------------------------------------------------------------------------------
# Scales of the binary layouts (value = field / scale)

POSITION_SCALE = 65536.0   # int32, metres
QUATERNION_SCALE = 8192.0  # int16 per component
EULER_SCALE = 128.0        # int16, degrees
TEMPLATE_SCALE = 64.0      # int16, degrees
VECTOR_SCALE = 1024.0      # int16 acceleration / linear acceleration / magnetic field, int32 angular rate

HEADER_BYTES = 128
VERSION_1003 = 1003
VERSION_4003 = 4003

# Channels of a bone in block order: (JSON-lines key, JSON key, values, struct code, scale).
_POSITION = ("position", "LOC", 3, "i", POSITION_SCALE)
_QUATERNION = ("quaternion", "KQ", 4, "h", QUATERNION_SCALE)
_EULER = ("euler", "KE", 3, "h", EULER_SCALE)
_SENSOR_QUATERNION = ("sensorQuaternion", "SQ", 4, "h", QUATERNION_SCALE)
_SENSOR_EULER = ("sensorEuler", "SE", 3, "h", EULER_SCALE)
_ACCELERATION = ("acceleration", "A", 3, "h", VECTOR_SCALE)
_LINEAR_ACCELERATION = ("linearAcceleration", "LA", 3, "h", VECTOR_SCALE)
_ANGULAR_RATE = ("angularRate", "G", 3, "i", VECTOR_SCALE)
_MAGNETIC_FIELD = ("magneticField", "M", 3, "h", VECTOR_SCALE)
_JSON_CHANNELS = (_POSITION, _QUATERNION, _EULER, _SENSOR_QUATERNION, _SENSOR_EULER, _ACCELERATION,
                  _LINEAR_ACCELERATION, _ANGULAR_RATE, _MAGNETIC_FIELD)


def _block_bytes(channel):
    return channel[2] * (4 if channel[3] == "i" else 2)


# ------------------------------------------------------------------------------------------------
# Public entry points


def decode(datagram):
    """Decodes one datagram into the JSON-lines object (see the module text)."""
    frame = decode_frame(datagram)
    del frame["header"]
    return frame


def decode_frame(datagram):
    """decode() plus a "header" member with the Euler order, colour, leg length and templates."""
    data = bytes(datagram)
    if not data:
        raise DecodeError(0, "empty datagram")
    first = data.lstrip(b" \t\r\n")[:1]
    if first == b"{":
        return _decode_json(data)
    if len(data) < HEADER_BYTES:
        raise DecodeError(len(data), "binary frame shorter than its 128-byte header (%d bytes)" % len(data))
    candidates = []
    reasons = []
    for layout, check in (("1003", _check_1003), ("4003", _check_4003), ("template", _check_template)):
        reason = check(data)
        if reason is None:
            candidates.append(layout)
        else:
            reasons.append("%s: %s" % (layout, reason))
    if not candidates:
        raise DecodeError(0, "no layout fits the header (" + "; ".join(reasons) + ")")
    if len(candidates) > 1:
        raise DecodeError(0, "header fits several layouts: " + ", ".join(candidates))
    layout = candidates[0]
    if layout == "1003":
        return _decode_1003(data)
    if layout == "4003":
        return _decode_4003(data)
    return _decode_template(data)


# ------------------------------------------------------------------------------------------------
# Binary header (the common fields, at `base`: 3+L in 1003, 67 in 4003, 0 in template)

_COMMON = struct.Struct("<IBIBBBBBBBBBBBBBI10s3s")  # 42 bytes
_COMMON_NAMES = ("suit", "reserved", "frame", "bodyCount", "leftFingers", "rightFingers", "dataFormat",
                 "position", "skeletonRotation", "rotationSpace", "eulerOrder", "sensorRotation",
                 "acceleration", "linearAcceleration", "angularRate", "magneticField", "legLength",
                 "reserved10", "colour")
_COMMON_OFFSETS = dict(zip(_COMMON_NAMES, (0, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 26, 36)))


def _common(data, base):
    return dict(zip(_COMMON_NAMES, _COMMON.unpack_from(data, base)))


def _check_common(h, base):
    """None when the common fields hold legal values, else the first broken rule."""
    def bad(field, rule):
        return "offset %d: %s" % (base + _COMMON_OFFSETS[field], rule)
    if h["reserved"] != 0:
        return bad("reserved", "reserved byte not 0")
    if h["bodyCount"] != 23:
        return bad("bodyCount", "body bone count %d, not 23" % h["bodyCount"])
    if h["dataFormat"] not in (0, 1, 255):
        return bad("dataFormat", "data format %d not 0, 1 or 255" % h["dataFormat"])
    for field, top in (("position", 1), ("skeletonRotation", 2), ("rotationSpace", 1), ("eulerOrder", 5),
                       ("sensorRotation", 2), ("acceleration", 1), ("linearAcceleration", 1),
                       ("angularRate", 1), ("magneticField", 1)):
        if h[field] > top:
            return bad(field, "%s flag %d above %d" % (field, h[field], top))
    if h["reserved10"] != bytes(10):
        return bad("reserved10", "reserved bytes not 0")
    return None


def _zeros_from(data, start, end=HEADER_BYTES):
    """None when bytes start..end-1 are zero, else the offset of the first one that is not."""
    for i in range(start, end):
        if data[i]:
            return i
    return None


def _check_1003(data):
    version = struct.unpack_from("<H", data, 0)[0]
    if version != VERSION_1003:
        return "offset 0: version %d, not 1003" % version
    name_length = data[2]
    if name_length > 63:
        return "offset 2: name length %d above 63" % name_length
    reason = _check_common(_common(data, 3 + name_length), 3 + name_length)
    if reason:
        return reason
    nonzero = _zeros_from(data, 42 + name_length)
    return None if nonzero is None else "offset %d: header padding not 0" % nonzero


def _check_4003(data):
    version = struct.unpack_from("<H", data, 0)[0]
    if version != VERSION_4003:
        return "offset 0: version %d, not 4003" % version
    if data[2] != 64:
        return "offset 2: name field size %d, not 64" % data[2]
    reason = _check_common(_common(data, 67), 67)
    if reason:
        return reason
    nonzero = _zeros_from(data, 106)
    return None if nonzero is None else "offset %d: header padding not 0" % nonzero


def _check_template(data):
    reason = _check_common(_common(data, 0), 0)
    if reason:
        return reason
    nonzero = _zeros_from(data, 45)
    return None if nonzero is None else "offset %d: header padding not 0" % nonzero


def _name(raw, offset):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError as error:
        # The sender cuts names at a character boundary; a broken character is a broken frame.
        raise DecodeError(offset + error.start, "actor name is not UTF-8") from None


def _header_extras(h, layout):
    order = EULER_ORDERS[h["eulerOrder"]]
    local = h["rotationSpace"] == 0
    # Global rotations of the 1003 and template layouts use the fixed order ZYX (R = Rz Ry Rx).
    skeleton_order = order if (local or layout == "4003") else "ZYX"
    return {"eulerOrder": order, "skeletonEulerOrder": skeleton_order, "sensorEulerOrder": order,
            "colour": list(h["colour"]), "legLength": h["legLength"] / POSITION_SCALE,
            "dataFormat": h["dataFormat"]}


def _frame(layout, actor, h, bones, header):
    return {"layout": layout, "actor": actor, "suit": h["suit"], "frame": h["frame"],
            "rotations": "local" if h["rotationSpace"] == 0 else "global", "bones": bones, "header": header}


# ------------------------------------------------------------------------------------------------
# Binary bodies

_struct_cache = {}


def _body_struct(channels, bone_count, tail=""):
    """One struct for the whole body: bone_count times the channels' fields, then tail."""
    key = (tuple(c[0] for c in channels), bone_count, tail)
    s = _struct_cache.get(key)
    if s is None:
        per_bone = "".join(c[3] * c[2] for c in channels)
        s = _struct_cache[key] = struct.Struct("<" + per_bone * bone_count + tail)
    return s


def _unpack_bones(data, offset, names, channels, tail=""):
    """Reads len(names) bones of the given channels from offset; returns (bones, tail values).
    Without channels a binary body says nothing about the bones: none is listed."""
    s = _body_struct(channels, len(names), tail)
    values = s.unpack_from(data, offset)
    bones = {}
    i = 0
    for name in names:
        bone = {}
        for key, _json_key, count, _code, scale in channels:
            bone[key] = [v / scale for v in values[i:i + count]]  # exact: the scales are powers of 2
            i += count
        if channels:
            bones[name] = bone
    return bones, values[i:]


def _choose(length, offset, options):
    """options: list of (body size, value); the value whose size makes the frame `length` bytes."""
    fitting = [value for size, value in options if offset + size == length]
    if not fitting:
        sizes = sorted({offset + size for size, _ in options})
        raise DecodeError(length, "frame length %d does not match the header (expected %s bytes)"
                          % (length, " or ".join(str(s) for s in sizes)))
    return fitting


def _skeleton_channel_sets(h, blocks_possible):
    """Possible skeleton channel lists of the 1003 and template layouts, in block order.

    The header names one rotation kind (2 quaternion, 1 Euler); a rule with both on writes
    the Euler block and the quaternion block, which only the frame length reveals."""
    sets = []
    if blocks_possible in (True, None):
        base = [_POSITION] if h["position"] else []
        if h["skeletonRotation"] == 2:
            sets.append(base + [_QUATERNION])
            sets.append(base + [_EULER, _QUATERNION])
        elif h["skeletonRotation"] == 1:
            sets.append(base + [_EULER])
        else:
            sets.append(base)
    if blocks_possible in (False, None):
        sets.append([])
    unique = []
    for s in sets:
        if s not in unique:
            unique.append(s)
    return unique


def _blocks_written(h):
    """True/False when the header tells whether the binary blocks were written, None when unknown."""
    if h["dataFormat"] == 0:
        return True    # binary flag on, text flag off
    if h["dataFormat"] == 255:
        return False   # neither flag
    return None        # text flag on: the binary flag is not in the header


def _decode_1003(data):
    name_length = data[2]
    base = 3 + name_length
    h = _common(data, base)
    actor = _name(data[3:base], 3)
    left, right = h["leftFingers"], h["rightFingers"]
    if left > 15 or right > 15:
        raise DecodeError(base + 10, "finger count above 15 (%d left, %d right)" % (left, right))
    fingers = (left + right) * 8
    options = [(len(BODY_BONES) * sum(_block_bytes(c) for c in cs) + fingers, cs)
               for cs in _skeleton_channel_sets(h, _blocks_written(h))]
    fitting = _choose(len(data), HEADER_BYTES, options)
    channels, bones = _disambiguate(data, options, fitting, lambda cs: _decode_1003_body(data, h, cs))
    if bones is None:
        bones = _decode_1003_body(data, h, channels)
    return _frame("1003", actor, h, bones, _header_extras(h, "1003"))


def _decode_1003_body(data, h, channels):
    bones, _ = _unpack_bones(data, HEADER_BYTES, BODY_BONES, channels)
    offset = HEADER_BYTES + len(BODY_BONES) * sum(_block_bytes(c) for c in channels)
    left, right = h["leftFingers"], h["rightFingers"]
    values = struct.unpack_from("<%dh" % (4 * (left + right)), data, offset)
    for k in range(left):
        bones[LEFT_FINGERS[k]] = {"quaternion": [v / QUATERNION_SCALE for v in values[4 * k:4 * k + 4]]}
    for k in range(right):
        i = 4 * (left + k)
        bones[RIGHT_FINGERS[k]] = {"quaternion": [v / QUATERNION_SCALE for v in values[i:i + 4]]}
    return _in_bone_order(bones)


def _in_bone_order(bones):
    return {name: bones[name] for name in BONE_NAMES if name in bones}


def _decode_template(data):
    h = _common(data, 0)
    arm = [v / TEMPLATE_SCALE for v in struct.unpack_from("<3h", data, 39)]
    options = []
    for cs in _skeleton_channel_sets(h, _blocks_written(h)):
        bone_bytes = len(BONE_NAMES) * sum(_block_bytes(c) for c in cs)
        options.append((bone_bytes, (cs, False)))
        options.append((bone_bytes + len(BONE_NAMES) * 6, (cs, True)))
    fitting = _choose(len(data), HEADER_BYTES, options)
    choice, decoded = _disambiguate(data, options, fitting, lambda c: _decode_template_body(data, *c))
    bones, template = decoded if decoded is not None else _decode_template_body(data, *choice)
    header = _header_extras(h, "template")
    header["armAngles"] = arm
    if template is not None:
        header["templateAngles"] = template
    frame = _frame("template", "", h, bones, header)
    return frame


def _decode_template_body(data, channels, with_template):
    tail = "%dh" % (3 * len(BONE_NAMES)) if with_template else ""
    bones, rest = _unpack_bones(data, HEADER_BYTES, BONE_NAMES, channels, tail)
    template = None
    if with_template:
        template = {name: [v / TEMPLATE_SCALE for v in rest[3 * k:3 * k + 3]] for k, name in enumerate(BONE_NAMES)}
    return bones, template


def _channels_4003(h, skeleton_euler, sensor_euler):
    channels = []
    if h["position"]:
        channels.append(_POSITION)
    if h["skeletonRotation"] == 2:
        channels.append(_QUATERNION)
    if h["skeletonRotation"] == 1 or skeleton_euler:
        channels.append(_EULER)
    if h["sensorRotation"] == 2:
        channels.append(_SENSOR_QUATERNION)
    if h["sensorRotation"] == 1 or sensor_euler:
        channels.append(_SENSOR_EULER)
    for flag, channel in (("acceleration", _ACCELERATION), ("linearAcceleration", _LINEAR_ACCELERATION),
                          ("angularRate", _ANGULAR_RATE), ("magneticField", _MAGNETIC_FIELD)):
        if h[flag]:
            channels.append(channel)
    return channels


def _euler_options(h):
    """(skeleton Euler also sent, sensor Euler also sent) pairs the header allows."""
    skeleton = (False, True) if h["skeletonRotation"] == 2 else (False,)
    sensor = (False, True) if h["sensorRotation"] == 2 else (False,)
    return [(a, b) for a in skeleton for b in sensor]


def _decode_4003(data):
    h = _common(data, 67)
    raw = data[3:67]
    end = raw.find(b"\0")
    actor = _name(raw if end < 0 else raw[:end], 3)
    if h["dataFormat"] == 1:
        raise DecodeError(67 + 12, "data format 1 (text) is never sent in the 4003 layout")
    if h["dataFormat"] == 255:
        bones = _decode_4003_text(data, h)
    else:
        options = []
        for skeleton_euler, sensor_euler in _euler_options(h):
            channels = _channels_4003(h, skeleton_euler, sensor_euler)
            options.append((len(BONE_NAMES) * sum(_block_bytes(c) for c in channels), channels))
        fitting = _choose(len(data), HEADER_BYTES, options)
        channels, bones = _disambiguate(data, options, fitting,
                                        lambda cs: _unpack_bones(data, HEADER_BYTES, BONE_NAMES, cs)[0])
        if bones is None:
            bones, _ = _unpack_bones(data, HEADER_BYTES, BONE_NAMES, channels)
    return _frame("4003", actor, h, bones, _header_extras(h, "4003"))


_TEXT_NUMBER = re.compile(rb"-?[0-9]+(\.[0-9]+)?\Z")


def _decode_4003_text(data, h):
    """Text body: every value as decimal text followed by one blank; positions, sensor Euler
    angles and the four sensor vectors only (quaternions and skeleton Euler angles are not
    written in this body)."""
    body = data[HEADER_BYTES:]
    if body and not body.endswith(b" "):
        raise DecodeError(len(data) - 1, "text body does not end with a blank")
    words = body.split(b" ")[:-1] if body else []
    offset = HEADER_BYTES
    values = []
    for word in words:
        if not _TEXT_NUMBER.match(word):
            raise DecodeError(offset, "text value %r is not a decimal number" % word[:24])
        values.append(float(word))
        offset += len(word) + 1
    base = [_POSITION] if h["position"] else []
    sensors = [c for flag, c in (("acceleration", _ACCELERATION), ("linearAcceleration", _LINEAR_ACCELERATION),
                                 ("angularRate", _ANGULAR_RATE), ("magneticField", _MAGNETIC_FIELD)) if h[flag]]
    options = []
    if h["sensorRotation"] in (1, 2):
        options.append(base + [_SENSOR_EULER] + sensors)
    if h["sensorRotation"] in (0, 2):
        options.append(base + sensors)
    fitting = [cs for cs in options if len(BONE_NAMES) * 3 * len(cs) == len(values)]
    if not fitting:
        raise DecodeError(len(data), "text body holds %d values, expected %s" % (
            len(values), " or ".join(str(len(BONE_NAMES) * 3 * len(cs)) for cs in options)))
    channels = fitting[0]
    bones = {}
    if not channels:
        return bones
    i = 0
    for name in BONE_NAMES:
        bone = {}
        for channel in channels:
            bone[channel[0]] = values[i:i + 3]
            i += 3
        bones[name] = bone
    return bones


def _disambiguate(data, options, fitting, decode_with):
    """The reading of the body to use, and its bones when they were decoded to choose it. When the header allows several readings (Euler angles
    beside the quaternions, the template block) the frame length picks them, and the one kept
    must be the only one whose quaternions are unit quaternions and whose Euler angles lie within
    +-180 degrees: a datagram cut to the length of another reading is refused, not misread."""
    if len(options) == 1:
        return fitting[0], None
    readings = [(f, decode_with(f)) for f in fitting]
    plausible = [(f, r) for f, r in readings if _plausible(r)]
    if len(plausible) != 1:
        raise DecodeError(HEADER_BYTES, "the frame length fits %d readings of the body and %d of them are "
                          "plausible (unit quaternions, angles within 180 degrees)" % (len(fitting), len(plausible)))
    return plausible[0]


def _plausible(reading):
    bones = reading[0] if isinstance(reading, tuple) else reading
    for bone in bones.values():
        for key in ("quaternion", "sensorQuaternion"):
            q = bone.get(key)
            if q is not None:
                n = math.sqrt(sum(c * c for c in q))
                if abs(n - 1.0) > 0.01 and n > 1e-6:  # an all-zero sensor quaternion is possible
                    return False
        for key in ("euler", "sensorEuler"):
            e = bone.get(key)
            if e is not None and any(abs(a) > 180.01 for a in e):
                return False
    return True


# ------------------------------------------------------------------------------------------------
# JSON layout

_JSON_FLAGS = ("SkeletonPosition", "SkeletonQuat", "SkeletonEuler", "GlobalCoord", "LocalCoord", "SensorQuat",
               "SensorEuler", "SensorAccel", "SensorLAccel", "SensorGyro", "SensorMag")


def _decode_json(data):
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise DecodeError(error.start, "JSON frame is not UTF-8") from None
    try:
        obj = json.loads(text)
    except json.JSONDecodeError as error:
        raise DecodeError(len(text[:error.pos].encode("utf-8")), "JSON frame is not valid JSON: " + error.msg) from None
    if not isinstance(obj, dict):
        raise DecodeError(0, "JSON frame is not an object")

    def at(key):
        """Byte offset of the member's key in the text (the start of the object when absent)."""
        found = data.find(b'"' + key.encode("utf-8") + b'"')
        return found if found >= 0 else 0

    def need(key, kind):
        if key not in obj:
            raise DecodeError(0, "JSON frame lacks the member \"%s\"" % key)
        value = obj[key]
        if kind is int and (isinstance(value, bool) or not isinstance(value, int)):
            raise DecodeError(at(key), "JSON member \"%s\" is not an integer" % key)
        if kind is not int and not isinstance(value, kind):
            raise DecodeError(at(key), "JSON member \"%s\" is not a %s" % (key, kind.__name__))
        return value

    if need("streamVer", str) != "V1003":
        raise DecodeError(at("streamVer"), "JSON member \"streamVer\" is %r, not \"V1003\"" % obj["streamVer"])
    actor = need("ActorName", str)
    colour = need("idColorRGB", list)
    serial = need("SN", str)
    try:
        suit = int(serial, 16) >> 8
    except ValueError:
        raise DecodeError(at("SN"), "JSON member \"SN\" %r is not hexadecimal" % serial) from None
    frame_number = need("FrameNumber", int) & 0xFFFFFFFF
    flags = {key: need(key, bool) for key in _JSON_FLAGS}
    order = need("RotOrder", str)
    if order not in EULER_ORDERS:
        raise DecodeError(at("RotOrder"), "JSON member \"RotOrder\" %r is not an Euler order" % order)
    if flags["GlobalCoord"] == flags["LocalCoord"]:
        raise DecodeError(at("GlobalCoord"), "JSON members \"GlobalCoord\" and \"LocalCoord\" are both %s"
                          % str(flags["GlobalCoord"]).lower())
    bones = {}
    for code, name in zip(BONE_CODES, BONE_NAMES):
        member = obj.get(code)
        if member is None:
            continue
        if not isinstance(member, dict):
            raise DecodeError(at(code), "JSON bone \"%s\" is not an object" % code)
        bone = {}
        for key, json_key, count, _code, _scale in _JSON_CHANNELS:
            if json_key not in member:
                continue
            values = member[json_key]
            if (not isinstance(values, list) or len(values) != count
                    or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in values)):
                raise DecodeError(at(code), "JSON bone \"%s\" member \"%s\" is not %d numbers" % (code, json_key, count))
            bone[key] = [float(v) for v in values]
        unknown = set(member) - {c[1] for c in _JSON_CHANNELS}
        if unknown:
            raise DecodeError(at(code), "JSON bone \"%s\" has unknown members %s" % (code, sorted(unknown)))
        bones[name] = bone
    header = {"eulerOrder": order, "skeletonEulerOrder": order, "sensorEulerOrder": order,
              "colour": colour, "legLength": None, "dataFormat": None, "flags": flags}
    return {"layout": "json", "actor": actor, "suit": suit, "frame": frame_number,
            "rotations": "local" if flags["LocalCoord"] else "global", "bones": bones, "header": header}


# ------------------------------------------------------------------------------------------------
# Rotations


def quaternion_multiply(a, b):
    """Hamilton product a*b of (x, y, z, w) quaternions: rotate by b, then by a."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz]


def quaternion_conjugate(q):
    return [-q[0], -q[1], -q[2], q[3]]


def _axis_quaternion(axis, degrees):
    half = math.radians(degrees) / 2.0
    q = [0.0, 0.0, 0.0, math.cos(half)]
    q["XYZ".index(axis)] = math.sin(half)
    return q


def euler_to_quaternion(euler, order="ZXY"):
    """(angle about X, about Y, about Z) in degrees and an order such as "ZXY" -> [x, y, z, w].

    The order names the elementary rotations multiplied left to right: "ZXY" is
    R = Rz(z) * Rx(x) * Ry(y) acting on column vectors (Y applied first, Z last)."""
    if isinstance(order, int):
        order = EULER_ORDERS[order]
    q = [0.0, 0.0, 0.0, 1.0]
    for axis in order:
        q = quaternion_multiply(q, _axis_quaternion(axis, euler["XYZ".index(axis)]))
    return q


def _rotation_of(bone, order):
    q = bone.get("quaternion")
    if q is not None:
        return list(q)
    e = bone.get("euler")
    if e is not None:
        return euler_to_quaternion(e, order)
    return None


def _orders(frame):
    header = frame.get("header") or {}
    return header.get("skeletonEulerOrder") or header.get("eulerOrder") or "ZXY"


def global_quaternions(frame):
    """World rotation [x, y, z, w] of every bone the frame allows to compute."""
    order = _orders(frame)
    own = {name: _rotation_of(bone, order) for name, bone in frame["bones"].items()}
    own = {name: q for name, q in own.items() if q is not None}
    if frame["rotations"] == "global":
        return own
    result = {}
    for name in BONE_NAMES:  # parents come before their children in this order
        q = own.get(name)
        if q is None:
            continue
        parent = BONE_PARENTS[name]
        if parent is None:
            result[name] = q
        elif parent in result:
            result[name] = quaternion_multiply(result[parent], q)
    return result


def local_quaternions(frame):
    """Rotation [x, y, z, w] of every bone relative to its parent bone (the root: its world rotation)."""
    order = _orders(frame)
    own = {name: _rotation_of(bone, order) for name, bone in frame["bones"].items()}
    own = {name: q for name, q in own.items() if q is not None}
    if frame["rotations"] == "local":
        return own
    result = {}
    for name, q in own.items():
        parent = BONE_PARENTS[name]
        if parent is None:
            result[name] = q
        elif parent in own:
            result[name] = quaternion_multiply(quaternion_conjugate(own[parent]), q)
    return result


# Offsets of the finger bones in the reference pose, metres in the stream's axes, for the default
# skeleton (hand length 0.185 m): each finger bone's position from its parent bone's position (the
# hand's position is the wrist). Left hand; the right hand's are the same with x negated.
_M = 0.47 * 0.185   # wrist to the knuckle of the middle finger
_P = 0.53 * 0.185   # the middle finger from its knuckle to its tip
_BASES = {"Thumb": (0.02, -0.02), "Index": (math.sqrt(_M * _M - 0.0004), -0.02), "Middle": (_M, 0.0),
          "Ring": (math.sqrt(_M * _M - 0.0004), 0.02), "Pinky": (math.sqrt(_M * _M - 0.0016), 0.04)}
_PHALANGES = {"Pinky": (0.35 * _P, 0.21 * _P)}


def _finger_offsets():
    offsets = {}
    for side, sign in (("Left", 1.0), ("Right", -1.0)):
        for finger, (x, y) in _BASES.items():
            second, third = _PHALANGES.get(finger, (0.5 * _P, 0.3 * _P))
            name = side + "Hand" + finger
            offsets[name + "1"] = (sign * x, y, 0.0)
            offsets[name + "2"] = (sign * second, 0.0, 0.0)
            offsets[name + "3"] = (sign * third, 0.0, 0.0)
    return offsets


FINGER_OFFSETS = _finger_offsets()


def rotate_vector(q, v):
    """The vector v turned by the quaternion q = [x, y, z, w]."""
    p = quaternion_multiply(quaternion_multiply(q, [v[0], v[1], v[2], 0.0]), quaternion_conjugate(q))
    return p[:3]


def finger_positions(frame):
    """Position of every finger bone computed from its hand's position and the world rotations
    (the default skeleton's FINGER_OFFSETS), for frames that carry the hands' positions and the
    rotations but no finger positions (the 1003 layout)."""
    world = global_quaternions(frame)
    result = {}
    for name in LEFT_FINGERS + RIGHT_FINGERS:  # parents come before their children
        parent = BONE_PARENTS[name]
        base = result.get(parent)
        if base is None:
            bone = frame["bones"].get(parent, {})
            base = bone.get("position")
        if base is None or parent not in world:
            continue
        step = rotate_vector(world[parent], FINGER_OFFSETS[name])
        result[name] = [base[i] + step[i] for i in range(3)]
    return result


def actor_key(frame):
    """(actor name, suit number): what tells two actors of one stream apart."""
    return (frame["actor"], frame["suit"])


def newest_per_actor(frames):
    newest = {}
    for frame in frames:
        newest[actor_key(frame)] = frame
    return newest


# ------------------------------------------------------------------------------------------------
# Receiving


class Receiver:
    """Non-blocking receiver of the pose stream on one UDP port."""

    def __init__(self, port=5001, address="0.0.0.0", details=False, buffer_bytes=4 << 20):
        self.details = details
        self.datagrams = 0
        self.errors = 0
        self.last_error = None
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer_bytes)
        except OSError:
            pass
        self._socket.bind((address, port))
        self._socket.setblocking(False)

    @property
    def port(self):
        return self._socket.getsockname()[1]

    def fileno(self):
        return self._socket.fileno()

    def read_datagrams(self, max_datagrams=None):
        """Raw datagrams received so far (without waiting)."""
        out = []
        while max_datagrams is None or len(out) < max_datagrams:
            try:
                data = self._socket.recv(65536)
            except (BlockingIOError, InterruptedError):
                break
            self.datagrams += 1
            out.append(data)
        return out

    def poll(self, max_datagrams=None):
        """Decoded frames received so far, in arrival order (never waits)."""
        decoder = decode_frame if self.details else decode
        frames = []
        for data in self.read_datagrams(max_datagrams):
            try:
                frames.append(decoder(data))
            except DecodeError as error:
                self.errors += 1
                self.last_error = error
        return frames

    def wait(self, timeout):
        """Waits up to timeout seconds for a datagram; True when one is there."""
        readable, _, _ = select.select([self._socket], [], [], timeout)
        return bool(readable)

    def close(self):
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ------------------------------------------------------------------------------------------------
# Calibration command


def calibration_command(actor, value=0):
    """Datagram asking the program to calibrate the live actor of that name: int32 LE byte length
    of the UTF-8 name, the name, int32 LE value (0x0FFFFFF1 body, 0x0FFFFFF2 arms, 0x0FFFFFF3
    both; any other value keeps the steps chosen on the actor's calibration panel)."""
    name = actor.encode("utf-8")
    return struct.pack("<i", len(name)) + name + struct.pack("<i", value)


def send_calibration_command(actor, value=0, port=5002, address="127.0.0.1"):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(calibration_command(actor, value), (address, port))


# ------------------------------------------------------------------------------------------------
# Command line


class _Status:
    """Per-second counters of the status line."""

    def __init__(self):
        self.actors = {}    # actor key -> [layout, frames this second, last frame number, step, missed]
        self.errors = 0

    def add(self, frame):
        key = actor_key(frame)
        entry = self.actors.get(key)
        number = frame["frame"]
        if entry is None:
            self.actors[key] = [frame["layout"], 1, number, 0, 0]
            return
        entry[0] = frame["layout"]
        entry[1] += 1
        gap = (number - entry[2]) & 0xFFFFFFFF
        if 0 < gap < 0x80000000:
            # Paced frames advance by the rate divider (1, 2 or 4): the smallest gap seen.
            if entry[3] == 0 or gap < entry[3]:
                entry[3] = gap
            elif gap > entry[3]:
                entry[4] += gap // entry[3] - 1
        entry[2] = number

    def line(self, seconds):
        parts = []
        for (actor, suit), (layout, count, last, _step, missed) in sorted(self.actors.items(), key=str):
            label = actor or ("suit %s" % suit)
            parts.append("%s [%s] %.0f frames/s, frame %d, %d missed" % (label, layout, count / seconds, last, missed))
        for entry in self.actors.values():
            entry[1] = 0
        text = "%d actor%s: " % (len(self.actors), "" if len(self.actors) == 1 else "s") + ("; ".join(parts) or "-")
        if self.errors:
            text += "; %d malformed datagrams" % self.errors
        return text


def _run_receiver(args):
    out = open(args.jsonl, "w", encoding="utf-8") if args.jsonl else None
    status = _Status()
    start = time.monotonic()
    next_line = start + 1.0
    last_line = start
    try:
        with Receiver(args.port, args.address) as receiver:
            while True:
                now = time.monotonic()
                if args.seconds is not None and now - start >= args.seconds:
                    break
                wait = next_line - now
                if args.seconds is not None:
                    wait = min(wait, start + args.seconds - now)
                if wait > 0 and receiver.wait(wait):
                    for data in receiver.read_datagrams():
                        try:
                            frame = decode(data)
                        except DecodeError as error:
                            status.errors += 1
                            print("malformed datagram (%d bytes): %s" % (len(data), error), file=sys.stderr)
                            continue
                        status.add(frame)
                        if out:
                            out.write(json.dumps(frame, separators=(",", ":")))
                            out.write("\n")
                now = time.monotonic()
                if now >= next_line:
                    print(status.line(now - last_line), flush=True)
                    last_line = now
                    next_line += 1.0
                    if out:
                        out.flush()
    except KeyboardInterrupt:
        pass
    finally:
        if out:
            out.close()
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description="Receives the Kinovara pose stream, or sends a calibration command.")
    parser.add_argument("--port", type=int, default=None, help="UDP port (5001 to receive, 5002 for --command)")
    parser.add_argument("--address", default=None, help="address to listen on (0.0.0.0) or to send the command to "
                                                        "(127.0.0.1)")
    parser.add_argument("--seconds", type=float, default=None, help="stop after this many seconds")
    parser.add_argument("--jsonl", metavar="FILE", help="write one JSON object per received frame")
    parser.add_argument("--command", metavar="ACTOR", help="send a calibration command for this actor and exit")
    parser.add_argument("--value", type=lambda t: int(t, 0), default=0,
                        help="value of the calibration command (0x0FFFFFF1 body, 0x0FFFFFF2 arms, 0x0FFFFFF3 both)")
    args = parser.parse_args(argv)
    if args.command is not None:
        send_calibration_command(args.command, args.value, args.port or 5002, args.address or "127.0.0.1")
        print("calibration command for \"%s\" (value %d) sent to %s:%d"
              % (args.command, args.value, args.address or "127.0.0.1", args.port or 5002))
        return 0
    args.port = 5001 if args.port is None else args.port
    args.address = args.address or "0.0.0.0"
    return _run_receiver(args)


if __name__ == "__main__":
    sys.exit(main())
