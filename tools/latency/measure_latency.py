#!/usr/bin/env python3
"""Measures Kinovara's streams from outside: a fake suit router on the loopback adapter, receivers
of the pose stream (JSON) and of VMC, and the program in between, started with settings of its own.

Python 3, standard library only; run as root (raw frames on `lo`, the program capturing `lo`,
a private network namespace). The program's window is shown on $DISPLAY (an Xvfb display will do).

Modes:
  latency   one suit standing still; every --hold seconds its left forearm sensor turns by 90 degrees
            about the vertical in one frame (and back at the next step). For each step: from the
            send of the router frame that carries the turn to the first JSON datagram and the first
            VMC bundle whose left forearm shows it (turned more than half way). Median and p99.
  vmcpose   --suits suits waving their arms; VMC at --rate. Per actor's target: frames a second,
            /VMC/Ext/T instants missing from the 1/rate grid, and whether each VMC frame's pose is
            the pose stream's pose of its instant (hips and both wrists, within --tolerance metres;
            the stream's frames are taken to be 10 ms apart, one offset fitted for the whole run,
            which holds while the pose clock keeps its steps on one grid). Also the pose stream's
            skipped frame numbers and repeated poses.
  replay    records a take of one waving suit (remote control), starts the program again with the
            take, plays it (the play button, clicked with xdotool; ImageMagick's import keeps a
            screenshot) and checks the pose stream's frame numbers: repeated, skipped, stepping back.

Every mode can run under load: --busy N starts N busy loops for the measurement and ends them.

Unprivileged: --user NAME starts the program as that user (its groups, its own scratch folder),
with the capture capability alone (CAP_NET_RAW in its ambient set, as the package gives it to the
capture helper) and, by --realtime, real-time priority as a member of kinovara gets it:
  none   nothing (a user outside the group);
  limit  RLIMIT_RTPRIO 95, as the package's /etc/security/limits.d/kinovara.conf grants the group
         at login (root must be allowed to raise the limit: CAP_SYS_RESOURCE);
  cap    CAP_SYS_NICE in the ambient set (where root may not raise the limit).
The tool prints the scheduling of the program's frame threads (pose clock, capture, stream send,
VMC) as /proc shows it.
By default everything runs in a private network namespace (its own `lo`), so that other programs
capturing the machine's `lo` neither see the fake router nor disturb it.

    sudo Xvfb :74 -screen 0 1366x768x24 &
    sudo DISPLAY=:74 python3 tools/latency/measure_latency.py --app build-rel/Kinovara latency
    sudo DISPLAY=:74 python3 tools/latency/measure_latency.py --user mocap --realtime cap latency
"""

import argparse
import bisect
import json
import math
import grp
import os
import pwd
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pose-stream"))
sys.path.insert(0, os.path.join(HERE, "..", "vmc"))
import kinovara_stream  # noqa: E402
import vmc_receiver  # noqa: E402

# ------------------------------------------------------------------------------------------------
# Router protocol (docs/router-protocol.md)

DATA_PORT, COMMAND_PORT = 7401, 7402
MAGIC = b"KNRP"
KIND_MULTI, KIND_DISCOVERY, KIND_REPLY, KIND_ANNOUNCE, KIND_STATUS = 0x21, 0x30, 0x31, 0x32, 0x40
BODY_SENSORS = 17
RECORDS_PER_FRAME = 9
LEFT_UPPER_ARM, LEFT_FOREARM, RIGHT_UPPER_ARM, RIGHT_FOREARM = 4, 5, 8, 9
FIELD = (0.25, 0.0, -0.4)  # the magnetic field of the simulated room, world axes (z up)
PACKET_OUTGOING = 4
HUMANOID_BONES_SENT = 52  # docs/vmc.md, "The humanoid bones"


def payload(kind, suit, body):
    head = MAGIC + struct.pack("<BBHII", 1, kind, len(body), suit, 0)
    crc = zlib.crc32(head + body) & 0xFFFFFFFF
    return head[:12] + struct.pack("<I", crc) + body


def ip_checksum(header):
    total = sum(struct.unpack("!10H", header))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def udp_frame(src_mac, dst_mac, src_ip, dst_ip, src_port, dst_port, data):
    ip = bytearray(struct.pack("!BBHHHBBHII", 0x45, 0, 28 + len(data), 0, 0x4000, 64, 17, 0, src_ip, dst_ip))
    ip[10:12] = struct.pack("!H", ip_checksum(bytes(ip)))
    udp = struct.pack("!HHHH", src_port, dst_port, 8 + len(data), 0)
    return dst_mac + src_mac + b"\x08\x00" + bytes(ip) + udp + data


def qmul(a, b):  # (w, x, y, z)
    return (a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0])


def axis_angle(axis, angle):
    s = math.sin(angle / 2.0)
    return (math.cos(angle / 2.0), axis[0] * s, axis[1] * s, axis[2] * s)


def to_sensor(q, v):
    """v (world axes) in the sensor's axes: q^-1 v q."""
    r = qmul(qmul((q[0], -q[1], -q[2], -q[3]), (0.0, v[0], v[1], v[2])), q)
    return r[1:]


