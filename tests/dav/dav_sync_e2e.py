#!/usr/bin/env python3
"""Kalendro's dates carried to a CalDAV server and birthdays brought from a CardDAV address
book, with the real parts: Radicale serving on 127.0.0.1 from a private folder, vdirsyncer
syncing, and the server's collections read back over plain HTTP. Every event must be on the
server on its dates; after a change, a deletion and a second export and sync, the server must
hold the new set exactly; vCards put on the server must arrive in a folder that `kalendro
import` turns into birthdays. Skips (exit 77) when radicale or vdirsyncer is not installed.
Usage: dav_sync_e2e.py PATH-TO-kalendro"""
import datetime
import os
import shutil
import signal
import sys
import tempfile

from dateutil import rrule
import icalendar

from dav_support import SKIP, STEP_SECONDS, Server, fail, run

KALENDRO = os.path.abspath(sys.argv[1])
WHOLE_RUN_SECONDS = 240


def vdirsyncer(config, env):
    run(["vdirsyncer", "-c", config, "discover"], env)
    run(["vdirsyncer", "-c", config, "sync"], env)


def dates_in(calendars, year):
    """(description, date of its occurrence in `year`) for every event of the calendars."""
    found = []
    for text in calendars:
        for event in icalendar.Calendar.from_ical(text).walk("VEVENT"):
            start = event.decoded("DTSTART")
            rule = rrule.rrulestr(event["RRULE"].to_ical().decode(),
                                  dtstart=datetime.datetime.combine(start, datetime.time()))
            day = rule.after(datetime.datetime(year, 1, 1), inc=True)
            found.append((str(event.get("SUMMARY", "")), day.date()))
    return sorted(found)


def main():
    for program in ("radicale", "vdirsyncer"):
        if shutil.which(program) is None:
            print("SKIP: %s is not installed (Debian package %s; scripts/deps.sh installs it)"
                  % (program, program))
            return SKIP

    def out_of_time(*_):
        raise TimeoutError("the run took more than %d s" % WHOLE_RUN_SECONDS)
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(WHOLE_RUN_SECONDS)  # a hang anywhere ends the run; the server goes with it
    root = tempfile.mkdtemp(prefix="kalendro-dav-")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": root, "LANG": "C.UTF-8",
           "XDG_CONFIG_HOME": os.path.join(root, "config")}
    server = None
    try:
        server = Server(root, env)
        base = "http://127.0.0.1:%d" % server.port
        work = os.path.join(root, "dates")
        os.mkdir(work)
        vdir = os.path.join(root, "vdir")
        contacts = os.path.join(root, "contacts")
        os.mkdir(contacts)
        kalendro = lambda *args: run([KALENDRO, "-C", work] + list(args), env)

        config = os.path.join(root, "vdirsyncer.conf")
        with open(config, "w") as f:
            f.write(VDIRSYNCER_CONFIG.format(status=os.path.join(root, "status") + "/", vdir=vdir,
                                             contacts=contacts, base=base))

        for date, text in [("1990-03-07", "Anna's birthday"), ("12/25", "Christmas"),
                           ("02/29", "Leap day"), ("2001-06-15", "Wedding")]:
            kalendro("add", date, text)
        kalendro("export", "--format", "vdir", "--output", vdir)
        vdirsyncer(config, env)
        first_items = server.items("/me/dates/")
        on_server = dates_in(first_items.values(), 2027)
        expected = [("Anna's birthday", datetime.date(2027, 3, 7)),
                    ("Christmas", datetime.date(2027, 12, 25)),
                    ("Leap day", datetime.date(2027, 2, 28)),
                    ("Wedding", datetime.date(2027, 6, 15))]
        if on_server != sorted(expected):
            fail("after the first sync the server holds %r, not %r" % (on_server, expected))

        # Anna's date was wrong: deleted and added again; the wedding is deleted.
        listed = kalendro("list", "--format", "tsv").stdout.splitlines()
        # The number, then month, day, year, date and description, then any further columns.
        number = lambda text: next(l.split("\t")[0] for l in listed if l.split("\t")[5] == text)
        wedding, anna = number("Wedding"), number("Anna's birthday")
        for n in sorted([wedding, anna], key=int, reverse=True):
            kalendro("delete", n, "--yes")
        kalendro("add", "1990-03-08", "Anna's birthday")
        again = kalendro("export", "--format", "vdir", "--output", vdir)
        if again.stderr:
            fail("the sync left files in the folder that the export does not know:\n"
                 + again.stderr)
        vdirsyncer(config, env)
        second_items = server.items("/me/dates/")
        on_server = dates_in(second_items.values(), 2027)
        # Same href, same text: the unchanged events kept their files and UIDs.
        kept = {h: t for h, t in first_items.items() if "Christmas" in t or "Leap day" in t}
        if len(kept) != 2 or any(second_items.get(h) != t for h, t in kept.items()):
            fail("the unchanged events did not stay as they were on the server")
        expected = [("Anna's birthday", datetime.date(2027, 3, 8)),
                    ("Christmas", datetime.date(2027, 12, 25)),
                    ("Leap day", datetime.date(2027, 2, 28))]
        if on_server != sorted(expected):
            fail("after the second sync the server holds %r, not %r" % (on_server, expected))

        # Contacts put on the server by another client arrive as birthdays.
        for uid, name, birthday in [("c1", "Bo Ek", "1985-11-30"), ("c2", "Cy Dahl", "--0704"),
                                    ("c3", "No Birthday", None)]:
            card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:;;;;\r\n" % (uid, name)
            if birthday:
                card += "BDAY:%s\r\n" % birthday
            card += "END:VCARD\r\n"
            status, answer = server.request("PUT", "/me/contacts/%s.vcf" % uid, card,
                                            {"Content-Type": "text/vcard"})
            if status not in (201, 204):
                fail("PUT %s: %d %s" % (uid, status, answer))
        vdirsyncer(config, env)
        cards = sorted(n for n in os.listdir(contacts) if n.endswith(".vcf"))
        if len(cards) != 3:
            fail("the contacts folder holds %r after the sync" % cards)
        imported = kalendro("import", contacts)
        listed = kalendro("list", "--format", "tsv").stdout
        for line in ["11\t30\t1985\tNovember 30  1985\tBo Ek's birthday\t",
                     "7\t4\t\tJuly 4\tCy Dahl's birthday\t"]:
            if ("\t" + line) not in listed:
                fail("%r not in the list after the import:\n%s%s" % (line, listed, imported.stderr))
        kalendro("import", contacts)
        if kalendro("list", "--format", "tsv").stdout != listed:
            fail("a second import of the same contacts changed the events")
        print("ok: %d events on the server, 2 birthdays from the address book" % len(on_server))
        return 0
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(root, ignore_errors=True)


VDIRSYNCER_CONFIG = """\
[general]
status_path = "{status}"

[pair kalendro]
a = "kalendro_folder"
b = "kalendro_server"
collections = null
conflict_resolution = "a wins"

[storage kalendro_folder]
type = "filesystem"
path = "{vdir}"
fileext = ".ics"

[storage kalendro_server]
type = "caldav"
url = "{base}/me/dates/"
username = "me"
password = "secret"

[pair contacts]
a = "contacts_server"
b = "contacts_folder"
collections = null
conflict_resolution = "a wins"

[storage contacts_server]
type = "carddav"
url = "{base}/me/contacts/"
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
