#!/usr/bin/env python3
"""Checks of the reference receiver on datagrams written by the real sender (test_stream_receiver).

    receiver_checks.py frames DIR      every case of DIR/cases.json decodes to the values handed
                                       to the sender, within the format's scale
    receiver_checks.py malformed DIR   truncated, extended and corrupted datagrams raise DecodeError
    receiver_checks.py paced DIR       two actors at each rate (DIR/paced.json)
    receiver_checks.py doc DIR DOC [--update]
                                       the example blocks of DOC are the example datagrams of DIR
"""

import json
import math
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "pose-stream"))
import kinovara_stream as ks  # noqa: E402

# The 23 actor colours (JSON frames carry the colour of the actor's colour index).
ACTOR_COLOURS = [
    (255, 0, 0), (255, 255, 0), (0, 0, 255), (0, 255, 0), (255, 255, 255), (246, 164, 21), (167, 114, 217),
    (137, 137, 137), (0, 0, 0), (146, 96, 49), (250, 137, 143), (198, 21, 83), (24, 137, 168), (242, 241, 212),
    (0, 64, 1), (222, 223, 121), (119, 238, 144), (134, 214, 225), (83, 28, 75), (254, 154, 106), (192, 175, 105),
    (205, 203, 203), (150, 32, 48)]


class Mismatches:
    def __init__(self):
        self.items = []

    def add(self, where, text):
        self.items.append("%s: %s" % (where, text))

    def report(self, title, checked):
        if self.items:
            print("%s: %d mismatches in %d values; first ones:" % (title, len(self.items), checked))
            for item in self.items[:30]:
                print("  " + item)
            return 1
        print("%s: %d values checked, no mismatch" % (title, checked))
        return 0


def load(directory, name):
    with open(os.path.join(directory, name), encoding="utf-8") as f:
        return json.load(f)