def sensor_record(position, frame_number, q):
    rec = struct.pack("<BBBBIIhH", position, 0, 0, 0, 1 << 6, frame_number & 0xFFFFFFFF, position * 128, 0)
    rec += struct.pack("<4f", *q) + struct.pack("<3f", 0.0, 0.0, 0.0)
    rec += struct.pack("<3f", *to_sensor(q, (0.0, 0.0, 1.0))) + struct.pack("<3f", 0.0, 0.0, 0.0)
    rec += struct.pack("<3f", 0.0, 0.0, 0.0) + struct.pack("<3f", *to_sensor(q, FIELD))
    rec += bytes(20 + 4 + 8 + 24 + 4)
    assert len(rec) == 152
    return rec


def router_info(suit_index):
    mac = bytes((0x02, 0x4B, 0x4E, 0x52, 0x00, suit_index + 1))
    ip = 0xC0A84D0A + suit_index  # 192.168.77.10 + i
    entry = struct.pack("<IHBB6sHI", ip, COMMAND_PORT, 11, 0, mac, 0, 0x0203)
    return mac, ip, struct.pack("<BBH", 0, 1, 0) + entry


def status_body():
    sensors = b"".join(struct.pack("<BBbBHBBI", 1, 90, 90, 1, 40, 1, 0, 0x020301) for _ in range(BODY_SENSORS))
    return struct.pack("<BBH", BODY_SENSORS, 0, 0) + sensors


class Motion:
    """The suits' sensor orientations at time t (seconds since the router started)."""

    def __init__(self, mode, suits):
        self.mode = mode
        self.suits = suits
        self.turned = False

    def orientation(self, suit_index, position, t):
        if self.mode == "latency":
            if position == LEFT_FOREARM and self.turned:
                return axis_angle((0.0, 0.0, 1.0), math.pi / 2.0)
            return (1.0, 0.0, 0.0, 0.0)
        # Waving: the arms swing up and down (about y), the forearms bend forward (about z), each
        # suit in its own phase, while the wearer turns on the spot (about the vertical, 0.5 rad/s),
        # so that the wrists never rest.
        phase = 1.3 * suit_index
        swing = 0.6 * math.sin(2.0 * math.pi * 0.5 * t + phase)
        bend = 0.5 * (1.0 - math.cos(2.0 * math.pi * 0.35 * t + phase))
        q = (1.0, 0.0, 0.0, 0.0)
        if position in (LEFT_UPPER_ARM, RIGHT_UPPER_ARM, LEFT_FOREARM, RIGHT_FOREARM):
            side = 1.0 if position in (LEFT_UPPER_ARM, LEFT_FOREARM) else -1.0
            q = axis_angle((0.0, 1.0, 0.0), side * swing)
            if position in (LEFT_FOREARM, RIGHT_FOREARM):
                q = qmul(q, axis_angle((0.0, 0.0, 1.0), side * bend))
        return qmul(axis_angle((0.0, 0.0, 1.0), 0.5 * t + phase), q)


