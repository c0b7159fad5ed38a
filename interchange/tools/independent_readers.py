#!/usr/bin/env python3
"""Reads the exports with other people's readers: python3-icalendar and dateutil's rrule
expand every exported event over 30 years and must find it on its dates (February 29 on the
last day of February in common years), the UIDs must be the same in two exports and distinct
for identical events, each alarm must ring at its time of the event's day, and Python's csv and json modules must read the other forms back to
the same events. The other way round, a calendar written by python3-icalendar must import
as the events it holds. Usage: independent_readers.py PATH-TO-interchange_tool"""
import csv
import datetime
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

from dateutil import rrule
import icalendar

TOOL = sys.argv[1]
FIRST, LAST = 2000, 2029


def record(month, day, year, text):
    return struct.pack("<hhh", month, day, year) + text.encode("cp437").ljust(50, b" ")


ALL = ("ics", "csv", "json")
TEXT = ("csv", "json")

# (month, day, year, description, the formats that hold it)
EVENTS = [
    (1, 1, 1990, "New year, \"quoted\"", ALL),
    (2, 29, 0, "Leap day, no year", ALL),
    (2, 29, 1990, "Leap day from a common year", ()),
    (2, 29, 1992, "Leap day from a leap year", ALL),
    (3, 14, 2010, "Starts inside the window", ALL),
    (4, 31, 1990, "April 31", ()),
    (5, 0, 0, "Day 0", ()),
    (6, 15, 0, "Ünïcödé café ñ", ALL),
    (0, 7, 1999, "a month-0 record", ()),
    (12, 31, 0, "Twice the same", ALL),
    (12, 31, 0, "Twice the same", ALL),
    (12, 25, 1980, "  leading blanks", ALL),
    (7, 1, 5000, "Far ahead", ALL),
    (7, 2, 12000, "Beyond four digits", TEXT),
    (7, 3, -44, "Before year 1", TEXT),
]
# An alarm's offset in seconds and the time it must ring, from the start of the event's day.
ALARMS = [(9 * 3600, datetime.timedelta(hours=9)),
          (-15 * 3600, datetime.timedelta(hours=-15)),
          (-86400, datetime.timedelta(days=-1))]


def export(path, fmt, *more):
    run = subprocess.run([TOOL, "export", fmt, path, *more], capture_output=True, check=True)
    return run.stdout, run.stderr.decode()


def expected_dates(month, day, year):
    dates = []
    for y in range(max(FIRST, year or FIRST), LAST + 1):
        d = day
        if month == 2 and day == 29 and not (y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)):
            d = 28
        dates.append(datetime.date(y, month, d))
    return dates


def check_ics(ics_bytes, failures):
    cal = icalendar.Calendar.from_ical(ics_bytes)
    events = [c for c in cal.walk() if c.name == "VEVENT"]
    wanted = [e for e in EVENTS if "ics" in e[4]]
    if len(events) != len(wanted):
        failures.append(f"ics: {len(events)} events, expected {len(wanted)}")
    for (month, day, year, text, _), ev in zip(wanted, events):
        summary = str(ev.get("SUMMARY"))
        if summary != text.rstrip():
            failures.append(f"ics: summary {summary!r}, expected {text!r}")
        start = ev.decoded("DTSTART")
        if isinstance(start, datetime.datetime):
            failures.append(f"ics: {text}: DTSTART is a date-time, not a date")
            start = start.date()
        if year and start.year != year:
            failures.append(f"ics: {text}: first occurrence in {start.year}, not {year}")
        omit = ev["DTSTART"].params.get("X-APPLE-OMIT-YEAR")
        if omit != (None if year else str(start.year)):
            failures.append(f"ics: {text}: X-APPLE-OMIT-YEAR is {omit!r} from {start.year}")
        if year > LAST:
            continue  # dateutil finds none of its dates in the window
        rule = ev["RRULE"].to_ical().decode()
        dtstart = datetime.datetime.combine(start, datetime.time())
        found = [d.date() for d in rrule.rrulestr(rule, dtstart=dtstart).between(
            datetime.datetime(FIRST, 1, 1), datetime.datetime(LAST, 12, 31, 23, 59), inc=True)]
        if found != expected_dates(month, day, year):
            failures.append(f"ics: {text}: found on {found[:6]}..., expected "
                            f"{expected_dates(month, day, year)[:6]}...")
        if str(ev.get("TRANSP")) != "TRANSPARENT":
            failures.append(f"ics: {text}: not transparent")
    return [str(e["UID"]) for e in events]


def check_csv(csv_bytes, failures):
    if b"\n" in csv_bytes.replace(b"\r\n", b""):
        failures.append("csv: a line end that is not CRLF")
    rows = list(csv.reader(io.StringIO(csv_bytes.decode("utf-8"), newline="")))
    want = [["month", "day", "year", "description"]] + [
        [str(m), str(d), str(y) if y else "", t.rstrip()] for m, d, y, t, f in EVENTS if "csv" in f]
    if rows != want:
        failures.append(f"csv: read back as {rows}, expected {want}")


