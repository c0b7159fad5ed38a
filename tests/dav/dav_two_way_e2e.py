#!/usr/bin/env python3
"""`kalendro sync` between reminder.dat and a phone, with the real parts: a Radicale and a
Xandikos on 127.0.0.1, vdirsyncer between each and a calendar folder, and a phone played by
python3-caldav that rewrites items as a phone app does (its own PRODID, SEQUENCE and
LAST-MODIFIED, unknown properties kept). Each round is the shipped recipe, vdirsyncer sync;
kalendro sync; vdirsyncer sync, after which the server, the folder and reminder.dat must
agree exactly; a round with nothing new must change nothing on any of them. Contacts come
from an address book on the same server. Skips (exit 77) when a part is not installed.
Usage: dav_two_way_e2e.py PATH-TO-kalendro"""
import datetime
import os
import shutil
import signal
import sys
import tempfile

from dav_support import SKIP, Server, Xandikos, fail, run

KALENDRO = os.path.abspath(sys.argv[1])
WHOLE_RUN_SECONDS = 240

try:
    import caldav
    import icalendar
except ImportError:
    caldav = None


class Phone:
    """A calendar app on a phone: talks CalDAV, rewrites whole items in its own style."""

    def __init__(self, server):
        client = caldav.DAVClient(url=server.base + server.calendar, username="me",
                                  password="secret")
        self.calendar = caldav.Calendar(client=client, url=server.base + server.calendar)

    def find(self, summary):
        found = [e for e in self.calendar.events()
                 if str(icalendar.Calendar.from_ical(e.data).walk("VEVENT")[0].get("SUMMARY"))
                 == summary]
        if len(found) != 1:
            fail("the phone sees %d events %r" % (len(found), summary))
        return found[0]

    def edit(self, summary, change):
        event = self.find(summary)
        calendar = icalendar.Calendar.from_ical(event.data)
        calendar["PRODID"] = "-//Phone Maker//Phone Calendar 9.1//EN"
        vevent = calendar.walk("VEVENT")[0]
        change(vevent)
        vevent["SEQUENCE"] = int(vevent.get("SEQUENCE", 0)) + 1
        vevent["LAST-MODIFIED"] = icalendar.vDatetime(datetime.datetime(2027, 1, 4, 12, 0, 0,
                                                                         tzinfo=datetime.timezone.utc))
        vevent["X-PHONE-COLOUR"] = "teal"
        event.data = calendar.to_ical().decode()
        event.save()

    def delete(self, summary):
        self.find(summary).delete()

    def add(self, uid, start, summary, rule="RRULE:FREQ=YEARLY\r\n"):
        self.calendar.save_event(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Maker//Phone Calendar 9.1//EN\r\n"
            "BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20270104T120000Z\r\nDTSTART;VALUE=DATE:%s\r\n"
            "%sSUMMARY:%s\r\nX-PHONE-COLOUR:red\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
            % (uid, start, rule, summary))


def set_start(text):
    def change(vevent):
        vevent["DTSTART"] = icalendar.vDDDTypes(datetime.datetime.strptime(text, "%Y%m%d").date())
        vevent["DTSTART"].params["VALUE"] = "DATE"
    return change


def set_summary(text):
    def change(vevent):
        vevent["SUMMARY"] = text
    return change


def normalised(text):
    """An item's content lines unfolded, in order: Radicale writes back what it was given with
    its properties reordered, and nothing else changed."""
    unfolded = text.replace("\r\n", "\n").replace("\n ", "").replace("\n\t", "")
    return tuple(sorted(line for line in unfolded.split("\n") if line))