def run_router(options):
    """The fake router (a child process of its own, real-time where allowed): one tick every 10 ms
    (slowed by --drift-ppm, so that its phase sweeps the program's pose steps), announces and
    status once a second, discovery answered. In latency mode it prints one line per turn: the
    realtime instant just before the frame carrying it was sent, and the new state."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(50))
    except (OSError, AttributeError):
        pass
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
    sock.bind(("lo", 0))
    sock.setblocking(False)
    motion = Motion(options.mode, options.suits)
    host_mac, host_ip = b"\xff" * 6, 0xFFFFFFFF
    routers = [router_info(i) for i in range(options.suits)]
    period = 0.010 * (1.0 + options.drift_ppm * 1.0e-6)
    hold_ticks = max(2, int(round(options.hold / 0.010)))
    start = time.monotonic()
    tick = 0
    frame_number = 1
    out = sys.stdout

    def send(index, kind, body):
        mac, ip, _ = routers[index]
        frame = udp_frame(mac, host_mac, ip, host_ip, COMMAND_PORT, DATA_PORT,
                          payload(kind, options.first_suit + index, body))
        sock.send(frame)

    late_ticks, worst_late = 0, 0.0
    while True:
        t = tick * period
        late = time.monotonic() - (start + t)
        worst_late = max(worst_late, late)
        if late > 0.001:
            late_ticks += 1
        if tick % 100 == 0 and tick > 0:
            out.write("late %d %.6f\n" % (late_ticks, worst_late))
            out.flush()
        if tick % 100 == 0:
            for i in range(options.suits):
                send(i, KIND_ANNOUNCE, routers[i][2])
                send(i, KIND_STATUS, status_body())
        turn_now = options.mode == "latency" and tick >= 300 and tick % hold_ticks == 0
        if turn_now:
            motion.turned = not motion.turned
        for i in range(options.suits):
            records = [sensor_record(p, frame_number, motion.orientation(i, p, t)) for p in range(BODY_SENSORS)]
            for first in range(0, BODY_SENSORS, RECORDS_PER_FRAME):
                batch = records[first:first + RECORDS_PER_FRAME]
                body = struct.pack("<BBH", len(batch), 0, 0) + b"".join(batch)
                carries_turn = turn_now and first <= LEFT_FOREARM < first + RECORDS_PER_FRAME and i == 0
                if carries_turn:
                    sent_at = time.time()
                send(i, KIND_MULTI, body)
                if carries_turn:
                    out.write("turn %.6f %d\n" % (sent_at, 1 if motion.turned else 0))
                    out.flush()
        frame_number += 1
        tick += 1
        due = start + tick * period
        while True:
            wait = due - time.monotonic()
            if wait <= 0.0:
                break
            # The last 2 ms are waited for awake: a sleeping process may wake late on a busy machine.
            readable, _, _ = select.select([sock], [], [], max(0.0, wait - 0.002))
            if not readable:
                continue
            while True:
                try:
                    data, address = sock.recvfrom(2048)
                except BlockingIOError:
                    break
                if address[2] == PACKET_OUTGOING or len(data) < 14 + 28 + 16:
                    continue
                if struct.unpack_from("!H", data, 36)[0] != COMMAND_PORT or data[42:46] != MAGIC:
                    continue
                if data[47] == KIND_DISCOVERY:
                    host_mac = data[6:12]
                    host_ip = struct.unpack_from("!I", data, 26)[0]
                    for i in range(options.suits):
                        send(i, KIND_REPLY, routers[i][2])


# ------------------------------------------------------------------------------------------------
# Receivers: every datagram with the kernel's receive instant (realtime clock)

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)


def udp_receiver(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    s.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    s.bind(("127.0.0.1", port))
    s.setblocking(False)
    return s


def read_datagrams(s, into):
    while True:
        try:
            data, ancillary, _, _ = s.recvmsg(65536, 64)
        except BlockingIOError:
            return
        stamp = time.time()
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(value) >= 16:
                sec, nsec = struct.unpack("qq", value[:16])
                stamp = sec + nsec * 1e-9
        into.append((stamp, data))


def vmc_messages(data):
    try:
        return vmc_receiver.parse_packet(data)
    except (vmc_receiver.OscError, struct.error):
        return []


# ------------------------------------------------------------------------------------------------
# The program, with settings of its own

def free_ports(count):
    sockets, ports = [], []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
        ports.append(s.getsockname()[1])
    for s in sockets:
        s.close()
    return ports


class Program:
    """Kinovara started in a scratch folder: its own Resources/ (settings pointing the streams at
    our ports, `lo` as the capture adapter, the suits connected as soon as they are found) and its
    own HOME and XDG folders."""

    def __init__(self, app, scratch, json_port, vmc_ports, rate, first_suit, suits, quit_after_s, take=None,
                 user=None, realtime="none"):
        self.scratch = scratch
        app_dir = os.path.dirname(os.path.abspath(app))
        resources = os.path.join(scratch, "Resources")
        if not os.path.isdir(resources):
            shutil.copytree(os.path.join(app_dir, "Resources"), resources)
        command_port, tracker_port, remote_port = free_ports(3)
        self.remote_port = remote_port
        with open(os.path.join(resources, "config.ini"), "w") as f:
            f.write("[NetUDP]\nAddressList=127.0.0.1:%d\nCalibrateCMDPort=%d\nlocationRxIPPort=%d\n"
                    "txFrameRate=100Hz\n" % (json_port, command_port, tracker_port))
            f.write("[PreDefinedUDPTxRule]\nunity3D=false\nunity3DV2=false\nue4=false\nmotionBuilder=false\n"
                    "userDef=true\n")
            f.write("[TransUDP]\nBonePos=true\nSkeletonQuat=true\nSkeletonEuler=false\nQuatRelative=true\n"
                    "TypeBinary=false\nTypeString=true\n")
            f.write("[VMC]\nEnabled=true\nTargets=\"%s\"\nRate=%d\n"
                    % (";".join("127.0.0.1:%d" % p for p in vmc_ports), rate))
            f.write("[Remote]\nEnabled=true\nPort=%d\n" % remote_port)
            # One language, so the replay mode finds the play button where it expects it.
            f.write("[Setting]\nLanguage=0\n")
        with open(os.path.join(resources, "netcardconfig.json"), "w") as f:
            json.dump({"adapters": [{"name": "lo"}]}, f)
        with open(os.path.join(resources, "w9suitmgr.json"), "w") as f:
            json.dump({"version": 1, "suits": [{"suitNumber": first_suit + i, "autoConnect": True}
                                               for i in range(suits)]}, f)
        home = os.path.join(scratch, "home")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        command = [os.path.abspath(app), "--quit-after-ms", str(int(quit_after_s * 1000))]
        if take:
            command.append(take)
        if user:
            command = unprivileged_prefix(user, realtime) + command
            give_to_user(scratch, user)
            if take:
                give_to_user(take, user)
        self.log = open(os.path.join(scratch, "program.log"), "w")
        self.process = subprocess.Popen(command, cwd=scratch, env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def thread_scheduling(self):
        """The frame threads' scheduling as /proc shows it: {name: "SCHED_FIFO 10", ...}."""
        return frame_thread_scheduling(self.process.pid)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


FRAME_THREADS = ("pose clock", "capture", "stream send", "VMC")
POLICIES = {0: "SCHED_OTHER", 1: "SCHED_FIFO", 2: "SCHED_RR", 3: "SCHED_BATCH", 5: "SCHED_IDLE"}


