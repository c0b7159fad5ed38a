"""kalendro notify against a real notification daemon: dunst on a headless X server (Xvfb)
and a session bus of the test's own, what it shows read back from its own history
(dunstctl). Exit 77 when dunst or Xvfb is not installed.
Usage: notify_dunst_test.py KALENDRO_BINARY"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from notify_bus_test import start_session_bus  # noqa: E402

KALENDRO = None


class NotifyOnDunst(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        cls.daemon, cls.address = start_session_bus(cls.dir)
        read_display, write_display = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_display), "-nolisten", "tcp"],
                                    pass_fds=[write_display], stderr=subprocess.DEVNULL)
        os.close(write_display)
        with os.fdopen(read_display) as display:
            cls.display = ":" + display.readline().strip()
        config = os.path.join(cls.dir, "dunstrc")
        with open(config, "w", encoding="utf-8") as rc:
            # Else dunst folds identical notifications into one, as replacing them would.
            rc.write("[global]\n    stack_duplicates = false\n")
        cls.env = {"PATH": "/usr/bin:/bin", "DISPLAY": cls.display,
                   "DBUS_SESSION_BUS_ADDRESS": cls.address, "HOME": cls.dir}
        cls.dunst = subprocess.Popen(["dunst", "-conf", config], env=cls.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while cls.dunstctl("count", check=False).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("dunst did not come up on the bus")
            time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.dunst, cls.xvfb, cls.daemon):
            process.terminate()
            process.wait()
        cls.scratch.cleanup()

    @classmethod
    def dunstctl(cls, *args, check=True):
        return subprocess.run(["dunstctl", *args], env=cls.env, capture_output=True, text=True,
                              check=check, timeout=30)

    def setUp(self):
        self.before = len(self.history())  # this dunst cannot clear its history
        self.data = tempfile.mkdtemp(dir=self.dir)
        self.runtime = tempfile.mkdtemp(dir=self.dir)

    def kalendro(self, *args):
        env = dict(self.env, XDG_RUNTIME_DIR=self.runtime)
        done = subprocess.run([KALENDRO, "-C", self.data, *args], env=env, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        if args[0] == "notify":
            self.assertEqual(done.stderr, "")

    def displayed(self):
        counts = {k.strip(): v for k, v in
                  (line.split(":") for line in self.dunstctl("count").stdout.splitlines())}
        return int(counts["Currently displayed"].strip())

    def history(self):
        """Every notification dunst has closed, oldest first."""
        self.dunstctl("close-all")
        time.sleep(0.2)
        history = json.loads(self.dunstctl("history").stdout)["data"][0]
        return [{k: v["data"] for k, v in n.items()} for n in reversed(history)]

    def shown(self):
        """What dunst showed in this test."""
        return self.history()[self.before:]

    def test_dunst_shows_the_dates_and_each_run_replaces_the_last(self):
        self.kalendro("add", "5/5", "Tom & Jerry <3")
        self.kalendro("add", "5/6/2000", "Anna's birthday")
        for _ in range(3):
            self.kalendro("notify", "--date", "2026-05-05")
        self.assertEqual(self.displayed(), 1)
        shown = self.shown()
        self.assertEqual(len(shown), 1)
        n = shown[0]
        self.assertEqual((n["appname"], n["summary"], n["category"]),
                         ("Kalendro", "Today: Tom & Jerry <3", "x-kalendro.reminder"))
        # dunst reads the body as markup: what it shows is the text as written.
        self.assertEqual(n["body"], "Today:\n\u2022 Tom & Jerry <3\nTomorrow:\n"
                                    "\u2022 Anna's birthday (26 years)")
        self.assertTrue(n["icon_path"].endswith("/kalendro.svg"), n["icon_path"])
        self.assertTrue(os.path.isfile(n["icon_path"]))

    def test_dunst_shows_the_test_notification(self):
        self.kalendro("add", "3/7", "Far off")
        self.kalendro("notify", "--test", "--date", "2026-05-05")
        shown = self.shown()
        self.assertEqual([(n["summary"], n["body"]) for n in shown],
                         [("Kalendro: notifications work", "nothing is due today or tomorrow")])


if __name__ == "__main__":
    if not (shutil.which("dunst") and shutil.which("dunstctl") and shutil.which("Xvfb")):
        print("dunst, dunstctl or Xvfb is not installed")
        sys.exit(77)
    KALENDRO = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