def read(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        return f.read()


def expected_layout(rule):
    if rule["kind"] == 4:
        return "json" if rule["text"] else "4003"
    return "template" if rule["kind"] == 5 else "1003"


def cut_name(name, limit=63):
    raw = name.encode("utf-8")
    if len(raw) <= limit:
        return name
    n = limit
    while n > 0 and (raw[n] & 0xC0) == 0x80:
        n -= 1
    return raw[:n].decode("utf-8")


def angle_between(q1, q2):
    d = abs(sum(a * b for a, b in zip(q1, q2)))
    n = math.sqrt(sum(a * a for a in q1) * sum(b * b for b in q2))
    return math.degrees(2.0 * math.acos(min(1.0, d / n)))


def expected_channels(rule, layout, bone):
    """The JSON-lines keys a bone of this rule carries."""
    keys = []
    binary_blocks = rule["binary"] and layout in ("1003", "template", "4003")
    if layout in ("1003", "template"):
        if bone not in ks.BODY_BONES and layout == "1003":
            return ["quaternion"]
        if binary_blocks:
            if rule["position"]:
                keys.append("position")
            if rule["skeletonEuler"]:
                keys.append("euler")
            if rule["skeletonQuaternion"]:
                keys.append("quaternion")
        return keys
    text_body = layout == "4003" and not rule["binary"]
    if rule["position"]:
        keys.append("position")
    if not text_body:
        if rule["skeletonQuaternion"]:
            keys.append("quaternion")
        if rule["skeletonEuler"]:
            keys.append("euler")
    if layout == "json" and bone not in ks.SENSOR_BONES:
        return keys
    if rule["sensorQuaternion"] and not text_body:
        keys.append("sensorQuaternion")
    if rule["sensorEuler"]:
        keys.append("sensorEuler")
    for key in ("acceleration", "linearAcceleration", "angularRate", "magneticField"):
        if rule[key]:
            keys.append(key)
    return keys


# Scale (binary) or decimals (text) of each channel.
BINARY_STEP = {"position": 1 / 65536, "quaternion": 1 / 8192, "sensorQuaternion": 1 / 8192, "euler": 1 / 128,
               "sensorEuler": 1 / 128, "acceleration": 1 / 1024, "linearAcceleration": 1 / 1024,
               "angularRate": 1 / 1024, "magneticField": 1 / 1024}
TEXT_DECIMALS = {"position": 3, "quaternion": 4, "sensorQuaternion": 4, "euler": 2, "sensorEuler": 2,
                 "acceleration": 4, "linearAcceleration": 4, "angularRate": 4, "magneticField": 4}


def check_case(case, pose, frame, bad):
    """Compares one decoded frame with the case; returns the number of values checked."""
    rule = case["rule"]
    layout = expected_layout(rule)
    where = case["name"]
    checked = 0

    def same(what, got, want):
        nonlocal checked
        checked += 1
        if got != want:
            bad.add(where, "%s is %r, expected %r" % (what, got, want))

    same("layout", frame["layout"], layout)
    if frame["layout"] != layout:
        return checked
    same("actor", frame["actor"], {"json": case["actor"], "template": ""}.get(layout, cut_name(case["actor"])))
    same("suit", frame["suit"], case["suit"])
    same("frame", frame["frame"], case["frame"])
    same("rotations", frame["rotations"], "local" if rule["local"] else "global")
    header = frame["header"]
    same("Euler order", header["eulerOrder"], ks.EULER_ORDERS[rule["eulerOrder"]])
    if layout == "json":
        same("colour", header["colour"], list(ACTOR_COLOURS[case["colorIndex"]]))
    else:
        same("colour", header["colour"], case["colour"])
        same("leg length", header["legLength"], math.trunc(case["legLength"] * 65536) / 65536)
    if layout == "template":
        arm = case["armAngles"]
        for got, want in zip(header["armAngles"], arm):
            checked += 1
            if abs(got - want) > 1 / 64 + 1e-6:
                bad.add(where, "arm angle %r, expected %r" % (header["armAngles"], arm))
        templates = case.get("templateAngles")
        same("template block present", "templateAngles" in header, templates is not None)
        if templates and "templateAngles" in header:
            for bone, want in templates.items():
                for got, w in zip(header["templateAngles"][bone], want):
                    checked += 1
                    if abs(got - w) > 1 / 64 + 1e-4:
                        bad.add(where, "%s template angles %r, expected %r" % (bone, header["templateAngles"][bone], want))
    if case["pose"] == "example" and frame["rotations"] in ("local", "global"):
        checked += check_finger_positions(where, pose, frame, bad)
    # The JSON-lines object: exactly these members, and it serialises.
    plain = ks.decode(read_case_bytes(case))
    same("JSON-lines members", sorted(plain), sorted(["layout", "actor", "suit", "frame", "rotations", "bones"]))
    json.dumps(plain)

    # JSON lists every bone (an object without members when nothing is on); binary bodies only
    # the bones they carry values of.
    bones_expected = [b for b in ks.BONE_NAMES if layout == "json" or expected_channels(rule, layout, b)]
    if layout == "1003" and not rule["binary"]:
        bones_expected = [b for b in ks.BONE_NAMES if b not in ks.BODY_BONES]
    same("bones", list(frame["bones"]), bones_expected)
    text = layout == "json" or (layout == "4003" and not rule["binary"])
    sender_order = ks.EULER_ORDERS[rule["eulerOrder"]]
    for name, bone in frame["bones"].items():
        want_keys = expected_channels(rule, layout, name)
        same(name + " channels", list(bone), want_keys)
        handed = pose[name]
        rotation = handed["local"] if rule["local"] else handed["global"]
        for key, got in bone.items():
            if key == "position":
                want = handed["position"]
                # Binary blocks and JSON send a position beyond 10000 m as zero; the text body
                # writes it as it is.
                if any(abs(c) > 10000 for c in want) and not (layout == "4003" and not rule["binary"]):
                    want = [0.0, 0.0, 0.0]
            elif key == "quaternion":
                want = rotation
            elif key in ("euler", "sensorEuler"):
                # Compared as rotations: the angles must give back the rotation handed in.
                source = rotation if key == "euler" else handed["sensorQuaternion"]
                order = sender_order if (layout in ("json", "4003") or rule["local"]) else "ZYX"
                tolerance = 0.035 if text else 3 / 128 + 0.002
                checked += 1
                error = angle_between(ks.euler_to_quaternion(got, order), source)
                if error > tolerance:
                    bad.add(where, "%s %s %r is %.4f degrees from the rotation handed in" % (name, key, got, error))
                continue
            else:
                want = handed[key]
            for axis, (g, w) in enumerate(zip(got, want)):
                checked += 1
                if text:
                    step = 10.0 ** -TEXT_DECIMALS[key]
                    limit = step + 1e-9
                else:
                    limit = BINARY_STEP[key] + abs(w) * 2.4e-7 + 1e-9
                if abs(g - w) > limit:
                    bad.add(where, "%s %s[%d] is %r, handed %r" % (name, key, axis, g, w))
    return checked


def check_finger_positions(where, pose, frame, bad):
    """The example pose is built on the default skeleton: the fingers placed by the document's
    offsets from the hands' positions and rotations are where the sender put them."""
    placed = ks.finger_positions(frame)
    hands = [h for h in ("LeftHand", "RightHand") if "position" in frame["bones"].get(h, {})]
    if not hands or not ks.global_quaternions(frame).get("LeftHandThumb1"):
        return 0
    checked = 0
    for name in ks.LEFT_FINGERS + ks.RIGHT_FINGERS:
        checked += 1
        got = placed.get(name)
        want = pose[name]["position"]
        if got is None or max(abs(g - w) for g, w in zip(got, want)) > 0.001:
            bad.add(where, "%s placed at %r by the finger offsets, sent at %r" % (name, got, want))
    return checked


_case_dir = None


def read_case_bytes(case):
    return read(_case_dir, case["file"])


def check_frames(directory):
    global _case_dir
    _case_dir = directory
    spec = load(directory, "cases.json")
    bad = Mismatches()
    checked = 0
    layouts = {}
    for case in spec["cases"]:
        data = read(directory, case["file"])
        try:
            frame = ks.decode_frame(data)
        except ks.DecodeError as error:
            bad.add(case["name"], "not decoded: %s" % error)
            continue
        layouts[frame["layout"]] = layouts.get(frame["layout"], 0) + 1
        checked += check_case(case, spec["poses"][case["pose"]], frame, bad)
    print("frames by layout: " + ", ".join("%s %d" % kv for kv in sorted(layouts.items())))
    return bad.report("decoded frames", checked)


def expect_error(bad, where, data, allow=None):
    try:
        frame = ks.decode(data)
    except ks.DecodeError as error:
        if "offset" not in str(error) or not error.rule:
            bad.add(where, "error without offset or rule: %s" % error)
        return
    except Exception as error:  # noqa: BLE001 - any other exception is a receiver fault
        bad.add(where, "%s instead of DecodeError: %s" % (type(error).__name__, error))
        return
    if allow is None or not allow(frame):
        bad.add(where, "decoded a broken datagram (%d bytes) as a %s frame" % (len(data), frame["layout"]))


def check_malformed(directory):
    spec = load(directory, "cases.json")
    bad = Mismatches()
    tried = 0
    for case in spec["cases"]:
        data = read(directory, case["file"])
        full = ks.decode_frame(data)
        where = case["name"]
        cuts = sorted(set(range(0, min(len(data), 200))) | set(range(200, len(data), 37)) | {len(data) - 1})
        for n in cuts:
            tried += 1
            allow = None
            if full["layout"] == "template" and "templateAngles" in full["header"] and n == len(data) - 53 * 6:
                # The template block is the only part the header does not announce: without it the
                # frame is a valid frame of a template number outside 0..5 (documented).
                def allow(frame):
                    return frame["layout"] == "template"
            expect_error(bad, "%s cut to %d" % (where, n), data[:n], allow)
        tried += 1
        expect_error(bad, where + " plus one byte", data + b"\0")
        if full["layout"] == "json":
            text = data.decode("utf-8")
            for old, new in (('"V1003"', '"V1004"'), ('"RotOrder":"', '"RotOrder":"Q'), ('"FrameNumber":', '"FrameNumber":"x'),
                             ('"LocalCoord":', '"LocalCoord":1,"x":'), ('"SN":"', '"SN":"G'), ('{"streamVer"', '[{"streamVer"')):
                tried += 1
                expect_error(bad, "%s with %s" % (where, new), text.replace(old, new, 1).encode("utf-8"))
            tried += 1
            expect_error(bad, where + " without ActorName", re.sub(r'"ActorName":"[^"]*",', "", text).encode("utf-8"))
            if '"PELV":{"LOC":[' in text:
                tried += 1
                expect_error(bad, where + " with a short LOC",
                             re.sub(r'"PELV":\{"LOC":\[[^,\]]*,', '"PELV":{"LOC":[', text).encode("utf-8"))
            continue
        base = {"1003": 3 + data[2], "4003": 67, "template": 0}[full["layout"]]
        for offset, value, rule in ((base + 4, 1, "reserved"), (base + 9, 22, "bone count"), (base + 12, 7, "data format"),
                                    (base + 13, 2, "position flag"), (base + 14, 3, "rotation flag"),
                                    (base + 16, 6, "Euler order"), (base + 17, 3, "sensor flag"),
                                    (base + 26, 1, "reserved"), (127, 1, "header padding")):
            tried += 1
            broken = bytearray(data)
            broken[offset] = value
            expect_error(bad, "%s with %s byte %d" % (where, rule, value), bytes(broken))
        if full["layout"] in ("1003", "4003"):
            tried += 1
            expect_error(bad, where + " with version 1004", b"\xec\x03" + data[2:])
        if full["layout"] == "4003" and full["header"]["dataFormat"] == 255 and len(data) > 130:
            tried += 1
            broken = bytearray(data)
            broken[130] = ord("x")
            expect_error(bad, where + " with a letter in the text body", bytes(broken))
    rng = random.Random(5)
    for n in range(400):
        tried += 1
        junk = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 1500)))
        expect_error(bad, "random datagram %d" % n, junk)
    return bad.report("broken datagrams", tried)