def unprivileged_prefix(user, realtime):
    """setpriv's command line that runs a program as `user` with its groups, CAP_NET_RAW and, by
    `realtime`, real-time priority (prlimit's RLIMIT_RTPRIO, or CAP_SYS_NICE)."""
    caps = "+net_raw" + (",+sys_nice" if realtime == "cap" else "")
    entry = pwd.getpwnam(user)
    prefix = ["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--init-groups",
              "--inh-caps=" + caps, "--ambient-caps=" + caps, "--"]
    if realtime == "limit":
        prefix = ["prlimit", "--rtprio=95:95", "--"] + prefix
    return prefix


def give_to_user(path, user):
    entry = pwd.getpwnam(user)
    for folder, dirs, files in os.walk(path):
        for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
            os.lchown(name, entry.pw_uid, entry.pw_gid)
    if os.path.isfile(path):
        os.lchown(path, entry.pw_uid, entry.pw_gid)


def frame_thread_scheduling(pid):
    found = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    for tid in tasks:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            if name in FRAME_THREADS:
                policy = os.sched_getscheduler(int(tid))
                found[name] = "%s %d" % (POLICIES.get(policy & ~0x40000000, str(policy)),
                                         os.sched_getparam(int(tid)).sched_priority)
        except OSError:
            continue
    return found


def print_scheduling(program, options):
    who = "root" if not options.user else "%s (%s)" % (options.user, {
        "none": "no real-time priority", "limit": "RLIMIT_RTPRIO 95", "cap": "CAP_SYS_NICE"}[options.realtime])
    sched = program.thread_scheduling()
    print("program run as %s; frame threads: %s" % (
        who, ", ".join("%s %s" % (n, sched[n]) for n in FRAME_THREADS if n in sched) or "not found"))


def start_router(options, mode):
    command = [sys.executable, os.path.abspath(__file__), "--router-child", "--suits", str(options.suits),
               "--first-suit", "%x" % options.first_suit, "--hold", str(options.hold),
               "--drift-ppm", str(options.drift_ppm), mode]
    return subprocess.Popen(command, stdout=subprocess.PIPE, text=True)


def start_busy_loops(count):
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(count)]


def stop_processes(processes):
    for p in processes:
        if p.poll() is None:
            p.terminate()
    for p in processes:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def load_average():
    return os.getloadavg()[0]


def cpu_times():
    """The machine's processor time so far, by kind (the first line of /proc/stat)."""
    try:
        with open("/proc/stat") as stat:
            return [int(v) for v in stat.readline().split()[1:]]
    except (OSError, ValueError):
        return []


def stolen_share(before, after):
    """Text for the share of the processors' time a virtual machine's host kept for itself
    between two cpu_times() (steal): a machine that loses much of it is not a quiet one, whatever
    its load average says."""
    if len(before) < 8 or len(after) < 8:
        return ""
    spent = [b - a for a, b in zip(before, after)]
    total = sum(spent[:8])
    return ", %.0f %% of the processors' time taken by the host (steal)" % (100.0 * spent[7] / total) if total else ""


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    index = min(len(ordered) - 1, max(0, int(math.ceil(share * len(ordered))) - 1))
    return ordered[index]


def quat_angle_deg(a, b):
    """Angle between two rotations (x, y, z, w), degrees."""
    dot = abs(sum(x * y for x, y in zip(a, b)))
    na = math.sqrt(sum(x * x for x in a)) * math.sqrt(sum(x * x for x in b))
    return math.degrees(2.0 * math.acos(max(-1.0, min(1.0, dot / na)))) if na > 0 else 0.0


router_late = [0, 0.0]  # the fake router's ticks sent more than 1 ms late, and the latest one


def collect(sockets, seconds, router=None, turns=None):
    """Reads every socket (and the router's turn lines) for `seconds`; returns the datagrams per socket."""
    received = [[] for _ in sockets]
    readers = list(sockets) + ([router.stdout] if router else [])
    end = time.time() + seconds
    while time.time() < end:
        readable, _, _ = select.select(readers, [], [], 0.05)
        for r in readable:
            if router and r is router.stdout:
                line = router.stdout.readline()
                words = line.split()
                if len(words) == 3 and words[0] == "turn":
                    turns.append((float(words[1]), int(words[2])))
                elif len(words) == 3 and words[0] == "late":
                    router_late[:] = [int(words[1]), float(words[2])]
                continue
            read_datagrams(r, received[sockets.index(r)])
    return received


def wait_for_actor(sock, first_suit, seconds):
    end = time.time() + seconds
    got = []
    while time.time() < end:
        select.select([sock], [], [], 0.1)
        read_datagrams(sock, got)
        for _, data in got:
            try:
                if kinovara_stream.decode(data)["suit"] == first_suit:
                    return True
            except kinovara_stream.DecodeError:
                pass
        got.clear()
    return False


# ------------------------------------------------------------------------------------------------
# latency

def json_turns(datagrams, suit):
    """(receive instant, left forearm's local rotation) of each JSON frame of the suit."""
    out = []
    for stamp, data in datagrams:
        try:
            frame = kinovara_stream.decode(data)
        except kinovara_stream.DecodeError:
            continue
        if frame["suit"] != suit:
            continue
        q = kinovara_stream.local_quaternions(frame).get("LeftForeArm")
        if q is not None:
            out.append((stamp, q))
    return out