class Setup:
    def __init__(self, server, root, env):
        self.server, self.env = server, env
        self.work = os.path.join(root, "dates")
        self.folder = os.path.join(root, "calendar")
        self.contacts = os.path.join(root, "contacts")
        for d in (self.work, self.folder, self.contacts):
            os.mkdir(d)
        self.config = os.path.join(root, "vdirsyncer.conf")
        with open(self.config, "w") as f:
            f.write(VDIRSYNCER_CONFIG.format(status=os.path.join(root, "status") + "/",
                                             folder=self.folder, contacts=self.contacts,
                                             calendar=server.base + server.calendar,
                                             addressbook=server.base + server.addressbook))
        run(["vdirsyncer", "-c", self.config, "discover"], env)
        self.phone = Phone(server)

    def kalendro(self, *args, check=True):
        return run([KALENDRO, "-C", self.work] + list(args), self.env, check=check)

    def round(self, *sync_args):
        """The recipe once; kalendro's summary."""
        run(["vdirsyncer", "-c", self.config, "sync"], self.env)
        done = self.kalendro("sync", self.folder, *sync_args)
        run(["vdirsyncer", "-c", self.config, "sync"], self.env)
        return done.stderr

    def events(self):
        """reminder.dat's events in file order: month, day, year, description."""
        return [tuple(line.split("\t")[1:4] + line.split("\t")[5:6])
                for line in self.kalendro("list", "--format", "tsv").stdout.splitlines()]

    def folder_items(self):
        return {n: normalised(open(os.path.join(self.folder, n), newline="").read())
                for n in os.listdir(self.folder) if n.endswith(".ics")}

    def snapshot(self):
        """What a round with nothing new must leave as it is, on every side."""
        stamps = {n: (os.stat(os.path.join(self.folder, n)).st_ino,
                      os.stat(os.path.join(self.folder, n)).st_mtime_ns)
                  for n in os.listdir(self.folder)}
        with open(os.path.join(self.work, "reminder.dat"), "rb") as f:
            dat = f.read()
        return dat, stamps, self.server.items(self.server.calendar)

    def check(self, expected, what, meeting=True):
        """The three sides agree: reminder.dat holds `expected`, the folder one file per event
        (and the meeting), the server the folder's items exactly."""
        events = self.events()
        if events != expected:
            fail("%s: %s: reminder.dat holds\n%r\nnot\n%r" % (self.server.name, what, events,
                                                               expected))
        folder = self.folder_items()
        server = {h.rstrip("/").rsplit("/", 1)[-1]: normalised(t)
                  for h, t in self.server.items(self.server.calendar).items()}
        if sorted(folder.values()) != sorted(server.values()):
            fail("%s: %s: the server and the folder differ:\n%r\n%r" % (self.server.name, what,
                                                                        sorted(server), sorted(folder)))
        summaries = sorted(line[len("SUMMARY:"):] for t in folder.values() for line in t
                           if line.startswith("SUMMARY:"))
        wanted = sorted([e[3] for e in expected] + (["Dentist"] if meeting else []))
        if summaries != wanted:
            fail("%s: %s: the folder holds %r, not %r" % (self.server.name, what, summaries, wanted))


def calendar_rounds(s):
    name = s.server.name
    for date, text in [("07/03", "Anna birthday"), ("1980-12-24", "Tom"), ("02/29", "Leap day"),
                       ("2001-06-15", "Wedding"), ("12/25", "Christmas")]:
        s.kalendro("add", date, text)
    s.round()
    s.check([("2", "29", "", "Leap day"), ("6", "15", "2001", "Wedding"),
             ("7", "3", "", "Anna birthday"), ("12", "24", "1980", "Tom"),
             ("12", "25", "", "Christmas")], "the first round", meeting=False)

    # The phone edits a summary, a date and a year, deletes one, makes a yearly event and a
    # one-off meeting; Kalendro adds one and deletes one meanwhile.
    s.phone.edit("Tom", set_summary("Tom Berg"))
    s.phone.edit("Wedding", set_start("20010616"))
    s.phone.edit("Anna birthday", set_start("19650703"))
    s.phone.delete("Leap day")
    s.phone.add("phone-made-1", "19900214", "Valentine")
    s.phone.add("phone-made-2", "20270301", "Dentist", rule="")
    s.kalendro("add", "09/09", "Made here")
    christmas = next(l.split("\t")[0] for l in
                     s.kalendro("list", "--format", "tsv").stdout.splitlines()
                     if l.split("\t")[5] == "Christmas")
    s.kalendro("delete", christmas, "--yes")
    said = s.round()
    expected = [("2", "14", "1990", "Valentine"), ("6", "16", "2001", "Wedding"),
                ("7", "3", "1965", "Anna birthday"), ("9", "9", "", "Made here"),
                ("12", "24", "1980", "Tom Berg")]
    s.check(expected, "the phone's changes")
    for words in ("3 changed from the folder", "1 deleted", "1 added", "1 file written",
                  "1 removed", "phone-made-2.ics (not a yearly event)"):
        if words not in said:
            fail("%s: the summary does not say %r:\n%s" % (name, words, said))
    # The phone's own event stays its one copy, under its UID.
    valentines = [t for t in s.folder_items().values() if "SUMMARY:Valentine" in t]
    if len(valentines) != 1 or "UID:phone-made-1" not in valentines[0]:
        fail("%s: the phone's event is not its one file: %r" % (name, valentines))

    before = s.snapshot()
    said = s.round()
    if s.snapshot() != before:
        fail("%s: a round with nothing new changed something:\n%s" % (name, said))
    if "0 changed from the folder, 0 deleted, 0 added; 0 files written, 0 removed" not in said:
        fail("%s: the quiet round said\n%s" % (name, said))

    # Deleted in Kalendro while the phone edits it: the edit is kept, and said.
    tom = next(l.split("\t")[0] for l in s.kalendro("list", "--format", "tsv").stdout.splitlines()
               if l.split("\t")[5] == "Tom Berg")
    s.kalendro("delete", tom, "--yes")
    s.phone.edit("Tom Berg", set_summary("Tom B. Berg"))
    said = s.round()
    s.check(expected[:-1] + [("12", "24", "1980", "Tom B. Berg")], "the conflict")
    if "kept as an event of its own" not in said:
        fail("%s: the conflict was not said:\n%s" % (name, said))
    return len(expected)


