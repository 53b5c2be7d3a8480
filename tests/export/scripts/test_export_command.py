"""kinovara-export end to end: a sample take exported to BVH and C3D (the C3D read back by
c3d_reader.py, which shares nothing with the writer, and compared with the BVH's joint positions),
several takes into a folder, and the bad inputs that must fail without leaving a file.

    test_export_command.py <kinovara-export> <export_sample_take>
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bvh_joints  # noqa: E402
import c3d_reader  # noqa: E402

EXPORT, SAMPLE = sys.argv[1], sys.argv[2]
UNITY_FIRST = ["Hips", "Spine", "SpineL3", "Chest", "UpperChest", "Neck", "Head", "RightShoulder"]


def run(*args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    p = subprocess.run([EXPORT, *args], capture_output=True, text=True, env=env, timeout=300)
    return p.returncode, p.stderr


class ExportCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.take = os.path.join(cls.dir, "walk.RAW")
        cls.other = os.path.join(cls.dir, "other.RAW")
        subprocess.run([SAMPLE, cls.take, "3"], check=True)
        subprocess.run([SAMPLE, cls.other, "1"], check=True)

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
            code, err = run(self.take, self.other, "--format", "c3d", "--out", out)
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

    def test_one_bad_take_among_good_ones(self):
        out = self.out_dir()
        missing = os.path.join(self.dir, "gone.RAW")
        code, err = run(self.take, missing, "--format", "c3d", "--out", out)
        self.assertEqual(code, 1)
        self.assertIn("gone.RAW", err)
        self.assertEqual(os.listdir(out), ["walk.c3d"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
