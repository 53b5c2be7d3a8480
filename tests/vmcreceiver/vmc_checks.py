#!/usr/bin/env python3
"""End-to-end checks of the VMC output of the running program (test_vmc_receiver).

    vmc_checks.py record PORTS SECONDS OUT.json EXPECT
        Listens on the loopback ports (comma-separated) for SECONDS; every port receives the
        program's JSON pose stream and, where EXPECT (comma-separated 1/0 per port) says 1, the
        VMC frames of one actor. Writes what was checked to OUT.json; exit code 0 when every
        check holds.

The VMC side is read by tools/vmc/vmc_receiver.py alone (written from the public protocol);
the JSON frames are the program's own pose stream, the reference the VMC pose is compared with.
The VMC frames go out on a clock of their own, each with the pose of its instant blended between
two solved frames, so a VMC frame is placed among the stream frames that arrived around it by its
pose: the blend of two successive frames of one actor whose joints lie closest to the rebuilt
avatar's. The port's actor is the one most frames fall on; every frame is then checked against
that pose (joints, knee and elbow angles, sides, hips), and the places against the frames'
instants.
"""

import bisect
import json
import math
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vmc"))
import vmc_receiver as vmc  # noqa: E402

RATE = 60
STREAM_RATE = 100  # the stream frames of a live actor: one per solver step, numbered in order
MIN_ARRIVED = 0.95
# A gap this long between two stream frames of the actor: its frames were late (a busy machine).
STALL_S = 0.02
MIN_PAIRED = 0.95
# A VMC frame carries the pose of its own instant: its place among the stream frames (a frame
# number and a share of the next) is the instant's, T * STREAM_RATE plus the actor's own offset,
# within this many stream frames, for most frames (where the actor holds still, every frame of the
# stillness fits its pose).
MAX_TIME_DEVIATION_FRAMES = 2.0
MIN_ON_TIME = 0.8
MAX_ANGLE_DIFFERENCE = 2.0
# A VMC frame's rebuilt joints lie this close to the pose of the stream frames it falls between
# (the stream's millimetre rounding, and rotations blended against a straight line).
MAX_JOINT_DISTANCE = 0.01
# The stream frames a VMC frame is looked for among: those that arrived from this long before its
# instant came round to this long after the frame itself arrived (the VMC clock sends an instant a
# solver step after it, the stream at once, both through one send loop; on a busy machine a clock
# or the send loop is held up and sends late, in a burst).
PAIR_WINDOW_S = (0.3, 0.1)
# Between two frames far apart in pose, the blend of the bones' rotations leaves the joints off the
# straight line by at most this share of the farthest joint's step.
MAX_ARC_SHARE = 0.25
HIPS_RANGE = (0.7, 1.1)
# Knee and elbow: the joint, the bone before it and after it, in JSON codes and humanoid names.
JOINTS = {
    "right knee": (("ruLEG", "rLEG", "rFOOT"), ("RightUpperLeg", "RightLowerLeg", "RightFoot")),
    "left knee": (("luLEG", "lLEG", "lFOOT"), ("LeftUpperLeg", "LeftLowerLeg", "LeftFoot")),
    "right elbow": (("ruARM", "rfARM", "rHAND"), ("RightUpperArm", "RightLowerArm", "RightHand")),
    "left elbow": (("luARM", "lfARM", "lHAND"), ("LeftUpperArm", "LeftLowerArm", "LeftHand")),
}
# The joints a VMC frame is placed in time by: the hips, the head and the limbs' joints.
FIT_JOINTS = [("PELV", "Hips"), ("NECK", "Neck"), ("HEAD", "Head")] + sorted(
    {pair for codes, humanoid in JOINTS.values() for pair in zip(codes, humanoid)})


def record(ports, seconds):
    """The datagrams received on every port: (arrival, bytes), in order."""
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
            got[sockets[s]].append((time.monotonic(), s.recv(65536)))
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


def from_unity(v):
    """A Unity vector (left-handed, Y up) in the pose stream's axes (right-handed, z up)."""
    return (-v[0], -v[2], v[1])


