"""kalendro notify against a real session bus: a dbus-daemon of the test's own on a private
socket, and a stand-in notification server that records every call it takes. Needs no
terminal and no desktop, and runs as root.
Usage: notify_bus_test.py KALENDRO_BINARY; for the benchmark, notify_bus_test.py --config
SOCKET prints the bus's configuration, --serve RECORD CAPABILITIES... runs the server."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

KALENDRO = None

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def serve(record, capabilities):
    """The stand-in server: each Notify call becomes one JSON line in `record`."""
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName("org.freedesktop.Notifications", bus)
    interface = "org.freedesktop.Notifications"

    class Server(dbus.service.Object):
        next_id = 0

        @dbus.service.method(interface, in_signature="", out_signature="as")
        def GetCapabilities(self):
            if "broken-capabilities" in capabilities:
                raise dbus.exceptions.DBusException("no capabilities today",
                                                    name="org.example.Error.Broken")
            return capabilities

        @dbus.service.method(interface, in_signature="", out_signature="ssss")
        def GetServerInformation(self):
            return ("stand-in", "kalendro tests", "1", "1.2")

        @dbus.service.method(interface, in_signature="susssasa{sv}i", out_signature="u")
        def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
            if "refuse" in capabilities:  # a server's words that would clear a terminal
                raise dbus.exceptions.DBusException("refused \x1b[2J",
                                                    name="org.example.Error.Refused")
            if replaces == 0:
                Server.next_id += 1
            call = {"app": str(app), "replaces": int(replaces), "icon": str(icon),
                    "summary": str(summary), "body": str(body),
                    "actions": [str(a) for a in actions], "timeout": int(timeout),
                    "hints": {str(k): [type(v).__name__, str(v) if isinstance(v, str) else int(v)]
                              for k, v in hints.items()}}
            with open(record, "a", encoding="utf-8") as out:
                out.write(json.dumps(call) + "\n")
            return dbus.UInt32(replaces or Server.next_id)

    Server(name, "/org/freedesktop/Notifications")
    print("ready", flush=True)
    GLib.MainLoop().run()


def start_session_bus(folder):
    """A dbus-daemon of the test's own, its socket in `folder`: the process and its address."""
    socket = os.path.join(folder, "bus")
    with open(os.path.join(folder, "bus.conf"), "w", encoding="utf-8") as conf:
        conf.write(BUS_CONFIG.format(socket=socket))
    daemon = subprocess.Popen(
        ["dbus-daemon", "--nofork", "--print-address", "--config-file",
         os.path.join(folder, "bus.conf")], stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True)  # it warns that root's fd limit stays
    address = daemon.stdout.readline().strip()
    daemon.stdout.close()
    return daemon, address


class NotifyOnBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.dir = cls.scratch.name
        cls.daemon, cls.address = start_session_bus(cls.dir)
        cls.server = None

    @classmethod
    def tearDownClass(cls):
        cls.stop_server()
        cls.daemon.terminate()
        cls.daemon.wait()
        cls.scratch.cleanup()

    @classmethod
    def start_server(cls, capabilities):
        cls.stop_server()
        cls.record = os.path.join(cls.dir, "calls-%d" % time.monotonic_ns())
        cls.server = subprocess.Popen(
            [sys.executable, __file__, "--serve", cls.record] + capabilities,
            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=cls.address),
            stdout=subprocess.PIPE, text=True)
        assert cls.server.stdout.readline().strip() == "ready"
        cls.server.stdout.close()

    @classmethod
    def stop_server(cls):
        if cls.server is not None:
            cls.server.terminate()
            cls.server.wait()
            cls.server = None

    def setUp(self):
        self.start_server(["body", "body-markup"])
        self.data = tempfile.mkdtemp(dir=self.dir)

    def kalendro(self, *args, env=None):
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                       "DBUS_SESSION_BUS_ADDRESS": self.address}
        if env is not None:
            environment = env
        return subprocess.run([KALENDRO, "-C", self.data, *args], env=environment,
                              capture_output=True, text=True, timeout=60)

    def add(self, *events):
        for date, description in events:
            done = self.kalendro("add", date, description)
            self.assertEqual(done.returncode, 0, done.stderr)

    def calls(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def notify(self, *args):
        done = self.kalendro("notify", *args)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))
        return self.calls()

    def hints(self, urgency):
        return {"urgency": ["Byte", urgency], "category": ["String", "x-kalendro.reminder"],
                "desktop-entry": ["String", "kalendro"]}

    def test_events_due_make_one_notification(self):
        self.add(("12/21/1986", "Anna's birthday"), ("12/22/2016", "Wedding"),
                 ("12/31", "New Year's Eve"), ("1/1/2000", "Millennium"),
                 ("12/21", "Solstice"), ("12/29", "Tomorrow alone"))
        cases = [
            # name, arguments, summary, body lines, urgency
            ("today and tomorrow, critical", ["--date", "2026-12-21"],
             "Today: 2 dates",
             ["Today:", "\u2022 Solstice", "\u2022 Anna's birthday (40 years)",
              "Tomorrow:", "\u2022 Wedding (10 years)"], 2),
            ("today only", ["--date", "2026-12-22", "--days", "0"],
             "Today: Wedding (10 years)", ["Today:", "\u2022 Wedding (10 years)"], 2),
            ("tomorrow only, normal", ["--date", "2026-12-20"],
             "Tomorrow: 2 dates",
             ["Tomorrow:", "\u2022 Solstice", "\u2022 Anna's birthday (40 years)"], 1),
            ("one tomorrow", ["--date", "2026-12-28"],
             "Tomorrow: Tomorrow alone", ["Tomorrow:", "\u2022 Tomorrow alone"], 1),
            ("the days after, over the turn of the year", ["--date", "2026-12-30", "--days", "2"],
             "Tomorrow: New Year's Eve",
             ["Tomorrow:", "\u2022 New Year's Eve", "Fri 2027-01-01:",
              "\u2022 Millennium (27 years)"], 1),
            ("--test with events due sends them", ["--date", "2026-12-28", "--test"],
             "Tomorrow: Tomorrow alone", ["Tomorrow:", "\u2022 Tomorrow alone"], 1),
        ]
        icon = os.path.realpath(os.path.join(os.path.dirname(KALENDRO), "..", "share", "icons",
                                             "hicolor", "scalable", "apps", "kalendro.svg"))
        for name, args, summary, body, urgency in cases:
            with self.subTest(name):
                before = len(self.calls())
                calls = self.notify(*args)
                self.assertEqual(len(calls), before + 1)
                call = calls[-1]
                self.assertEqual(call["app"], "Kalendro")
                self.assertEqual(call["summary"], summary)
                self.assertEqual(call["body"].split("\n"), body)
                self.assertEqual(call["hints"], self.hints(urgency))
                self.assertEqual(call["icon"], icon)
                self.assertEqual((call["replaces"], call["actions"], call["timeout"]), (0, [], -1))
        with open(icon, encoding="utf-8") as svg:
            self.assertIn("<svg", svg.read())

    def test_a_crowded_day_lists_twenty_and_counts_the_rest(self):
        for i in range(1, 58):  # 57 in all: 20 shown, 37 more
            self.add(("6/%d" % (1 + (i % 2)), "Event %d" % i))
        calls = self.notify("--date", "2026-06-01")
        self.assertEqual(len(calls), 1)
        lines = calls[0]["body"].split("\n")
        self.assertEqual(calls[0]["summary"], "Today: 28 dates")
        self.assertEqual(lines[0], "Today:")
        self.assertEqual(len([l for l in lines if l.startswith("\u2022 ")]), 20)
        self.assertNotIn("Tomorrow:", lines)
        self.assertEqual(lines[-1], "and 37 more")

    def test_test_notification_when_nothing_is_due(self):
        empty = tempfile.mkdtemp(dir=self.dir)
        self.add(("3/7/1990", "Far away"))
        cases = [
            ("nothing due", ["--date", "2026-12-21"], "nothing is due today or tomorrow"),
            ("a week ahead", ["--date", "2026-12-21", "--days", "7"],
             "nothing is due today or in the next 7 days"),
            ("no event file yet", [], "there is no reminder.dat in %s yet" % empty),
        ]
        data = self.data
        for name, args, body in cases:
            with self.subTest(name):
                self.data = data if args else empty
                calls = self.notify("--test", *args)
                self.assertEqual(len(calls), 1)
                self.assertEqual((calls[0]["summary"], calls[0]["body"]),
                                 ("Kalendro: notifications work", body))
                self.assertEqual(calls[0]["hints"], self.hints(1))
                os.unlink(self.record)
        self.data = data
        self.assertFalse(os.path.exists(os.path.join(empty, "reminder.dat")))

    def test_each_run_replaces_the_last_runs_notification(self):
        self.add(("5/5", "Due"))
        runtime = tempfile.mkdtemp(dir=self.dir)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": runtime}
        self.notify("--test", "--date", "2026-01-01")  # another session's: not in `runtime`
        for _ in range(3):
            done = self.kalendro("notify", "--date", "2026-05-05", env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
        replaces = [c["replaces"] for c in self.calls()]
        self.assertEqual(replaces, [0, 0, 2, 2])
        self.assertEqual(sorted(os.listdir(runtime)), ["kalendro-notification"])
        # A number it cannot read is no reason to fail: the notification is then a new one.
        with open(os.path.join(runtime, "kalendro-notification"), "w") as f:
            f.write("junk")
        done = self.kalendro("notify", "--date", "2026-05-05", env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.calls()[-1]["replaces"], 0)

    def test_setup_sends_a_test_notification_and_check_sends_none(self):
        home = tempfile.mkdtemp(dir=self.dir)
        bin_dir = os.path.join(home, "bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "crontab"), "w", encoding="utf-8") as stand_in:
            stand_in.write('#!/bin/sh\n[ "$1" = -l ] && { echo "no crontab for you" >&2; exit 1; }\n'
                           'cat >"$HOME/crontab"\n')
        os.chmod(os.path.join(bin_dir, "crontab"), 0o755)
        env = {"PATH": bin_dir + ":/usr/bin:/bin", "HOME": home,
               "DBUS_SESSION_BUS_ADDRESS": self.address}
        run = lambda *args: subprocess.run([KALENDRO, "setup", *args], env=env,
                                           capture_output=True, text=True, timeout=60)
        checked = run("--check")
        self.assertIn("desktop notifications: a notification server answers", checked.stdout)
        self.assertEqual(self.calls(), [])
        done = run("--yes")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("test notification: sent", done.stdout)
        self.assertEqual([(c["summary"], c["body"]) for c in self.calls()],
                         [("Kalendro: notifications work",
                           "there is no reminder.dat in %s/dates yet" % home)])

    def test_nothing_due_sends_nothing(self):
        self.add(("3/7/1990", "Far away"))
        self.assertEqual(self.notify("--date", "2026-12-21"), [])
        self.assertEqual(self.notify("--date", "2026-03-05"), [])  # two days off, --days 1
        self.assertEqual(len(self.notify("--date", "2026-03-05", "--days", "2")), 1)

    def test_body_is_escaped_only_for_servers_that_read_markup(self):
        self.add(("5/5", "Tom & Jerry <3"))
        for name, capabilities, body in [
                ("markup", ["body", "body-markup"], "Today:\n\u2022 Tom &amp; Jerry &lt;3"),
                ("plain", ["body"], "Today:\n\u2022 Tom & Jerry <3")]:
            with self.subTest(name):
                self.start_server(capabilities)
                calls = self.notify("--date", "2026-05-05")
                self.assertEqual([c["body"] for c in calls], [body])
                self.assertEqual(calls[0]["summary"], "Today: Tom & Jerry <3")

    def test_the_program_itself_does_not_link_the_bus_library(self):
        # Only the module may: the full screen's start-up would pay for loading it.
        needed = subprocess.run(["objdump", "-p", KALENDRO], capture_output=True, text=True,
                                check=True).stdout
        libraries = [l.split()[1] for l in needed.splitlines() if l.strip().startswith("NEEDED")]
        self.assertTrue(libraries)
        self.assertEqual([l for l in libraries if "systemd" in l or "dbus" in l], [])

    def test_without_a_bus_or_a_server_one_line_and_status_1(self):
        self.add(("5/5", "Due"))
        path = os.environ.get("PATH", "/usr/bin:/bin")
        cases = [
            ("nothing names a bus", {"PATH": path}, "neither DBUS_SESSION_BUS_ADDRESS"),
            ("the address leads nowhere",
             {"PATH": path, "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.dir + "/none"},
             "cannot connect to the session bus"),
            ("no bus under XDG_RUNTIME_DIR", {"PATH": path, "XDG_RUNTIME_DIR": self.dir + "/x"},
             "cannot connect to the session bus"),
            ("a server that refuses, its words escaped", "refuse",
             "the notification server: refused \\e[2J"),
            ("a server whose capabilities fail, sent nothing", "broken-capabilities",
             "no capabilities today"),
            ("a bus without a notification server", None, "org.freedesktop.Notifications"),
        ]
        for name, env, reason in cases:
            with self.subTest(name):
                if env in ("refuse", "broken-capabilities"):
                    self.start_server(["body", env])
                    env = None
                elif env is None:
                    self.stop_server()
                done = self.kalendro("notify", "--date", "2026-05-05", env=env)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertTrue(lines[0].startswith("kalendro: notify: "), lines[0])
                self.assertIn(reason, lines[0])
                self.assertNotIn("\x1b", done.stderr)
                self.assertEqual(self.calls(), [])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--config":
        print(BUS_CONFIG.format(socket=sys.argv[2]), end="")
    elif len(sys.argv) > 1 and sys.argv[1] == "--serve":
        serve(sys.argv[2], sys.argv[3:])
    else:
        KALENDRO = os.path.abspath(sys.argv.pop(1))
        unittest.main(verbosity=2)