def contact_rounds(s):
    name = s.server.name
    def put(uid, full_name, birthday):
        card = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:;;;;\r\nBDAY:%s\r\nEND:VCARD\r\n"
                % (uid, full_name, birthday))
        status, answer = s.server.request("PUT", s.server.addressbook + uid + ".vcf", card,
                                          {"Content-Type": "text/vcard"})
        if status not in (201, 204):
            fail("%s: PUT %s: %d %s" % (name, uid, status, answer))
    put("c1", "Bo Ek", "1985-11-30")
    put("c2", "Cy Dahl", "--0704")
    s.round("--contacts", s.contacts)
    before = s.events()
    for wanted in [("11", "30", "1985", "Bo Ek's birthday"), ("7", "4", "", "Cy Dahl's birthday")]:
        if wanted not in before:
            fail("%s: %r did not come from the address book: %r" % (name, wanted, before))
    put("c1", "Bo Ek", "1985-12-01")
    status, _ = s.server.request("DELETE", s.server.addressbook + "c2.vcf")
    if status not in (200, 204):
        fail("%s: DELETE c2: %d" % (name, status))
    said = s.round("--contacts", s.contacts)
    after = s.events()
    expected = sorted([e for e in before if "Bo Ek" not in e[3] and "Cy Dahl" not in e[3]] +
                      [("12", "1", "1985", "Bo Ek's birthday")])
    if sorted(after) != expected:
        fail("%s: after the address book changed, reminder.dat holds %r, not %r\n%s"
             % (name, after, expected, said))
    if "Bo Ek" not in said or "c2.vcf" not in said:
        fail("%s: the summary does not name the contacts:\n%s" % (name, said))


def main():
    for program in ("radicale", "xandikos", "vdirsyncer"):
        if shutil.which(program) is None:
            print("SKIP: %s is not installed (scripts/deps.sh installs it)" % program)
            return SKIP
    if caldav is None:
        print("SKIP: python3-caldav is not installed (scripts/deps.sh installs it)")
        return SKIP

    def out_of_time(*_):
        raise TimeoutError("the run took more than %d s" % WHOLE_RUN_SECONDS)
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(WHOLE_RUN_SECONDS)
    for kind in (Server, Xandikos):
        root = tempfile.mkdtemp(prefix="kalendro-sync-")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": root, "LANG": "C.UTF-8",
               "XDG_CONFIG_HOME": os.path.join(root, "config")}
        server = None
        try:
            server = kind(root, env)
            s = Setup(server, root, env)
            events = calendar_rounds(s)
            contact_rounds(s)
            print("ok: %s: %d events in step, contacts followed" % (server.name, events))
        finally:
            if server is not None:
                server.stop()
            shutil.rmtree(root, ignore_errors=True)
    return 0


VDIRSYNCER_CONFIG = """\
[general]
status_path = "{status}"

[pair calendar]
a = "calendar_folder"
b = "calendar_server"
collections = null

[storage calendar_folder]
type = "filesystem"
path = "{folder}"
fileext = ".ics"

[storage calendar_server]
type = "caldav"
url = "{calendar}"
username = "me"
password = "secret"

[pair contacts]
a = "contacts_server"
b = "contacts_folder"
collections = null

[storage contacts_server]
type = "carddav"
url = "{addressbook}"
username = "me"
password = "secret"
read_only = true

[storage contacts_folder]
type = "filesystem"
path = "{contacts}"
fileext = ".vcf"
"""

if __name__ == "__main__":
    sys.exit(main())