def vmc_turns(datagrams):
    out = []
    for stamp, data in datagrams:
        for address, args in vmc_messages(data):
            if address == "/VMC/Ext/Bone/Pos" and args and args[0] == "LeftLowerArm" and len(args) >= 8:
                out.append((stamp, tuple(args[4:8])))
    return out


def step_latencies(samples, turns, trace=None):
    """For each turn, ms from its send to the first sample turned more than half way (45 degrees
    from the rotation seen before the first turn) into the new state."""
    if not samples or not turns:
        return [], 0
    before = [q for stamp, q in samples if stamp < turns[0][0]]
    if not before:
        return [], len(turns)
    reference = before[-1]
    reference_state = 1 - turns[0][1]
    latencies, missed = [], 0
    index = 0
    for n, (sent, state) in enumerate(turns):
        limit = turns[n + 1][0] if n + 1 < len(turns) else float("inf")
        while index < len(samples) and samples[index][0] < sent:
            index += 1
        found = None
        for stamp, q in samples[index:]:
            if stamp >= limit:
                break
            if (quat_angle_deg(q, reference) > 45.0) != (state == reference_state):
                found = stamp
                break
        if found is None:
            missed += 1
        else:
            latencies.append((found - sent) * 1000.0)
            if trace is not None:
                trace.append((sent, (found - sent) * 1000.0))
    return latencies, missed


def summary(name, latencies, missed):
    if not latencies:
        return "%s: no step seen (%d missed)" % (name, missed)
    return "%s: %d steps, median %.1f ms, p90 %.1f, p99 %.1f ms, min %.1f, max %.1f (%d not seen)" % (
        name, len(latencies), statistics.median(latencies), percentile(latencies, 0.9), percentile(latencies, 0.99),
        min(latencies), max(latencies), missed)


def mode_latency(options, scratch):
    json_port, vmc_port = free_ports(2)
    json_sock, vmc_sock = udp_receiver(json_port), udp_receiver(vmc_port)
    duration = options.steps * options.hold + 1.0
    router = start_router(options, "latency")
    program = Program(options.app, scratch, json_port, [vmc_port], options.rate, options.first_suit, 1,
                      duration + 45.0, user=options.user, realtime=options.realtime)
    busy = []
    try:
        if not wait_for_actor(json_sock, options.first_suit, 30.0):
            print("no pose stream from the program (see %s/program.log)" % scratch)
            return 1
        print_scheduling(program, options)
        busy = start_busy_loops(options.busy)
        load_before = load_average()
        cpu_before = cpu_times()
        turns = []
        json_data, vmc_data = collect([json_sock, vmc_sock], duration, router, turns)
        load_after = load_average()
        cpu_after = cpu_times()
    finally:
        stop_processes(busy)
        router.terminate()
        router.wait()
        program.stop()
    turns = [t for t in turns if json_data and t[0] > json_data[0][0] + 1.0]
    json_trace, vmc_trace = [], []
    json_lat, json_missed = step_latencies(json_turns(json_data, options.first_suit), turns, json_trace)
    vmc_lat, vmc_missed = step_latencies(vmc_turns(vmc_data), turns, vmc_trace)
    if options.trace:
        with open(options.trace, "w") as f:
            f.write("stream,sent_s,latency_ms\n")
            for name, rows in (("json", json_trace), ("vmc", vmc_trace)):
                for sent, latency in rows:
                    f.write("%s,%.6f,%.3f\n" % (name, sent - turns[0][0], latency))
    print("load average %.1f .. %.1f%s, %d busy loops, VMC rate %d" % (
        load_before, load_after, stolen_share(cpu_before, cpu_after), options.busy, options.rate))
    print("fake router: %d ticks sent more than 1 ms late, the latest %.1f ms late" % (
        router_late[0], router_late[1] * 1000.0))
    print(summary("JSON", json_lat, json_missed))
    print(summary("VMC ", vmc_lat, vmc_missed))
    if json_lat and vmc_lat:
        ok = (statistics.median(json_lat) <= 8.0 and percentile(json_lat, 0.99) <= 15.0
              and statistics.median(vmc_lat) <= statistics.median(json_lat) + 3.0)
        print("goals (JSON <= 8 ms median, <= 15 ms p99; VMC within 3 ms of JSON): %s" % ("met" if ok else "NOT met"))
    return 0


# ------------------------------------------------------------------------------------------------
# vmcpose

def unity_to_ours(v):
    """A Unity vector (x, y, z) in the pose stream's axes: ours (x, y, z) is Unity's (-x, z, -y)."""
    return (-v[0], -v[2], v[1])


def vmc_frames(datagrams):
    """The whole actor frames of one target (a frame's four bundles all received): (receive
    instant of its last bundle, T, {joint: position in our axes})."""
    frames = []
    avatar = vmc_receiver.Avatar()
    current = None  # (receive instant, T) of the frame being read
    for stamp, data in datagrams:
        for address, args in vmc_messages(data):
            if address == "/VMC/Ext/T" and args:
                current = (stamp, args[0])
                avatar.bones.clear()
            avatar.apply(address, args)
        if current is not None and len(avatar.bones) >= HUMANOID_BONES_SENT:
            joints, _ = avatar.humanoid()
            frames.append((stamp, current[1], {name: unity_to_ours(joints[name])
                                               for name in ("Hips", "LeftHand", "RightHand")}))
            current = None
    return frames


