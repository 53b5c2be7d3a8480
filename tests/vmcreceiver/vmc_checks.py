#!/usr/bin/env python3
"""End-to-end checks of the VMC output of the running program (test_vmc_receiver).

    vmc_checks.py record PORTS SECONDS OUT.json EXPECT
        Listens on the loopback ports (comma-separated) for SECONDS; every port receives the
        program's JSON pose stream and, where EXPECT (comma-separated 1/0 per port) says 1, the
        VMC frames of one actor. Writes what was checked to OUT.json; exit code 0 when every
        check holds.

The VMC side is read by tools/vmc/vmc_receiver.py alone (written from the public protocol);
the JSON frames are the program's own pose stream, the reference the VMC pose is compared with.
"""

import json
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vmc"))
import vmc_receiver as vmc  # noqa: E402

RATE = 60
MIN_ARRIVED = 0.95
MAX_ANGLE_DIFFERENCE = 2.0
HIPS_RANGE = (0.7, 1.1)
# Knee and elbow: the joint, the bone before it and after it, in JSON codes and humanoid names.
JOINTS = {
    "right knee": (("ruLEG", "rLEG", "rFOOT"), ("RightUpperLeg", "RightLowerLeg", "RightFoot")),
    "left knee": (("luLEG", "lLEG", "lFOOT"), ("LeftUpperLeg", "LeftLowerLeg", "LeftFoot")),
    "right elbow": (("ruARM", "rfARM", "rHAND"), ("RightUpperArm", "RightLowerArm", "RightHand")),
    "left elbow": (("luARM", "lfARM", "lHAND"), ("LeftUpperArm", "LeftLowerArm", "LeftHand")),
}


def record(ports, seconds):
    sockets = {}
    for port in ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 * 1024 * 1024)
        s.bind(("127.0.0.1", port))
        sockets[s] = port
    print("listening", flush=True)
    got = {port: [] for port in ports}
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select(list(sockets), [], [], 0.2)
        for s in ready:
            got[sockets[s]].append(s.recv(65536))
    return got


def json_joints(frame, codes):
    return [tuple(frame[c]["LOC"]) for c in codes]


def own_left_side(frame):
    """How far the left hand is to the left of the right hand, along the actor's own left (+x of
    the pelvis), in the pose stream (metres)."""
    x, y, z, w = frame["PELV"]["KQ"]
    left = vmc.qrot((x, y, z, w), (1.0, 0.0, 0.0))
    across = vmc.sub(tuple(frame["lHAND"]["LOC"]), tuple(frame["rHAND"]["LOC"]))
    return sum(a * b for a, b in zip(left, across))


class PortReport:
    def __init__(self, port):
        self.port = port
        self.json_frames = {}
        self.vmc_frames = []  # (actor voted, json frame of that actor, avatar snapshot)
        self.errors = []
        self.unreadable = 0


def analyse(port, datagrams):
    r = PortReport(port)
    avatar = vmc.Avatar()
    last_json = {}
    previous_json_actor = None
    pending = None

    def close(pending):
        if pending is not None:
            joints, rotations = avatar.humanoid()
            r.vmc_frames.append((pending[0], pending[1], dict(avatar.bones), joints, rotations,
                                 (avatar.loaded, avatar.calibration_state, avatar.tracking)))

    for data in datagrams:
        if data.startswith(b"{"):
            frame = json.loads(data.decode("utf-8"))
            actor = frame["ActorName"]
            last_json[actor] = frame
            r.json_frames.setdefault(actor, []).append(frame["FrameNumber"])
            previous_json_actor = actor
            continue
        try:
            messages = vmc.parse_packet(data)
        except (vmc.OscError, ValueError) as error:
            r.unreadable += 1
            r.errors.append("unreadable datagram: %s" % error)
            continue
        for address, args in messages:
            if address == "/VMC/Ext/T":
                close(pending)
                pending = (previous_json_actor, dict(last_json))
            avatar.apply(address, args)
    close(pending)
    return r