def check_paced(directory):
    spec = load(directory, "paced.json")
    bad = Mismatches()
    checked = 0
    for run in spec["runs"]:
        where = "%s %s" % (run["rate"], run["rule"])
        step = {"100Hz": 1, "50Hz": 2, "25Hz": 4}[run["rate"]]
        frames = [ks.decode(read(directory, f)) for f in run["files"]]
        by_actor = {}
        for frame in frames:
            by_actor.setdefault(ks.actor_key(frame), []).append(frame["frame"])
        checked += len(frames)
        want = {("Actor(Live)", 0x101): list(range(0, 40, step)), ("Actor(Live)2", 0x102): list(range(0, 40, step))}
        if by_actor != want:
            bad.add(where, "frames by actor %r, expected %r" % (by_actor, want))
        layout = "1003" if run["rule"] == "unity3D" else "4003"
        if {f["layout"] for f in frames} != {layout}:
            bad.add(where, "layouts %r" % sorted({f["layout"] for f in frames}))
        newest = ks.newest_per_actor(frames)
        if sorted(f["frame"] for f in newest.values()) != [40 - step] * 2:
            bad.add(where, "newest frames %r" % sorted(f["frame"] for f in newest.values()))
    return bad.report("paced frames", checked)


# ------------------------------------------------------------------------------------------------
# The document's examples