def json_positions(datagrams, suit, received=None):
    """frame number -> {joint: position} of one suit's JSON frames; (receive instant, frame number)
    of each appended to received when given."""
    out = {}
    for stamp, data in datagrams:
        try:
            frame = kinovara_stream.decode(data)
        except kinovara_stream.DecodeError:
            continue
        if frame["suit"] != suit:
            continue
        bones = frame["bones"]
        try:
            out[frame["frame"]] = {"Hips": bones["Pelvis"]["position"], "LeftHand": bones["LeftHand"]["position"],
                                   "RightHand": bones["RightHand"]["position"]}
        except KeyError:
            continue
        if received is not None:
            received.append((stamp, frame["frame"]))
    return out


def pose_error(vmc_pose, json_frames, position):
    """Largest distance (metres) between the VMC joints and the JSON pose at frame `position`
    (interpolated between the two frames around it); None when they are not both there."""
    k = int(math.floor(position))
    a, b = json_frames.get(k), json_frames.get(k + 1)
    if a is None or b is None:
        return None
    share = position - k
    worst = 0.0
    for name, p in vmc_pose.items():
        q = [a[name][i] + (b[name][i] - a[name][i]) * share for i in range(3)]
        worst = max(worst, math.dist(p, q))
    return worst


def fit_offset(frames, json_frames, received):
    """The JSON frame number of T = 0 (the stream's frames are 10 ms apart): first guessed from the
    receive instants (a VMC frame leaves about when the stream's frame of its instant does), then
    the offset within 30 frames of that guess that fits the middle frames best."""
    if not json_frames or not frames:
        return None
    arrivals = sorted(received)
    instants = [r for r, _ in arrivals]
    guesses = []
    for stamp, t, _ in frames[::10]:
        at = bisect.bisect_right(instants, stamp)
        if at > 0:
            guesses.append(arrivals[at - 1][1] - t * 100.0)
    if not guesses:
        return None
    guess = statistics.median(guesses)
    middle = frames[len(frames) // 2:len(frames) // 2 + 100]
    best = None
    for tenth in range(-300, 301):
        offset = guess + tenth / 10.0
        errors = [pose_error(pose, json_frames, t * 100.0 + offset) for _, t, pose in middle]
        errors = [e for e in errors if e is not None]
        if len(errors) < len(middle) // 2:
            continue
        score = statistics.median(errors)
        if best is None or score < best[0]:
            best = (score, offset)
    return best[1] if best else None


def refine_offset(frames, json_frames, coarse):
    best = None
    for step in range(-20, 21):
        offset = coarse + step * 0.01
        errors = [pose_error(pose, json_frames, t * 100.0 + offset) for _, t, pose in frames]
        errors = [e for e in errors if e is not None]
        if errors:
            score = statistics.median(errors)
            if best is None or score < best[0]:
                best = (score, offset)
    return best[1]


def mode_vmcpose(options, scratch):
    ports = free_ports(1 + options.suits)
    json_sock = udp_receiver(ports[0])
    vmc_socks = [udp_receiver(p) for p in ports[1:]]
    router = start_router(options, "vmcpose")
    program = Program(options.app, scratch, ports[0], ports[1:], options.rate, options.first_suit, options.suits,
                      options.seconds + 60.0, user=options.user, realtime=options.realtime)
    busy = []
    try:
        if not wait_for_actor(json_sock, options.first_suit, 30.0):
            print("no pose stream from the program (see %s/program.log)" % scratch)
            return 1
        print_scheduling(program, options)
        busy = start_busy_loops(options.busy)
        time.sleep(2.0)
        for s in [json_sock] + vmc_socks:
            read_datagrams(s, [])
        load_before = load_average()
        cpu_before = cpu_times()
        received = collect([json_sock] + vmc_socks, options.seconds)
        load_after = load_average()
        cpu_after = cpu_times()
    finally:
        stop_processes(busy)
        router.terminate()
        router.wait()
        program.stop()
    print("load average %.1f .. %.1f%s, %d busy loops, VMC rate %d, %.0f s" % (
        load_before, load_after, stolen_share(cpu_before, cpu_after), options.busy, options.rate, options.seconds))
    json_data = received[0]
    ok = True
    for suit_index in range(options.suits):
        # The arms never rest: a frame whose wrists stand exactly where the previous frame's did
        # repeats a pose.
        json_frames = json_positions(json_data, options.first_suit + suit_index)
        numbers = sorted(json_frames)
        held = sum(1 for a, b in zip(numbers, numbers[1:]) if json_frames[a] == json_frames[b])
        skipped = numbers[-1] - numbers[0] + 1 - len(numbers) if numbers else 0
        print("pose stream, suit %x: %d frames, %d skipped numbers, %d poses repeated (%.2f %%)" % (
            options.first_suit + suit_index, len(numbers), skipped, held, 100.0 * held / max(1, len(numbers))))
    for place, datagrams in enumerate(received[1:]):
        frames = vmc_frames(datagrams)
        if len(frames) < 10:
            print("target %d: %d VMC frames" % (place + 1, len(frames)))
            ok = False
            continue
        per_second = len(frames) / (frames[-1][0] - frames[0][0])
        slots = [round(t * options.rate) for _, t, _ in frames]
        off_grid = sum(1 for (_, t, _), k in zip(frames, slots) if abs(t * options.rate - k) > 0.01)
        distinct = sorted(set(slots))
        expected = distinct[-1] - distinct[0] + 1
        missing = expected - len(distinct)
        repeated = len(slots) - len(distinct)
        backwards = sum(1 for a, b in zip(slots, slots[1:]) if b < a)
        # Which suit is at this place: the one whose JSON poses fit best.
        verdicts = []
        for suit_index in range(options.suits):
            arrivals = []
            json_frames = json_positions(json_data, options.first_suit + suit_index, arrivals)
            coarse = fit_offset(frames, json_frames, arrivals)
            if coarse is None:
                continue
            offset = refine_offset(frames, json_frames, coarse)
            errors = [pose_error(pose, json_frames, t * 100.0 + offset) for _, t, pose in frames]
            errors = [e for e in errors if e is not None]
            verdicts.append((statistics.median(errors), suit_index, errors, offset))
        if not verdicts:
            print("target %d: no pose stream frames to compare" % (place + 1))
            ok = False
            continue
        _, suit_index, errors, offset = min(verdicts)
        beyond = sum(1 for e in errors if e > options.tolerance)
        gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
        print("target %d (suit %x): %.1f frames/s, T: %d of %d instants missing (%.2f %%), %d repeated, %d back, "
              "%d off the grid; largest gap between frames %.0f ms" % (
                  place + 1, options.first_suit + suit_index, per_second, missing, expected,
                  100.0 * missing / expected, repeated, backwards, off_grid, 1000.0 * max(gaps)))
        print("          pose vs the pose stream at T (hips, wrists): median %.1f mm, p99 %.1f mm, max %.1f mm, "
              "%d of %d frames beyond %.0f mm (T = 0 at stream frame %.2f)" % (
                  1000 * statistics.median(errors), 1000 * percentile(errors, 0.99), 1000 * max(errors), beyond,
                  len(errors), options.tolerance * 1000, offset))
        ok = ok and per_second >= options.rate * 0.95 and missing <= 0.02 * expected and beyond == 0 \
            and backwards == 0 and off_grid == 0
    print("checks (>= 95 %% of the rate, <= 2 %% missing, every pose within %.0f mm): %s"
          % (options.tolerance * 1000, "met" if ok else "NOT met"))
    return 0


# ------------------------------------------------------------------------------------------------
# replay

def frame_numbers(datagrams):
    numbers = []
    for _, data in datagrams:
        try:
            numbers.append(kinovara_stream.decode(data)["frame"])
        except kinovara_stream.DecodeError:
            pass
    return numbers


def osc_message(address, types="", *args):
    def pad(b):
        return b + b"\0" * (4 - len(b) % 4)
    data = pad(address.encode()) + pad(("," + types).encode())
    for t, a in zip(types, args):
        data += pad(a.encode()) if t == "s" else struct.pack(">i", a)
    return data


def record_take(options, scratch):
    """Records options.take_seconds of one waving suit through remote control; returns the take."""
    json_port, vmc_port = free_ports(2)
    json_sock = udp_receiver(json_port)
    router = start_router(options, "vmcpose")
    program = Program(options.app, scratch, json_port, [vmc_port], options.rate, options.first_suit, 1,
                      options.take_seconds + 60.0, user=options.user, realtime=options.realtime)
    try:
        if not wait_for_actor(json_sock, options.first_suit, 30.0):
            print("no pose stream from the program (see %s/program.log)" % scratch)
            return None
        time.sleep(2.0)
        control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        control.sendto(osc_message("/kinovara/record/start", "s", "probe"), ("127.0.0.1", program.remote_port))
        time.sleep(options.take_seconds)
        control.sendto(osc_message("/kinovara/record/stop"), ("127.0.0.1", program.remote_port))
        time.sleep(3.0)
    finally:
        router.terminate()
        router.wait()
        program.stop()
    takes = []
    for folder, _, files in os.walk(scratch):
        takes += [os.path.join(folder, f) for f in files if f.upper().endswith(".RAW")]
    return max(takes, key=os.path.getmtime) if takes else None


def press_play(display, scratch):
    """Clicks the time line's play button (the window as it first opens on a 1366 x 768 screen in
    Chinese: the button stands 621, 631 from the window's top left corner) and keeps a screenshot."""
    env = dict(os.environ, DISPLAY=display)
    if not shutil.which("xdotool"):
        print("the replay mode needs xdotool (Debian package xdotool) to press play")
        return False
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Kinovara"], env=env,
                             capture_output=True, text=True).stdout.split()
    if not windows:
        return False
    window = windows[-1]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env)
    subprocess.run(["xdotool", "mousemove", "--window", window, "621", "631", "click", "1"], env=env)
    if shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(scratch, "replay.png")], env=env)
    return True