def blend_frames(a, b, t):
    """The stream frame a share t of the way from a to b: joints along the line, the pelvis'
    rotation normalised between the two (the frames are 10 ms apart)."""
    out = {"FrameNumber": a["FrameNumber"] + t * (b["FrameNumber"] - a["FrameNumber"])}
    for code, value in a.items():
        if isinstance(value, dict) and "LOC" in value:
            out[code] = {"LOC": [p + t * (q - p) for p, q in zip(value["LOC"], b[code]["LOC"])]}
    qa, qb = a["PELV"]["KQ"], b["PELV"]["KQ"]
    sign = 1.0 if sum(x * y for x, y in zip(qa, qb)) >= 0.0 else -1.0
    q = [p + t * (sign * r - p) for p, r in zip(qa, qb)]
    norm = math.sqrt(sum(x * x for x in q)) or 1.0
    out["PELV"]["KQ"] = [x / norm for x in q]
    return out


def farthest(a, b):
    """The largest distance between corresponding joints of two flat joint lists (metres)."""
    return math.sqrt(max((a[i] - b[i]) ** 2 + (a[i + 1] - b[i + 1]) ** 2 + (a[i + 2] - b[i + 2]) ** 2
                         for i in range(0, len(a), 3)))


class StreamActor:
    """One actor's stream frames, by frame number, with the time each arrived."""

    def __init__(self):
        self.frames = {}  # frame number -> (frame, its fit joints as one flat list)
        self.arrivals = []  # (arrival, frame number), in arrival order
        self.steps = {}  # frame number n -> (joints of n + 1 less those of n, its length)

    def add(self, arrival, frame):
        joints = [x for code, _ in FIT_JOINTS for x in frame[code]["LOC"]]
        self.frames[frame["FrameNumber"]] = (frame, joints)
        self.arrivals.append((arrival, frame["FrameNumber"]))

    def step(self, n):
        if n not in self.steps:
            if n + 1 not in self.frames:
                return None
            step = [y - x for x, y in zip(self.frames[n][1], self.frames[n + 1][1])]
            self.steps[n] = (step, math.sqrt(sum(d * d for d in step)))
        return self.steps[n]

    def place(self, instant, arrival, ours):
        """The stream pose a VMC frame (its fit joints ours, one flat list) carries, among the
        frames that arrived around it (its instant on the receiver's clock, its arrival): the blend
        of two successive frames (or one frame) nearest to ours (least squares over every joint).
        Returns (the farthest joint's distance, how far it may be, the blended frame), or None
        when no frame arrived around it."""
        lo = bisect.bisect_left(self.arrivals, (min(instant, arrival) - PAIR_WINDOW_S[0],))
        hi = bisect.bisect_right(self.arrivals, (arrival + PAIR_WINDOW_S[1], float("inf")))
        best = None  # (residual, n, t)
        for _, n in self.arrivals[lo:hi]:
            ja = self.frames[n][1]
            away = [o - x for o, x in zip(ours, ja)]
            residual = math.sqrt(sum(d * d for d in away))
            step = self.step(n)
            # The blend is at least this far: a frame's distance less the length of its step.
            if best is not None and residual - (step[1] if step else 0.0) >= best[0]:
                continue
            t = 0.0
            if step and step[1] > 0.0:
                t = min(1.0, max(0.0, sum(d * e for d, e in zip(step[0], away)) / step[1] ** 2))
                residual = math.sqrt(sum((e - t * d) ** 2 for d, e in zip(step[0], away)))
            if best is None or residual < best[0]:
                best = (residual, n, t)
        if best is None:
            return None
        _, n, t = best
        a, ja = self.frames[n]
        if t == 0.0:
            return farthest(ja, ours), MAX_JOINT_DISTANCE, a
        b, jb = self.frames[n + 1]
        placed = [x + t * (y - x) for x, y in zip(ja, jb)]
        # Rotations blended along their arc leave the joints off the straight line between the two
        # frames' by a share of the step.
        allowed = MAX_JOINT_DISTANCE + MAX_ARC_SHARE * farthest(ja, jb)
        return farthest(placed, ours), allowed, blend_frames(a, b, t)


class PortReport:
    def __init__(self, port):
        self.port = port
        self.json_frames = {}  # actor -> StreamActor
        self.vmc_frames = []  # (arrival, T, bones, joints, rotations, OK state)
        self.states = []  # (arrival, T, OK state) of the bundles that carry no pose
        self.errors = []
        self.unreadable = 0