def check_vmc(r):
    out = {"port": r.port, "vmcFrames": len(r.vmc_frames)}
    votes = {}
    for actor, _, *_ in r.vmc_frames:
        votes[actor] = votes.get(actor, 0) + 1
    actor = max(votes, key=votes.get)
    out["actor"] = actor
    matched = [f for f in r.vmc_frames if actor in f[1]]
    numbers = [f[1][actor]["FrameNumber"] for f in matched]
    span = max(numbers) - min(numbers)
    expected = span * RATE // 100 + 1
    out["expectedFrames"] = expected
    out["arrived"] = len(matched) / expected if expected else 0.0
    if out["arrived"] < MIN_ARRIVED:
        r.errors.append("%d of %d frames arrived" % (len(matched), expected))
    worst = {name: 0.0 for name in JOINTS}
    hips_low, hips_high = 1e9, -1e9
    left_hand_frames = 0
    named = set(vmc.HUMAN_BODY_BONES)
    for _, jsons, bones, joints, rotations, ok in matched:
        frame = jsons[actor]
        names = [n for n in bones if n in named]
        if len(names) < 52:
            r.errors.append("frame %d: %d humanoid bones" % (frame["FrameNumber"], len(names)))
            continue
        for name, (codes, humanoid) in JOINTS.items():
            ours = vmc.joint_angle(dict(zip(codes, json_joints(frame, codes))), *codes)
            theirs = vmc.joint_angle(joints, *humanoid)
            worst[name] = max(worst[name], abs(ours - theirs))
        hips_y = joints["Hips"][1]
        hips_low, hips_high = min(hips_low, hips_y), max(hips_high, hips_y)
        # The avatar's left is -X of its hips. Its left shoulder is always on that side; its left
        # hand is on its left exactly when the actor's own is (the exercises cross the arms now
        # and then), by the same distance.
        left = vmc.qrot(rotations["Hips"], (-1.0, 0.0, 0.0))
        shoulders = vmc.sub(joints["LeftUpperArm"], joints["RightUpperArm"])
        if sum(a * b for a, b in zip(left, shoulders)) <= 0.0:
            r.errors.append("frame %d: the left shoulder is not on the avatar's left" % frame["FrameNumber"])
        hands = sum(a * b for a, b in zip(left, vmc.sub(joints["LeftHand"], joints["RightHand"])))
        own = own_left_side(frame)
        left_hand_frames += hands > 0.0
        if abs(hands - own) > 0.005 or (abs(own) > 0.01 and (hands > 0.0) != (own > 0.0)):
            r.errors.append("frame %d: the left hand is %.3f m on the avatar's left, %.3f m on the actor's own"
                            % (frame["FrameNumber"], hands, own))
        if ok[0] != 1:
            r.errors.append("frame %d: /VMC/Ext/OK loaded %s" % (frame["FrameNumber"], ok[0]))
    out["worstAngleDifference"] = worst
    out["hips"] = [hips_low, hips_high]
    out["leftHandOnTheLeft"] = left_hand_frames / len(matched) if matched else 0.0
    for name, value in worst.items():
        if value > MAX_ANGLE_DIFFERENCE:
            r.errors.append("%s differs by %.2f degrees" % (name, value))
    if hips_low < HIPS_RANGE[0] or hips_high > HIPS_RANGE[1]:
        r.errors.append("hips between %.3f and %.3f m" % (hips_low, hips_high))
    out["state"] = list(matched[-1][5]) if matched else None
    return out


def main(argv):
    if len(argv) != 6 or argv[1] != "record":
        print(__doc__)
        return 2
    ports = [int(p) for p in argv[2].split(",")]
    expect = [x == "1" for x in argv[5].split(",")]
    got = record(ports, float(argv[3]))
    report = {"ports": []}
    failed = False
    for port, want in zip(ports, expect):
        r = analyse(port, got[port])
        entry = {"port": port, "jsonActors": {a: len(n) for a, n in r.json_frames.items()},
                 "datagrams": len(got[port])}
        if not r.json_frames:
            r.errors.append("no pose-stream frame arrived")
        if want and r.vmc_frames:
            entry.update(check_vmc(r))
        elif want:
            r.errors.append("no VMC frame arrived")
        elif r.vmc_frames or r.unreadable:
            r.errors.append("%d VMC frames arrived where none was expected" % len(r.vmc_frames))
        entry["errors"] = r.errors[:20]
        failed = failed or bool(r.errors)
        report["ports"].append(entry)
    with open(argv[4], "w", encoding="utf-8") as f:
        json.dump(report, f, indent=1)
    print(json.dumps(report, indent=1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