def mode_replay(options, scratch):
    take = options.take or record_take(options, os.path.join(scratch, "record"))
    if not take:
        print("no take recorded")
        return 1
    print("take %s" % take)
    json_port, vmc_port = free_ports(2)
    json_sock = udp_receiver(json_port)
    program = Program(options.app, os.path.join(scratch, "replay"), json_port, [vmc_port], options.rate,
                      options.first_suit, 0, options.seconds + 60.0, take=take, user=options.user,
                      realtime=options.realtime)
    busy = []
    try:
        time.sleep(8.0)
        busy = start_busy_loops(options.busy)
        load_before = load_average()
        cpu_before = cpu_times()
        if not press_play(options.display, scratch):
            print("no window to press play in")
            return 1
        datagrams = collect([json_sock], options.seconds)[0]
        load_after = load_average()
        cpu_after = cpu_times()
    finally:
        stop_processes(busy)
        program.stop()
    numbers = frame_numbers(datagrams)
    print("load average %.1f .. %.1f%s, %d busy loops" % (
        load_before, load_after, stolen_share(cpu_before, cpu_after), options.busy))
    if len(numbers) < 10:
        print("%d frames streamed: did the take play?" % len(numbers))
        return 1
    repeated = sum(1 for a, b in zip(numbers, numbers[1:]) if b == a)
    skipped = sum(b - a - 1 for a, b in zip(numbers, numbers[1:]) if b > a + 1)
    # The time line plays in a loop: from the take's end back to its first frame is no step back;
    # the frames of the end a wrap left out count as skipped.
    last, first = max(numbers), min(numbers)
    wraps = [a for a, b in zip(numbers, numbers[1:]) if b < a and b == first and a >= last - 10]
    loops = len(wraps)
    skipped += sum(last - a for a in wraps)
    back = sum(1 for a, b in zip(numbers, numbers[1:]) if b < a) - loops
    print("replay: %d frames, numbers %d .. %d (%d loop(s) back to the start): %d repeated (%.2f %%), "
          "%d skipped (%.2f %%), %d back" % (
              len(numbers), first, last, loops, repeated, 100.0 * repeated / len(numbers), skipped,
              100.0 * skipped / len(numbers), back))
    ok = repeated <= 0.01 * len(numbers) and skipped <= 0.01 * len(numbers) and back == 0
    print("checks (<= 1 %% repeated or skipped, none back): %s" % ("met" if ok else "NOT met"))
    return 0


