"""kinovara-export end to end: a sample take exported to BVH and C3D (the C3D read back by
c3d_reader.py, which shares nothing with the writer, and compared with the BVH's joint positions),
several takes into a folder, exact ranges, the bad inputs that must fail without leaving a file,
failing writes that name their reason, and the program stopped by a signal mid-export.

    test_export_command.py <kinovara-export> <export_sample_take>
"""
import fcntl
import json
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bvh_joints  # noqa: E402
import c3d_reader  # noqa: E402

EXPORT, SAMPLE = sys.argv[1], sys.argv[2]
UNITY_FIRST = ["Hips", "Spine", "SpineL3", "Chest", "UpperChest", "Neck", "Head", "RightShoulder"]


def environment():
    return dict(os.environ, QT_QPA_PLATFORM="offscreen")


def run(*args, stdout=None, prefix=(), preexec_fn=None):
    """Runs the program; (exit status, error output). stdout: a list that receives the output."""
    p = subprocess.run([*prefix, EXPORT, *args], capture_output=True, text=True, env=environment(),
                       timeout=300, preexec_fn=preexec_fn)
    if stdout is not None:
        stdout.append(p.stdout)
    return p.returncode, p.stderr


def glb_frames(path):
    """Keys of the first animation sampler of a .glb, and the time of its last key after the first."""
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<I", data, 12)
    doc = json.loads(data[20:20 + length])
    times = doc["accessors"][doc["animations"][0]["samplers"][0]["input"]]
    return times["count"], times["max"][0] - times["min"][0]


