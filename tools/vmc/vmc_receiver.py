#!/usr/bin/env python3
"""A VMC protocol receiver (a "marionette") in plain Python: OSC 1.0 over UDP, the messages of the
public VMC protocol, and the humanoid they describe, rebuilt with Unity's humanoid hierarchy.

Written from the OSC 1.0 message format, the VMC protocol's message list and Unity's
HumanBodyBones; standard library only. Run it to watch what a VMC sender sends:

    vmc_receiver.py [--port 39539] [--seconds N]

Every second it prints the frames received, the sender's time, the calibration state and where
the hips and hands are (metres, Unity axes: Y up, the avatar facing +Z, its left toward -X).
"""

import argparse
import math
import socket
import struct
import sys
import time

# Unity's HumanBodyBones, in the enum's order (LastBone excluded).
HUMAN_BODY_BONES = [
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm",
    "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye",
    "Jaw",
    "LeftThumbProximal", "LeftThumbIntermediate", "LeftThumbDistal",
    "LeftIndexProximal", "LeftIndexIntermediate", "LeftIndexDistal",
    "LeftMiddleProximal", "LeftMiddleIntermediate", "LeftMiddleDistal",
    "LeftRingProximal", "LeftRingIntermediate", "LeftRingDistal",
    "LeftLittleProximal", "LeftLittleIntermediate", "LeftLittleDistal",
    "RightThumbProximal", "RightThumbIntermediate", "RightThumbDistal",
    "RightIndexProximal", "RightIndexIntermediate", "RightIndexDistal",
    "RightMiddleProximal", "RightMiddleIntermediate", "RightMiddleDistal",
    "RightRingProximal", "RightRingIntermediate", "RightRingDistal",
    "RightLittleProximal", "RightLittleIntermediate", "RightLittleDistal",
    "UpperChest",
]


def humanoid_parent(name, present):
    """The parent of a humanoid bone in Unity's humanoid hierarchy, skipping optional bones the
    avatar lacks (UpperChest, Chest, Neck, Shoulders)."""
    def first_of(*names):
        for n in names:
            if n in present:
                return n
        return "Hips"
    if name == "Hips":
        return None
    if name in ("Spine", "LeftUpperLeg", "RightUpperLeg"):
        return "Hips"
    if name == "Chest":
        return "Spine"
    if name == "UpperChest":
        return first_of("Chest", "Spine")
    if name in ("Neck", "LeftShoulder", "RightShoulder"):
        return first_of("UpperChest", "Chest", "Spine")
    if name == "Head":
        return first_of("Neck", "UpperChest", "Chest", "Spine")
    if name in ("LeftEye", "RightEye", "Jaw"):
        return "Head"
    for side in ("Left", "Right"):
        chains = [["Shoulder", "UpperArm", "LowerArm", "Hand"], ["UpperLeg", "LowerLeg", "Foot", "Toes"]]
        for chain in chains:
            for i in range(1, len(chain)):
                if name == side + chain[i]:
                    if chain[i] == "UpperArm":
                        return first_of(side + "Shoulder", "UpperChest", "Chest", "Spine")
                    return side + chain[i - 1]
        for finger in ("Thumb", "Index", "Middle", "Ring", "Little"):
            phalanges = ["Proximal", "Intermediate", "Distal"]
            for i, p in enumerate(phalanges):
                if name == side + finger + p:
                    return side + "Hand" if i == 0 else side + finger + phalanges[i - 1]
    return None


# ---- OSC 1.0 ----

class OscError(Exception):
    pass


def _string(data, pos):
    end = data.find(b"\0", pos)
    if end < 0:
        raise OscError("unterminated string")
    text = data[pos:end].decode("utf-8", "replace")
    return text, (end + 4) & ~3


def parse_message(data):
    address, pos = _string(data, 0)
    if pos >= len(data):
        return address, []
    tags, pos = _string(data, pos)
    if not tags.startswith(","):
        raise OscError("no type tags")
    args = []
    for t in tags[1:]:
        if t == "i":
            args.append(struct.unpack_from(">i", data, pos)[0])
            pos += 4
        elif t == "f":
            args.append(struct.unpack_from(">f", data, pos)[0])
            pos += 4
        elif t == "s":
            s, pos = _string(data, pos)
            args.append(s)
        elif t == "d":
            args.append(struct.unpack_from(">d", data, pos)[0])
            pos += 8
        elif t == "h":
            args.append(struct.unpack_from(">q", data, pos)[0])
            pos += 8
        elif t in "TF":
            args.append(t == "T")
        elif t == "N":
            args.append(None)
        else:
            raise OscError("type %r not read" % t)
    return address, args