# ------------------------------------------------------------------------------------------------

def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=("latency", "vmcpose", "replay"))
    parser.add_argument("--app", default=os.path.join(HERE, "..", "..", "build-rel", "Kinovara"),
                        help="the program (its Resources/ folder beside it)")
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ":0"))
    parser.add_argument("--rate", type=int, default=None, help="VMC rate (latency: 100, else 60)")
    parser.add_argument("--steps", type=int, default=320, help="latency: turns of the sensor")
    parser.add_argument("--hold", type=float, default=0.15, help="latency: seconds between two turns")
    parser.add_argument("--drift-ppm", type=float, default=300.0,
                        help="the router's clock runs this much slow, so its phase sweeps the pose steps")
    parser.add_argument("--suits", type=int, default=None, help="vmcpose: suits (default 2)")
    parser.add_argument("--first-suit", type=lambda t: int(t, 16), default=0x7A0100)
    parser.add_argument("--seconds", type=float, default=30.0, help="vmcpose, replay: seconds measured")
    parser.add_argument("--tolerance", type=float, default=0.01, help="vmcpose: metres")
    parser.add_argument("--take", help="replay: a take to play (default: one is recorded first)")
    parser.add_argument("--take-seconds", type=float, default=25.0, help="replay: length of the take recorded")
    parser.add_argument("--busy", type=int, default=0, help="busy loops running while measuring")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--trace", metavar="CSV", help="latency: write every step's latency (stream, sent, ms)")
    parser.add_argument("--no-netns", action="store_true", help="use the machine's own lo")
    parser.add_argument("--user", help="run the program as this user (unprivileged)")
    parser.add_argument("--realtime", choices=("none", "limit", "cap"), default="none",
                        help="with --user: real-time priority by none, RLIMIT_RTPRIO 95 or CAP_SYS_NICE")
    parser.add_argument("--router-child", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--in-netns", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args(argv)
    if options.rate is None:
        options.rate = 100 if options.mode == "latency" else 60
    if options.suits is None:
        options.suits = 2 if options.mode == "vmcpose" else 1
    return options


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    options = parse_arguments(argv)
    if options.router_child:
        run_router(options)
        return 0
    if os.geteuid() != 0:
        print("run as root: the fake router sends raw frames and the program captures lo")
        return 2
    if not options.no_netns and not options.in_netns:
        os.execvp("unshare", ["unshare", "--net", "--", sys.executable, os.path.abspath(__file__), "--in-netns"]
                  + argv)
    if options.in_netns:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    scratch = tempfile.mkdtemp(prefix="kinovara-measure-")
    try:
        return {"latency": mode_latency, "vmcpose": mode_vmcpose, "replay": mode_replay}[options.mode](options, scratch)
    finally:
        if options.keep:
            print("scratch folder kept: %s" % scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