def limited_file_size(size):
    """A preexec_fn: files may not grow past `size` bytes (a write past it fails with EFBIG)."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


class ExportCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.take = os.path.join(cls.dir, "walk.RAW")
        cls.other = os.path.join(cls.dir, "other.RAW")
        cls.long = os.path.join(cls.dir, "long.RAW")
        subprocess.run([SAMPLE, cls.take, "3"], check=True)
        subprocess.run([SAMPLE, cls.other, "1"], check=True)
        subprocess.run([SAMPLE, cls.long, "21"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def out_dir(self):
        d = tempfile.mkdtemp(dir=self.dir)
        return d

    def export(self, fmt, *extra):
        out = self.out_dir()
        code, err = run(self.take, "--format", fmt, "--out", out, *extra)
        self.assertEqual(code, 0, err)
        self.assertIn("100%", err)
        return out

    def test_c3d_points_are_the_bvh_joint_centres(self):
        for rate in ("100", "50", "24"):
            with self.subTest(rate=rate):
                out_c3d = self.export("c3d", "--rate", rate, "--from", "0.5", "--to", "2.5")
                out_bvh = self.export("bvh", "--rate", rate, "--from", "0.5", "--to", "2.5")
                c3d = c3d_reader.C3d(os.path.join(out_c3d, "walk.c3d"))
                bvh = bvh_joints.Bvh(os.path.join(out_bvh, "walk.bvh"))
                self.assertEqual(c3d.param("POINT:UNITS"), "mm")
                self.assertLess(c3d.param("POINT:SCALE"), 0)
                self.assertAlmostEqual(c3d.param("POINT:RATE"), float(rate), places=3)
                self.assertAlmostEqual(c3d.header_rate, float(rate), places=3)
                self.assertEqual(c3d.param("ANALOG:USED"), 0)
                self.assertIn("TRIAL:ACTUAL_END_FIELD", c3d.parameters)
                self.assertIn("MANUFACTURER:SOFTWARE", c3d.parameters)
                labels = c3d.param("POINT:LABELS")
                self.assertEqual(labels, bvh.names)   # one point per BVH joint, same names
                frames = c3d.frames()
                self.assertEqual(len(frames), bvh.frame_count)
                self.assertEqual(c3d.param("POINT:FRAMES"), bvh.frame_count)
                worst = 0.0
                for f, frame in enumerate(frames):
                    at = bvh.positions(f)
                    for label, point in zip(labels, frame):
                        x, y, z = at[label]           # centimetres, y up
                        expected = (10 * x, -10 * z, 10 * y)   # millimetres, z up
                        worst = max(worst, max(abs(point[i] - expected[i]) for i in range(3)))
                self.assertLess(worst, 1.0, "largest difference %.4f mm" % worst)

    def test_naming_names_the_points(self):
        out = self.export("c3d", "--naming", "unity")
        labels = c3d_reader.C3d(os.path.join(out, "walk.c3d")).param("POINT:LABELS")
        self.assertEqual(len(labels), 53)
        self.assertEqual(labels[:8], UNITY_FIRST)

    def test_several_takes_into_a_folder(self):
        out = self.out_dir()
        code, err = run(self.take, self.other, "--format", "glb", "--out", out)
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(os.listdir(out)), ["other.glb", "walk.glb"])
        for fmt, ending in (("gltf", ["walk.bin", "walk.gltf"]), ("biped-bvh", ["walk_biped.bvh"])):
            out = self.out_dir()
            code, err = run(self.take, "--format", fmt, "--out", out)
            self.assertEqual(code, 0, err)
            self.assertEqual(sorted(os.listdir(out)), ending)

    def test_one_file_named_by_out(self):
        out = self.out_dir()
        target = os.path.join(out, "named.c3d")
        code, err = run(self.take, "--format", "c3d", "--out", target)
        self.assertEqual(code, 0, err)
        self.assertEqual(os.listdir(out), ["named.c3d"])

    def test_bad_inputs_fail_with_a_message_and_no_file(self):
        damaged = os.path.join(self.dir, "damaged.RAW")
        with open(self.take, "rb") as f:
            data = bytearray(f.read())
        data[16:4096] = bytes(len(data[16:4096]))
        with open(damaged, "wb") as f:
            f.write(data)
        empty = os.path.join(self.dir, "empty.RAW")
        open(empty, "wb").close()
        missing = os.path.join(self.dir, "missing.RAW")
        cases = [
            ("damaged take", [damaged, "--format", "glb"], "damaged.RAW"),
            ("empty take", [empty, "--format", "c3d"], "empty.RAW"),
            ("missing take", [missing, "--format", "bvh"], "missing.RAW"),
            ("unknown format", [self.take, "--format", "obj"], "obj"),
            ("range after the end", [self.take, "--format", "c3d", "--from", "1", "--to", "90"], "walk.RAW"),
            ("range reversed", [self.take, "--format", "c3d", "--from", "2", "--to", "1"], "--to"),
            ("bad rate", [self.take, "--format", "c3d", "--rate", "fast"], "--rate"),
            ("unknown naming", [self.take, "--format", "c3d", "--naming", "klingon"], "klingon"),
            ("no take", ["--format", "c3d"], "no take"),
        ]
        for name, args, mentioned in cases:
            with self.subTest(case=name):
                out = self.out_dir()
                code, err = run(*args, "--out", out)
                self.assertNotEqual(code, 0, err)
                self.assertIn(mentioned, err)
                self.assertEqual(os.listdir(out), [])
        with self.subTest(case="folder that does not exist"):
            out = os.path.join(self.dir, "nowhere", "deeper")
            code, err = run(self.take, "--format", "glb", "--out", out + "/")
            self.assertNotEqual(code, 0)
            self.assertIn("walk.RAW", err)
            self.assertFalse(os.path.exists(os.path.join(self.dir, "nowhere")))
        with self.subTest(case="several takes into a folder that does not exist"):
            out = os.path.join(self.dir, "absent")
            code, err = run(self.take, self.other, "--format", "c3d", "--out", out + "/")
            self.assertEqual(code, 1)
            self.assertIn("walk.RAW", err)
            self.assertIn("other.RAW", err)
            self.assertFalse(os.path.exists(out))
        if os.geteuid() != 0:
            with self.subTest(case="folder without write permission"):
                out = self.out_dir()
                os.chmod(out, 0o555)
                code, err = run(self.take, "--format", "c3d", "--out", out)
                os.chmod(out, 0o755)
                self.assertNotEqual(code, 0)
                self.assertIn("walk.RAW", err)
                self.assertEqual(os.listdir(out), [])

    def test_command_lines_that_cannot_be_run(self):
        """Exit 2, a message saying why, and no file."""
        twin_dir = tempfile.mkdtemp(dir=self.dir)
        twin = os.path.join(twin_dir, "walk.RAW")
        shutil.copy(self.take, twin)
        cases = [
            ("an ending that is not the format's", [self.take, "--format", "glb", "--out", "{out}/x.c3d"],
             "does not end in \".glb\""),
            ("FBX into .bvh", [self.take, "--format", "fbx", "--out", "{out}/x.bvh"], ".fbx"),
            ("several takes, one file", [self.take, self.other, "--format", "c3d", "--out", "{out}/both.c3d"],
             "several takes need a folder"),
            ("two takes of one name", [self.take, twin, "--format", "glb", "--out", "{out}"], "walk.glb"),
            ("the same take twice", [self.take, self.take, "--format", "bvh", "--out", "{out}"], "walk.bvh"),
            ("an unknown last option", [self.take, "--format", "c3d", "--out", "{out}", "--bogus"],
             "unknown option --bogus"),
            ("an unknown option", [self.take, "--bogus", "1", "--format", "c3d", "--out", "{out}"],
             "unknown option --bogus"),
        ]
        for name, args, said in cases:
            with self.subTest(case=name):
                out = self.out_dir()
                code, err = run(*[a.replace("{out}", out) for a in args])
                self.assertEqual(code, 2, err)
                self.assertIn(said, err)
                self.assertEqual(os.listdir(out), [])
        with self.subTest(case="an option without its value"):
            code, err = run(self.take, "--format")
            self.assertEqual(code, 2)
            self.assertIn("--format needs a value", err)
        for fmt, name in (("biped-bvh", "x.bvh"), ("gltf", "x.GLTF"), ("fbx6", "x.fbx")):
            with self.subTest(case="the format's ending", format=fmt):
                out = self.out_dir()
                code, err = run(self.other, "--format", fmt, "--out", os.path.join(out, name))
                self.assertEqual(code, 0, err)
                self.assertIn(name, os.listdir(out))

    def test_ranges_are_exact(self):
        """--from A --to B: the rest pose and one frame per step up to B, 1 + (B - A) x rate frames."""
        ranges = [(5, 6, 100), (10, 11, 100), (0, 10, 100), (3, 3.3, 100), (0, 20, 120), (1, 2, 100),
                  (3, 3.3, 24), (0.5, 2.5, 30)]
        for a, b, rate in ranges:
            expected = 1 + int(round((b - a) * 1000)) * rate // 1000
            out = self.out_dir()
            for fmt in ("bvh", "c3d", "glb"):
                with self.subTest(range=(a, b), rate=rate, format=fmt):
                    code, err = run(self.long, "--format", fmt, "--from", str(a), "--to", str(b), "--rate", str(rate),
                                    "--out", out)
                    self.assertEqual(code, 0, err)
                    path = os.path.join(out, "long." + fmt)
                    slack = 1e-5
                    if fmt == "bvh":
                        bvh = bvh_joints.Bvh(path)
                        frames, last = bvh.frame_count, (bvh.frame_count - 1) * bvh.frame_time
                        slack += frames * 5e-7   # the frame time has six decimals
                    elif fmt == "c3d":
                        frames = len(c3d_reader.C3d(path).frames())
                        last = (frames - 1) / rate
                    else:
                        frames, last = glb_frames(path)
                    self.assertEqual(frames, expected)
                    self.assertLessEqual(last, b - a + slack)
                    self.assertAlmostEqual(last, (expected - 1) / rate, delta=slack)

    def test_fbx_prints_nothing_on_the_standard_output(self):
        for fmt in ("fbx", "fbx-ascii", "fbx6"):
            with self.subTest(format=fmt):
                out, printed = self.out_dir(), []
                code, err = run(self.other, "--format", fmt, "--out", out, stdout=printed)
                self.assertEqual(code, 0, err)
                self.assertEqual(printed, [""])
                self.assertNotIn("find", err)

    def test_a_take_cut_short_exports_with_a_warning(self):
        cut = os.path.join(self.dir, "cut.RAW")
        with open(self.take, "rb") as f:
            data = f.read()
        with open(cut, "wb") as f:
            f.write(data[:len(data) * 2 // 3])   # a partial copy: no end record, a frame cut in two
        out = self.out_dir()
        code, err = run(cut, "--format", "bvh", "--out", out)
        self.assertEqual(code, 0, err)
        self.assertIn("cut short", err)
        ends = [line for line in err.splitlines() if "warning" in line]
        self.assertEqual(len(ends), 1, err)
        bvh = bvh_joints.Bvh(os.path.join(out, "cut.bvh"))
        named = re.search(r"after ([0-9.]+) s", ends[0])
        self.assertIsNotNone(named, ends[0])   # the time from which the take is missing
        self.assertAlmostEqual(float(named.group(1)), (bvh.frame_count - 1) * bvh.frame_time, delta=0.011)
        self.assertLess(float(named.group(1)), 2.5)
        code, err = run(self.take, "--format", "bvh", "--out", out)
        self.assertNotIn("warning", err)

    def test_start_time_and_outages_are_reported(self):
        """The prefix's marks (docs/take-file.md): the start as timecode, a warning per outage."""
        marked = os.path.join(self.dir, "marked.RAW")
        with open(self.take, "rb") as f:
            data = bytearray(f.read())
        first_frame_ms = 1772360430520   # 2026-03-01 10:20:30.520 UTC
        struct.pack_into("<IIq", data, 152, 3, 2, first_frame_ms)
        struct.pack_into("<ddII", data, 168, 0.49, 1.2, 41, 0)
        struct.pack_into("<ddII", data, 192, 1.5, 1.75, 41, 0)
        with open(marked, "wb") as f:
            f.write(data)
        out = self.out_dir()
        code, err = run(marked, "--format", "bvh", "--out", out)
        self.assertEqual(code, 0, err)
        self.assertIn("marked.RAW: starts at 10:20:30:52 UTC", err)
        warnings = [line for line in err.splitlines() if "warning" in line]
        self.assertEqual(len(warnings), 2, err)
        self.assertIn("no data came from suit 41 from 0.490 s to 1.200 s (0.710 s)", warnings[0])
        self.assertIn("from 1.500 s to 1.750 s", warnings[1])
        # glTF carries the start in the animation's extras.
        out = self.out_dir()
        code, err = run(marked, "--format", "glb", "--from", "0.5", "--out", out)
        self.assertEqual(code, 0, err)
        with open(os.path.join(out, "marked.glb"), "rb") as f:
            data_glb = f.read()
        (length,) = struct.unpack_from("<I", data_glb, 12)
        extras = json.loads(data_glb[20:20 + length])["animations"][0]["extras"]
        self.assertEqual(extras["takeStartTimecode"], "10:20:30:52")
        self.assertEqual(extras["takeStartUtc"], "2026-03-01T10:20:30.520Z")
        self.assertEqual(extras["timecodeRate"], 100)
        self.assertAlmostEqual(extras["rangeStartSeconds"], 0.5)
        # A take written before the marks (bytes 152..1023 zero): no start time, no warning.
        old = os.path.join(self.dir, "old.RAW")
        data[152:1024] = bytes(1024 - 152)
        with open(old, "wb") as f:
            f.write(data)
        code, err = run(old, "--format", "bvh", "--out", self.out_dir())
        self.assertEqual(code, 0, err)
        self.assertIn("no start time", err)
        self.assertNotIn("warning", err)

    def test_numbers_a_take_cannot_hold_are_refused(self):
        """Frame times and counts are checked before they size the export (docs/take-file.md)."""
        with open(self.take, "rb") as f:
            data = bytearray(f.read())
        floats, bools = struct.unpack_from("<ii", data, 2868)
        first = 2868 + 8 + 4 * floats + bools          # the first frame's length, then its time
        (length,) = struct.unpack_from("<I", data, first)
        second = first + 4 + length

        def variant(name, change):
            path = os.path.join(self.dir, name)
            copy = bytearray(data)
            change(copy)
            with open(path, "wb") as f:
                f.write(copy)
            return path

        huge = variant("huge.RAW", lambda d: struct.pack_into("<d", d, first + 4, 1e300))
        for fmt in ("bvh", "c3d"):
            with self.subTest(case="first frame time 1e300", format=fmt):
                out = self.out_dir()
                started = time.monotonic()
                code, err = run(huge, "--format", fmt, "--out", out)
                self.assertLess(time.monotonic() - started, 30)
                self.assertNotEqual(code, 0, err)
                self.assertIn("huge.RAW", err)
                self.assertIn("1e+300", err)
                self.assertEqual(os.listdir(out), [])
        with self.subTest(case="a frame out of order"):
            (t0,) = struct.unpack_from("<d", data, first + 4)
            back = variant("back.RAW", lambda d: struct.pack_into("<d", d, second + 4, t0))
            out = self.out_dir()
            code, err = run(back, "--format", "bvh", "--out", out)
            self.assertEqual(code, 0, err)
            self.assertEqual(len([line for line in err.splitlines() if "warning" in line]), 1, err)
            self.assertIn("back.RAW: warning: 1 ", err)
        with self.subTest(case="an outage count of 0xFFFFFFFF"):
            count = variant("count.RAW", lambda d: struct.pack_into("<II", d, 152, 2, 0xFFFFFFFF))
            code, err = run(count, "--format", "bvh", "--out", self.out_dir())
            self.assertEqual(code, 0, err)
            self.assertNotIn("warning", err)
        with self.subTest(case="a FIFO named as a take"):
            fifo = os.path.join(self.dir, "pipe.RAW")
            os.mkfifo(fifo)
            out = self.out_dir()
            code, err = run(fifo, "--format", "bvh", "--out", out)   # run() times out after 300 s
            self.assertNotEqual(code, 0, err)
            self.assertIn("pipe.RAW", err)
            self.assertEqual(os.listdir(out), [])

    def test_failed_writes_name_their_reason(self):
        """A write that fails says why, and leaves no file and no temporary file."""
        for fmt in ("bvh", "c3d", "glb", "gltf", "fbx", "fbx6"):
            with self.subTest(reason="file size limit", format=fmt):
                out = self.out_dir()
                code, err = run(self.take, "--format", fmt, "--out", out, preexec_fn=limited_file_size(20000))
                self.assertEqual(code, 1, err)
                self.assertIn("File too large", err)
                self.assertEqual(os.listdir(out), [])
        # A full disk: a small tmpfs of its own in a user and mount namespace, where there is one.
        mount_point = self.out_dir()
        probe = subprocess.run(["unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=64k none " + mount_point],
                               capture_output=True)
        if probe.returncode != 0:
            print("full disk: skipped (no user namespace for a tmpfs)", file=sys.stderr)
            return
        script = ('mount -t tmpfs -o size=100k none "$1" && shift && "$@"; status=$?; '
                  'ls -A "$OUT"; exit $status')
        for fmt in ("bvh", "c3d", "glb", "fbx"):
            with self.subTest(reason="full disk", format=fmt):
                p = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", mount_point, EXPORT, self.take,
                                    "--format", fmt, "--out", mount_point],
                                   capture_output=True, text=True, env=dict(environment(), OUT=mount_point),
                                   timeout=300)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertIn("No space left on device", p.stderr)
                self.assertEqual(p.stdout, "")   # nothing was left in the full folder

    def test_a_signal_mid_export_leaves_no_file(self):
        """SIGTERM, SIGINT or SIGHUP mid-export: the temporary file goes, nothing of the name stays,
        the program ends by the signal itself (so a shell loop over takes stops on Ctrl+C); a later
        export of the name leaves no temporary file either."""
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for fmt in ("bvh", "c3d", "glb"):
                with self.subTest(signal=sig.name, format=fmt):
                    out = self.out_dir()
                    code, err = self.stop_mid_export(sig, fmt, out)
                    self.assertEqual(code, -sig, err)
                    self.assertIn("stopped by " + sig.name, err)
                    self.assertEqual(os.listdir(out), [])
        with self.subTest(case="killed, then exported again"):
            out = self.out_dir()
            code, _ = self.stop_mid_export(signal.SIGKILL, "bvh", out)
            self.assertEqual(code, -signal.SIGKILL)
            self.assertEqual(os.listdir(out), ["long.bvh.part"])   # nothing can clean up after SIGKILL
            code, err = run(self.long, "--format", "bvh", "--out", out)
            self.assertEqual(code, 0, err)
            self.assertEqual(os.listdir(out), ["long.bvh"])   # the stale temporary file was taken over
        with self.subTest(case="a temporary file another export holds"):
            out = self.out_dir()
            with open(os.path.join(out, "walk.bvh.part"), "w") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                code, err = run(self.take, "--format", "bvh", "--out", out)
            self.assertEqual(code, 1)
            self.assertIn("another export", err)
            self.assertEqual(os.listdir(out), ["walk.bvh.part"])

    def stop_mid_export(self, sig, fmt, out):
        """Starts a long export (the 21 s take at 1000 Hz), sends `sig` once it is under way
        (10 % done), and returns its exit status and error output."""
        p = subprocess.Popen([EXPORT, self.long, "--format", fmt, "--rate", "1000", "--out", out],
                             stderr=subprocess.PIPE, text=True, env=environment())
        lines = []
        deadline = time.monotonic() + 120
        try:
            for line in p.stderr:
                lines.append(line)
                if "long.RAW: 10%" in line or time.monotonic() > deadline:
                    break
            p.send_signal(sig)
            rest = p.stderr.read()
            code = p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        err = "".join(lines) + rest
        self.assertNotIn(": written ", err)   # it was stopped mid-export, not after
        return code, err

    def test_one_bad_take_among_good_ones(self):
        out = self.out_dir()
        missing = os.path.join(self.dir, "gone.RAW")
        code, err = run(self.take, missing, "--format", "c3d", "--out", out)
        self.assertEqual(code, 1)
        self.assertIn("gone.RAW", err)
        self.assertEqual(os.listdir(out), ["walk.c3d"])