def parse_packet(data):
    """The messages of one datagram (a message or a bundle, bundles nested), in order."""
    if data.startswith(b"#bundle\0"):
        out = []
        pos = 16
        while pos + 4 <= len(data):
            size = struct.unpack_from(">i", data, pos)[0]
            pos += 4
            if size < 0 or pos + size > len(data):
                raise OscError("element larger than the bundle")
            out.extend(parse_packet(data[pos:pos + size]))
            pos += size
        return out
    if data.startswith(b"/"):
        return [parse_message(data)]
    raise OscError("not OSC")


# ---- quaternions (x, y, z, w) ----

def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def qrot(q, v):
    x, y, z, w = q
    tx = 2 * (y * v[2] - z * v[1])
    ty = 2 * (z * v[0] - x * v[2])
    tz = 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx))


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def angle_between(a, b):
    na = math.sqrt(sum(x * x for x in a))
    nb = math.sqrt(sum(x * x for x in b))
    if na == 0 or nb == 0:
        return 0.0
    c = sum(x * y for x, y in zip(a, b)) / (na * nb)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


# ---- the performer's state ----

class Avatar:
    """What a marionette keeps: the latest value of every message, and the humanoid rebuilt."""

    def __init__(self):
        self.loaded = None
        self.calibration_state = None
        self.calibration_mode = None
        self.tracking = None
        self.time = None
        self.root = ((0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0))
        self.bones = {}  # name -> (local position, local rotation)

    def apply(self, address, args):
        if address == "/VMC/Ext/OK" and args:
            self.loaded = args[0]
            if len(args) >= 3:
                self.calibration_state, self.calibration_mode = args[1], args[2]
            if len(args) >= 4:
                self.tracking = args[3]
        elif address == "/VMC/Ext/T" and args:
            self.time = args[0]
        elif address == "/VMC/Ext/Root/Pos" and len(args) >= 8:
            self.root = (tuple(args[1:4]), tuple(args[4:8]))
        elif address == "/VMC/Ext/Bone/Pos" and len(args) >= 8:
            self.bones[args[0]] = (tuple(args[1:4]), tuple(args[4:8]))

    def humanoid(self):
        """Global joint positions and rotations of every bone received: root, then each bone's local
        position and rotation under its humanoid parent."""
        present = set(self.bones)
        joints, rotations = {}, {}

        def solve(name):
            if name in joints:
                return
            parent = humanoid_parent(name, present)
            if parent is None or parent not in present:
                base_p, base_q = self.root
            else:
                solve(parent)
                base_p, base_q = joints[parent], rotations[parent]
            p, q = self.bones[name]
            joints[name] = add(base_p, qrot(base_q, p))
            rotations[name] = qmul(base_q, q)

        for name in self.bones:
            solve(name)
        return joints, rotations


def joint_angle(joints, a, b, c):
    """Bend at joint b between the bones a->b and b->c, degrees (0: straight)."""
    return angle_between(sub(joints[b], joints[a]), sub(joints[c], joints[b]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=39539)
    parser.add_argument("--seconds", type=float, default=0, help="stop after this long (0: never)")
    options = parser.parse_args()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("0.0.0.0", options.port))
    sock.settimeout(0.2)
    avatar = Avatar()
    frames = 0
    start = last = time.monotonic()
    while not options.seconds or time.monotonic() - start < options.seconds:
        try:
            data = sock.recv(65536)
            for address, args in parse_packet(data):
                avatar.apply(address, args)
                frames += address == "/VMC/Ext/T"
        except socket.timeout:
            pass
        except (OscError, struct.error) as error:
            print("unreadable datagram: %s" % error, file=sys.stderr)
        now = time.monotonic()
        if now - last >= 1.0 and avatar.bones:
            joints, _ = avatar.humanoid()
            hips = joints.get("Hips", (0, 0, 0))
            print("%d frames; time %.2f; calibration %s; tracking %s; %d bones; hips at (%.2f, %.2f, %.2f)"
                  % (frames, avatar.time or 0.0, avatar.calibration_state, avatar.tracking, len(avatar.bones),
                     hips[0], hips[1], hips[2]))
            frames, last = 0, now
    return 0


if __name__ == "__main__":
    sys.exit(main())