def hex_lines(data, start, end):
    lines = []
    for offset in range(start, end, 16):
        chunk = data[offset:min(offset + 16, end)]
        lines.append("%04d  %s" % (offset, " ".join("%02x" % b for b in chunk)))
    return lines


def render_example(name, data):
    """The text the document shows for one example datagram."""
    if data[:1] == b"{":
        text = data.decode("utf-8")
        parts = re.split(r',(?="[A-Za-z0-9]+":\{)', text)
        head, bones = parts[0], parts[1:]
        lines = [head + ","] + [b + "," for b in bones[:3]] + ["...", bones[-1]]
        lines.append("(%d bytes in all; line breaks added after the header and after each bone)" % len(data))
        return lines
    frame = ks.decode_frame(data)
    lines = hex_lines(data, 0, 128)
    if frame["layout"] == "4003" and frame["header"]["dataFormat"] == 255:
        body = data[128:].decode("ascii")
        words = body.split(" ")
        lines.append("text body: " + " ".join(words[:12]) + " ...")
    else:
        lines += hex_lines(data, 128, 128 + 48)
        lines.append("...")
    lines.append("(%d bytes in all)" % len(data))
    return lines


MARKER = re.compile(r"^<!-- example: ([a-z0-9-]+) -->$")


def check_finger_table(lines, doc, bad):
    """The document's finger offset table is the receiver's FINGER_OFFSETS."""
    start = lines.index("<!-- finger-offsets -->") if "<!-- finger-offsets -->" in lines else None
    if start is None:
        bad.add(doc, "no finger offset table")
        return
    rows = [line for line in lines[start + 3:start + 8]]
    for row, finger in zip(rows, ("Thumb", "Index", "Middle", "Ring", "Pinky")):
        cells = [c.strip() for c in row.strip("|").split("|")]
        if cells[0] != finger:
            bad.add(doc, "finger offset row %r" % row)
            continue
        for j, cell in enumerate(cells[1:4], 1):
            shown = [float(v) for v in cell.strip("()").split(",")]
            want = ks.FINGER_OFFSETS["LeftHand%s%d" % (finger, j)]
            if any(abs(a - b) > 0.00005 for a, b in zip(shown, want)):
                bad.add(doc, "LeftHand%s%d offset shown %r, receiver %r" % (finger, j, shown, want))