def glb_document(path):
    """The JSON document and the binary chunk of a .glb."""
    with open(path, "rb") as f:
        data = f.read()
    (length,) = struct.unpack_from("<I", data, 12)
    doc = json.loads(data[20:20 + length])
    at = 20 + length
    (bin_length,) = struct.unpack_from("<I", data, at)
    return doc, data[at + 8:at + 8 + bin_length]


def glb_floats(doc, binary, accessor):
    a = doc["accessors"][accessor]
    view = doc["bufferViews"][a["bufferView"]]
    width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[a["type"]]
    n = a["count"] * width
    return struct.unpack_from("<%df" % n, binary, view.get("byteOffset", 0) + a.get("byteOffset", 0))


def glb_root_keys(path, skin):
    """The root translation keys (x, y, z per key) of a skin's first joint."""
    doc, binary = glb_document(path)
    root = doc["skins"][skin]["joints"][0]
    animation = doc["animations"][0]
    for channel in animation["channels"]:
        if channel["target"]["node"] == root and channel["target"]["path"] == "translation":
            keys = glb_floats(doc, binary, animation["samplers"][channel["sampler"]]["output"])
            return [keys[i:i + 3] for i in range(0, len(keys), 3)]
    return []


class SceneCommandTest(unittest.TestCase):
    """--scene: two actors recorded together (Ben starting 0.5 s after Anna, 2 m beside her)."""
    START = 1760000000000

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.anna = os.path.join(cls.dir, "20261217_101500_walk_Anna.RAW")
        cls.ben = os.path.join(cls.dir, "20261217_101500_walk_Ben.RAW")
        cls.old = os.path.join(cls.dir, "old.RAW")
        subprocess.run([SAMPLE, cls.anna, "3", str(cls.START), "0"], check=True)
        subprocess.run([SAMPLE, cls.ben, "2", str(cls.START + 500), "2"], check=True)
        subprocess.run([SAMPLE, cls.old, "1", "0", "-2"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def out_dir(self):
        return tempfile.mkdtemp(dir=self.dir)

    def scene(self, fmt, ending, *extra, takes=None):
        out = self.out_dir()
        target = os.path.join(out, "scene" + ending)
        code, err = run("--scene", *(takes or [self.anna, self.ben]), "--format", fmt, "--out", target, *extra)
        self.assertEqual(code, 0, err)
        self.assertEqual(os.listdir(out), ["scene" + ending])
        return target, err

    def test_glb_scene_holds_both_actors_where_their_own_exports_have_them(self):
        target, err = self.scene("glb", ".glb")
        self.assertIn('actor "Anna", offset 0.000 s', err)
        self.assertIn('actor "Ben", offset 0.500 s', err)
        self.assertIn("first frames spread over 0.500 s", err)
        self.assertIn("holds its first and last pose", err)
        doc, _ = glb_document(target)
        self.assertEqual([s["name"] for s in doc["skins"]], ["Anna", "Ben"])
        self.assertEqual(glb_frames(target)[0], 301)   # the longer take's frames
        own = self.out_dir()
        for take in (self.anna, self.ben):
            code, err = run(take, "--format", "glb", "--out", own)
            self.assertEqual(code, 0, err)
        anna_own = glb_root_keys(os.path.join(own, "20261217_101500_walk_Anna.glb"), 0)
        ben_own = glb_root_keys(os.path.join(own, "20261217_101500_walk_Ben.glb"), 0)
        anna, ben = glb_root_keys(target, 0), glb_root_keys(target, 1)
        for frame in (70, 150, 240):   # 0.7 s, 1.5 s and 2.4 s of the scene
            for i in range(3):
                self.assertAlmostEqual(anna[frame][i], anna_own[frame][i], delta=0.001)
                self.assertAlmostEqual(ben[frame][i], ben_own[frame - 50][i], delta=0.001)
        self.assertAlmostEqual(ben[150][0] - anna[150][0], 2.0, delta=0.2)   # where they stood

    def test_bvh_is_refused_with_status_2_and_nothing_written(self):
        for fmt in ("bvh", "biped-bvh"):
            out = self.out_dir()
            code, err = run("--scene", self.anna, self.ben, "--format", fmt, "--out", os.path.join(out, "scene.bvh"))
            self.assertEqual(code, 2, err)
            self.assertIn("BVH", err)
            self.assertEqual(os.listdir(out), [])

    def test_c3d_points_carry_the_actors_names_and_gaps(self):
        target, _ = self.scene("c3d", ".c3d")
        c3d = c3d_reader.C3d(target)
        labels = c3d.param("POINT:LABELS")
        self.assertEqual(len(labels), 106)
        self.assertEqual(labels[0], "Anna:Hips")
        self.assertEqual(labels[53], "Ben:Hips")
        self.assertTrue(all(l.startswith("Anna:") for l in labels[:53]))
        self.assertTrue(all(l.startswith("Ben:") for l in labels[53:]))
        frames = c3d.frames()
        self.assertEqual(len(frames), 301)
        self.assertEqual(frames[10][0][3], 0)      # Anna recorded at 0.1 s
        self.assertEqual(frames[10][53][3], -1)    # Ben not yet: a gap
        self.assertEqual(frames[100][53][3], 0)
        self.assertEqual(frames[280][53][3], -1)   # Ben ended at 2.5 s

    def test_fbx_scene_is_written(self):
        for fmt in ("fbx", "fbx-ascii"):
            target, _ = self.scene(fmt, ".fbx")
            self.assertGreater(os.path.getsize(target), 10000)
        with open(target, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        self.assertIn("Anna:Hips", text)
        self.assertIn("Ben:Hips", text)

    def test_overlap_offset_and_range(self):
        target, err = self.scene("glb", ".glb", "--overlap")
        self.assertEqual(glb_frames(target)[0], 201)   # 0.5 s to 2.5 s
        target, err = self.scene("glb", ".glb", "--offset", os.path.basename(self.ben) + "=0.25")
        self.assertIn('actor "Ben", offset 0.750 s (moved by hand 0.250 s)', err)
        self.assertEqual(glb_frames(target)[0], 301)
        target, err = self.scene("glb", ".glb", "--from", "1", "--to", "2", "--rate", "50")
        self.assertEqual(glb_frames(target), (51, 1.0))

    def test_a_take_without_a_start_is_placed_at_the_start(self):
        target, err = self.scene("glb", ".glb", takes=[self.ben, self.old])
        self.assertIn("old.RAW: no start time", err)
        self.assertIn("placed at the scene's start", err)
        self.assertIn('actor "old", offset 0.000 s', err)

    def test_scene_command_lines_that_cannot_be_run(self):
        out = self.out_dir()
        for args in (["--scene", self.anna, self.ben, "--format", "glb", "--out", out],
                     ["--scene", self.anna, "--format", "glb", "--out", os.path.join(out, "s.fbx")],
                     ["--scene", self.anna, "--format", "glb", "--out", os.path.join(out, "s.glb"),
                      "--offset", "nothing.RAW=1"],
                     ["--scene", self.anna, "--format", "glb", "--out", os.path.join(out, "s.glb"), "--offset", "x"],
                     [self.anna, "--format", "glb", "--out", out, "--overlap"]):
            with self.subTest(args=args[-2:]):
                code, err = run(*args)
                self.assertEqual(code, 2, err)
        code, err = run("--scene", self.anna, self.ben, "--format", "glb", "--out", os.path.join(out, "s.glb"),
                        "--from", "2.8", "--to", "3.5")
        self.assertEqual(code, 1, err)
        self.assertIn("not inside the scene", err)
        self.assertEqual(os.listdir(out), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