def analyse(port, datagrams):
    r = PortReport(port)
    avatar = vmc.Avatar()
    pending = None  # (arrival, whether a pose came with it)

    def close(pending):
        if pending is None:
            return
        ok = (avatar.loaded, avatar.calibration_state, avatar.tracking)
        if pending[1]:
            joints, rotations = avatar.humanoid()
            r.vmc_frames.append((pending[0], avatar.time, dict(avatar.bones), joints, rotations, ok))
        else:
            r.states.append((pending[0], avatar.time, ok))

    for arrival, data in datagrams:
        if data.startswith(b"{"):
            frame = json.loads(data.decode("utf-8"))
            r.json_frames.setdefault(frame["ActorName"], StreamActor()).add(arrival, frame)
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
                pending = [arrival, False]
            elif address == "/VMC/Ext/Root/Pos" and pending is not None:
                pending[1] = True
            avatar.apply(address, args)
    close(pending)
    return r


def receiver_lag(r):
    """The receiver's clock less the sender's, as the promptest VMC frame shows it."""
    return min(arrival - t for arrival, t, *_ in r.vmc_frames)


def check_times(r, stream, out):
    """The frames' instants lie on the grid k / RATE, each once, and nearly all arrived. The sender
    sends no pose for an instant whose frames are late by more than about a solver step, so an
    instant may be missing where the actor's own stream stalled (a busy machine): those are
    counted apart."""
    times = [f[1] for f in r.vmc_frames]
    steps = [(b - a) * RATE for a, b in zip(times, times[1:])]
    off_grid = [s for s in steps if s < 0.5 or abs(s - round(s)) > 0.01]
    if off_grid:
        r.errors.append("%d frames off the grid of 1/%d s after the one before (%s steps)"
                        % (len(off_grid), RATE, ", ".join("%.3f" % s for s in off_grid[:5])))
    expected = int(round((times[-1] - times[0]) * RATE)) + 1 if times else 0
    lag = receiver_lag(r)
    sent = {int(round(t * RATE)) for t in times}
    arrivals = [a for a, _ in stream.arrivals]
    stalled = 0
    for k in range(int(round(times[0] * RATE)), int(round(times[-1] * RATE))) if times else ():
        i = bisect.bisect_left(arrivals, k / RATE + lag)
        if k not in sent and 0 < i < len(arrivals) and arrivals[i] - arrivals[i - 1] > STALL_S:
            stalled += 1
    out["expectedFrames"] = expected
    out["missedWhereTheStreamStalled"] = stalled
    out["arrived"] = (len(times) + stalled) / expected if expected else 0.0
    if out["arrived"] < MIN_ARRIVED:
        r.errors.append("%d of %d frames arrived (%d more missed where the stream stalled)"
                        % (len(times), expected, stalled))