def check_doc(directory, doc, update):
    spec = load(directory, "cases.json")
    rendered = {case["name"]: render_example(case["name"], read(directory, case["file"])) for case in spec["cases"]}
    with open(doc, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    seen = set()
    bad = Mismatches()
    i = 0
    while i < len(lines):
        line = lines[i]
        out.append(line)
        m = MARKER.match(line)
        i += 1
        if not m:
            continue
        name = m.group(1)
        if name not in rendered:
            bad.add(doc, "example %s is not generated by the test" % name)
            continue
        seen.add(name)
        if i >= len(lines) or not lines[i].startswith("```"):
            bad.add(doc, "example %s: no code block after its marker" % name)
            continue
        fence = lines[i]
        j = i + 1
        while j < len(lines) and lines[j] != "```":
            j += 1
        shown = lines[i + 1:j]
        if shown != rendered[name]:
            diff = next((k for k, (a, b) in enumerate(zip(shown, rendered[name])) if a != b), min(len(shown), len(rendered[name])))
            bad.add(doc, "example %s differs from the sender's datagram at line %d:\n    shown: %s\n    sent:  %s" % (
                name, diff + 1, shown[diff] if diff < len(shown) else "(nothing)",
                rendered[name][diff] if diff < len(rendered[name]) else "(nothing)"))
        out.append(fence)
        out.extend(rendered[name])
        out.append("```")
        i = j + 1
    for name in sorted(set(rendered) - seen):
        bad.add(doc, "example %s is not shown" % name)
    check_finger_table(lines, doc, bad)
    if update:
        with open(doc, "w", encoding="utf-8") as f:
            f.write("\n".join(out))
        print("examples written to %s" % doc)
        return 0
    return bad.report("document examples", len(rendered))


def main(argv):
    if len(argv) >= 2 and argv[0] == "frames":
        return check_frames(argv[1])
    if len(argv) >= 2 and argv[0] == "malformed":
        return check_malformed(argv[1])
    if len(argv) >= 2 and argv[0] == "paced":
        return check_paced(argv[1])
    if len(argv) >= 3 and argv[0] == "doc":
        return check_doc(argv[1], argv[2], "--update" in argv[3:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
