#!/usr/bin/env python3
"""The program as a package installs it: `cmake --install` into a scratch prefix, then, as a user
with an empty home folder and from a folder of their own:

- the group kinovara is granted real-time priority (etc/security/limits.d/kinovara.conf);
- kinovara-export --help, and a take exported to FBX with the template rig from <prefix>/share;
- kinovara --simulate streams the pose to 127.0.0.1:5001, keeps its settings under
  ~/.config/kinovara (created from the defaults, kept at the next start), its run log under
  ~/.local/state/kinovara and its takes under ~/Kinovara/Takes, and writes nothing under the
  prefix nor in the folder it was started from.

    installed_program.py <cmake> <build dir> <export_sample_take>
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

CMAKE, BUILD, SAMPLE = sys.argv[1:4]
del sys.argv[1:4]


def snapshot(root):
    """Every file and folder under root with its size and modification time."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            seen[os.path.relpath(path, root)] = (st.st_size, st.st_mtime_ns)
    return seen


class Receiver(threading.Thread):
    """Counts the datagrams that reach 127.0.0.1:5001 until stopped."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 5001))
        self.sock.settimeout(0.2)
        self.count = 0
        self.first = b""
        self.running = True

    def run(self):
        while self.running:
            try:
                data, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            if not self.first:
                self.first = data
            self.count += 1

    def stop(self):
        self.running = False
        self.join()
        self.sock.close()


class InstalledProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.prefix = os.path.join(cls.tmp, "usr")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.home = os.path.join(cls.tmp, "home")
        cls.work = os.path.join(cls.tmp, "work")
        runtime = os.path.join(cls.tmp, "run")
        for d in (cls.home, cls.work, runtime):
            os.makedirs(d)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.update(HOME=cls.home, XDG_RUNTIME_DIR=runtime)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        cls.env = env
        cls.before = snapshot(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def run_program(self, name, *args, timeout=300):
        return subprocess.run([os.path.join(self.prefix, "bin", name), *args], cwd=self.work, env=self.env,
                              capture_output=True, text=True, timeout=timeout)

    def test_1_the_layout(self):
        share = os.path.join(self.prefix, "share")
        for path in ("bin/kinovara", "bin/kinovara-export", "bin/kinovara-router-sim",
                     "libexec/kinovara/kinovara-capture-helper",
                     "share/kinovara/config.ini", "share/kinovara/Models/ZelkBindActorForFBX.fbx",
                     "share/kinovara/Templates/stdBipedModel.mcc", "share/kinovara/sound/complete.wav",
                     "share/kinovara/translations/kinovara_en.qm", "share/kinovara/translations/kinovara_ja.qm",
                     "share/kinovara/tools/kinovara_live.zip", "share/kinovara/tools/kinovara_stream.py",
                     "share/kinovara/tools/vmc_receiver.py", "share/applications/kinovara.desktop",
                     "share/mime/packages/kinovara.xml", "share/metainfo/com.kinovara.Kinovara.metainfo.xml",
                     "share/icons/hicolor/scalable/apps/kinovara.svg", "share/icons/hicolor/48x48/apps/kinovara.png",
                     "share/man/man1/kinovara.1.gz", "share/man/man1/kinovara-export.1.gz",
                     "share/doc/kinovara/copyright"):
            self.assertTrue(os.path.exists(os.path.join(self.prefix, path)), path)
        # The group kinovara may run real-time threads (PAM's limits), as a package for /usr puts
        # it under /etc.
        with open(os.path.join(self.prefix, "etc", "security", "limits.d", "kinovara.conf")) as limits:
            grants = [line.split() for line in limits if line.strip() and not line.startswith("#")]
        self.assertIn(["@kinovara", "-", "rtprio", "95"], grants)
        # Nothing in the window opens the system report: its helper is not installed.
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "libexec", "kinovara", "kinovara-sysinfo")))
        # The files the program writes are not shipped as data (config.ini only as the default).
        self.assertFalse(os.path.exists(os.path.join(share, "kinovara", "w9suitmgr.json")))
        self.assertFalse(os.path.exists(os.path.join(share, "kinovara", "Resources")))

    def test_2_export(self):
        p = self.run_program("kinovara-export", "--help")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("usage: kinovara-export", p.stdout)
        take = os.path.join(self.work, "walk.RAW")
        subprocess.run([SAMPLE, take, "2"], check=True)
        out = os.path.join(self.tmp, "out")
        os.makedirs(out)
        p = self.run_program("kinovara-export", take, "--format", "fbx", "--out", out + "/")
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(os.path.join(out, "walk.fbx"), "rb") as f:
            self.assertTrue(f.read(20).startswith(b"Kaydara FBX Binary"))
        os.remove(take)

    def test_3_the_window_streams_and_keeps_to_the_users_folders(self):
        receiver = Receiver()
        receiver.start()
        try:
            p = self.run_program("kinovara", "--simulate", "--quit-after-ms", "4000")
        finally:
            receiver.stop()
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertGreater(receiver.count, 10, "no pose stream on 127.0.0.1:5001")
        config = os.path.join(self.home, ".config", "kinovara", "config.ini")
        self.assertTrue(os.path.isfile(config))
        self.assertTrue(os.path.isfile(os.path.join(self.home, ".local", "state", "kinovara", "run.log")))
        self.assertTrue(os.path.isdir(os.path.join(self.home, "Kinovara", "Takes")))
        self.assertEqual(os.listdir(self.work), [], "the program wrote into the folder it was started from")

        # A second start keeps the user's settings.
        with open(config, "a", encoding="utf-8") as f:
            f.write("\n[InstalledTest]\nmarker=kept\n")
        p = self.run_program("kinovara", "--simulate", "--quit-after-ms", "500")
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        with open(config, encoding="utf-8") as f:
            self.assertIn("marker=kept", f.read())

    def test_4_nothing_written_under_the_prefix(self):
        self.assertEqual(snapshot(self.prefix), self.before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