def check_on_time(r, places, out):
    """places: (T, stream frame number placed at) of the port actor's VMC frames."""
    if not places:
        return
    offsets = sorted(number - t * STREAM_RATE for t, number in places)
    offset = offsets[len(offsets) // 2]
    on_time = sum(abs(number - t * STREAM_RATE - offset) <= MAX_TIME_DEVIATION_FRAMES for t, number in places)
    out["onTime"] = on_time / len(places)
    if out["onTime"] < MIN_ON_TIME:
        r.errors.append("%d of %d frames carry the pose of their own instant" % (on_time, len(places)))


def check_pose(r, frame, bones, joints, rotations, ok, worst, slack):
    """One VMC frame against the stream pose it carries (each joint within slack of the straight
    line the stream pose is blended along); returns whether its left hand is on the avatar's left,
    None when it has too few bones."""
    named = set(vmc.HUMAN_BODY_BONES)
    names = [n for n in bones if n in named]
    number = "%.1f" % frame["FrameNumber"]
    if len(names) < 52:
        r.errors.append("frame %s: %d humanoid bones" % (number, len(names)))
        return None
    for name, (codes, humanoid) in JOINTS.items():
        ours = vmc.joint_angle(dict(zip(codes, json_joints(frame, codes))), *codes)
        theirs = vmc.joint_angle(joints, *humanoid)
        worst[name] = max(worst[name], abs(ours - theirs))
    # The avatar's left is -X of its hips. Its left shoulder is always on that side; its left
    # hand is on its left exactly when the actor's own is (the exercises cross the arms now
    # and then), by the same distance.
    left = vmc.qrot(rotations["Hips"], (-1.0, 0.0, 0.0))
    shoulders = vmc.sub(joints["LeftUpperArm"], joints["RightUpperArm"])
    if sum(a * b for a, b in zip(left, shoulders)) <= 0.0:
        r.errors.append("frame %s: the left shoulder is not on the avatar's left" % number)
    hands = sum(a * b for a, b in zip(left, vmc.sub(joints["LeftHand"], joints["RightHand"])))
    own = own_left_side(frame)
    if abs(hands - own) > 0.005 + 2.0 * slack or (abs(own) > 0.01 and (hands > 0.0) != (own > 0.0)):
        r.errors.append("frame %s: the left hand is %.3f m on the avatar's left, %.3f m on the actor's own"
                        % (number, hands, own))
    if ok[0] != 1:
        r.errors.append("frame %s: /VMC/Ext/OK loaded %s" % (number, ok[0]))
    return hands > 0.0


def check_vmc(r):
    """Every VMC frame is placed among the stream frames that arrived around it, as the pose of
    one actor between two successive frames (or at one); the port's actor is the one most frames
    fall on. Its frames are then checked against that pose."""
    out = {"port": r.port, "vmcFrames": len(r.vmc_frames), "stateBundles": len(r.states)}
    placed = []  # (actor, distance, allowed distance, stream pose) of every VMC frame placed
    lag = receiver_lag(r)
    for arrival, t, bones, joints, rotations, ok in r.vmc_frames:
        ours = [x for _, name in FIT_JOINTS for x in from_unity(joints.get(name, (1e9, 1e9, 1e9)))]
        best = None
        for actor, stream in r.json_frames.items():
            found = stream.place(t + lag, arrival, ours)
            if found is not None and (best is None or found[0] < best[1]):
                best = (actor,) + found
        placed.append(best)
    votes = {}
    for p in placed:
        if p is not None:
            votes[p[0]] = votes.get(p[0], 0) + 1
    if not votes:
        r.errors.append("no VMC frame arrived among stream frames")
        return out
    actor = max(votes, key=votes.get)
    out["actor"] = actor
    check_times(r, r.json_frames[actor], out)
    out["paired"] = votes[actor] / len(r.vmc_frames)
    if out["paired"] < MIN_PAIRED:
        r.errors.append("%d of %d VMC frames carry the pose of %s around their instant"
                        % (votes[actor], len(r.vmc_frames), actor))
    worst = {name: 0.0 for name in JOINTS}
    farthest_joint = 0.0
    hips_low, hips_high = 1e9, -1e9
    left_hand_frames = checked = 0
    for p, (_, _, bones, joints, rotations, ok) in zip(placed, r.vmc_frames):
        if p is None or p[0] != actor:
            continue
        distance, allowed, frame = p[1], p[2], p[3]
        farthest_joint = max(farthest_joint, distance)
        if distance > allowed:
            r.errors.append("frame %.1f: a joint lies %.3f m from the stream's pose" % (frame["FrameNumber"], distance))
        left_side = check_pose(r, frame, bones, joints, rotations, ok, worst, allowed - MAX_JOINT_DISTANCE)
        if left_side is None:
            continue
        checked += 1
        left_hand_frames += left_side
        hips_y = joints["Hips"][1]
        hips_low, hips_high = min(hips_low, hips_y), max(hips_high, hips_y)
    check_on_time(r, [(f[1], p[3]["FrameNumber"]) for p, f in zip(placed, r.vmc_frames) if p is not None and p[0] == actor],
                  out)
    out["worstAngleDifference"] = worst
    out["farthestJoint"] = farthest_joint
    out["hips"] = [hips_low, hips_high]
    out["leftHandOnTheLeft"] = left_hand_frames / checked if checked else 0.0
    for name, value in worst.items():
        if value > MAX_ANGLE_DIFFERENCE:
            r.errors.append("%s differs by %.2f degrees" % (name, value))
    if hips_low < HIPS_RANGE[0] or hips_high > HIPS_RANGE[1]:
        r.errors.append("hips between %.3f and %.3f m" % (hips_low, hips_high))
    out["state"] = list(r.vmc_frames[-1][5])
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
        entry = {"port": port, "jsonActors": {a: len(n.frames) for a, n in r.json_frames.items()},
                 "datagrams": len(got[port])}
        if not r.json_frames:
            r.errors.append("no pose-stream frame arrived")
        if want and r.vmc_frames:
            entry.update(check_vmc(r))
        elif want:
            r.errors.append("no VMC frame arrived")
        elif r.vmc_frames or r.states or r.unreadable:
            r.errors.append("%d VMC frames and %d state bundles arrived where none was expected"
                            % (len(r.vmc_frames), len(r.states)))
        entry["errors"] = r.errors[:20]
        failed = failed or bool(r.errors)
        report["ports"].append(entry)
    with open(argv[4], "w", encoding="utf-8") as f:
        json.dump(report, f, indent=1)
    print(json.dumps(report, indent=1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