def check_json(json_bytes, failures):
    got = json.loads(json_bytes)
    want = [{"month": m, "day": d, "year": y or None, "description": t.rstrip()}
            for m, d, y, t, f in EVENTS if "json" in f]
    if got != want:
        failures.append(f"json: read back as {got}, expected {want}")


def check_alarms(path, failures):
    for seconds, after_start in ALARMS:
        ics, _ = export(path, "ics", str(seconds))
        events = [c for c in icalendar.Calendar.from_ical(ics).walk() if c.name == "VEVENT"]
        if len(events) != len([e for e in EVENTS if "ics" in e[4]]):
            failures.append(f"alarm {seconds}: {len(events)} events")
        for ev in events:
            start = ev.decoded("DTSTART")
            alarms = [c for c in ev.subcomponents if c.name == "VALARM"]
            if len(alarms) != 1:
                failures.append(f"alarm {seconds}: {len(alarms)} alarms in {ev['SUMMARY']}")
                continue
            alarm = alarms[0]
            if str(alarm.get("ACTION")) != "DISPLAY" or not str(alarm.get("DESCRIPTION")):
                failures.append(f"alarm {seconds}: not a display alarm that says something")
            trigger = alarm.decoded("TRIGGER")
            ring = datetime.datetime.combine(start, datetime.time()) + trigger
            want = datetime.datetime.combine(start, datetime.time()) + after_start
            if ring != want or alarm["TRIGGER"].params.get("RELATED", "START") != "START":
                failures.append(f"alarm {seconds}: rings at {ring}, expected {want}")


def check_import(tmp, failures):
    cal = icalendar.Calendar()
    cal.add("prodid", "-//independent writer//EN")
    cal.add("version", "2.0")
    written = [  # start, rule, summary, imported as
        (datetime.date(1985, 4, 12), {"freq": "yearly"}, "Ann's birthday",
         "4/12/1985 Ann's birthday"),
        (datetime.date(1604, 2, 29), {"freq": "yearly", "bymonth": 2, "bymonthday": -1},
         "Leap, no year", "2/29/0 Leap, no year"),
        (datetime.datetime(2010, 6, 5, 15, 0), {"freq": "yearly"}, "Wedding; at three",
         "6/5/2010 Wedding; at three"),
        (datetime.date(2024, 1, 1), {"freq": "monthly"}, "Rent", None),
        (datetime.date(2024, 5, 12), {"freq": "yearly", "bymonth": 5, "byday": "2SU"},
         "Mother's day", None),
        (datetime.date(1990, 12, 24), {"freq": "yearly"}, "Café ñandú, " + "x" * 40,
         "12/24/1990 Café ñandú, " + "x" * 38),
    ]
    for n, (start, rule, summary, _) in enumerate(written):
        ev = icalendar.Event()
        ev.add("uid", f"{n}@independent")
        ev.add("dtstamp", datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone.utc))
        ev.add("dtstart", start)
        ev.add("rrule", rule)
        ev.add("summary", summary)
        cal.add_component(ev)
    path = os.path.join(tmp, "written.ics")
    with open(path, "wb") as f:
        f.write(cal.to_ical())
    run = subprocess.run([TOOL, "import", path], capture_output=True)
    got = run.stdout.decode().splitlines()
    want = sorted((w[3] for w in written if w[3]),
                  key=lambda s: tuple(int(x) for x in s.split(" ")[0].split("/")[:2]))
    if run.returncode != 0 or got != want:
        failures.append(f"import: {run.stderr.decode()!r} {got}, expected {want}")
    if "skipped 2, changed 0, cut 1" not in run.stderr.decode():
        failures.append(f"import: counts {run.stderr.decode()!r}")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "reminder.dat")
        with open(path, "wb") as f:
            f.write(bytes(56) + b"".join(record(m, d, y, t) for m, d, y, t, _ in EVENTS))
        first, warnings = export(path, "ics")
        uids = check_ics(first, failures)
        time.sleep(1.1)  # a later DTSTAMP, the same UIDs
        second, _ = export(path, "ics")
        if uids != check_ics(second, []):
            failures.append("ics: the UIDs changed from one export to the next")
        if len(set(uids)) != len(uids):
            failures.append(f"ics: UIDs not distinct: {uids}")
        if first == second:
            failures.append("ics: DTSTAMP did not follow the time of export")
        for number, name in ((6, "April has no day 31"), (7, "May has no day 0")):
            if f"event {number}, " not in warnings or name not in warnings:
                failures.append(f"ics: no warning for event {number} ({name}): {warnings!r}")
        for number, name in ((3, "February 1990 has no day 29"),
                             (14, "iCalendar has no year 12000"),
                             (15, "iCalendar has no year -44")):
            if f"event {number}, " not in warnings or name not in warnings:
                failures.append(f"ics: no warning for event {number} ({name}): {warnings!r}")
        check_alarms(path, failures)
        check_csv(export(path, "csv")[0], failures)
        check_json(export(path, "json")[0], failures)
        check_import(tmp, failures)
    for f in failures:
        print(f)
    print(f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
