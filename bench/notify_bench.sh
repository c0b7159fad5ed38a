#!/usr/bin/env bash
# notify and upcoming --format json on event files of 1e3 and 1e6 events in month/day order
# (bench/command_runs.sh), beside cat of the
# same file into /dev/null: wall time (best of 5) and peak memory. notify talks to a
# dbus-daemon of its own with the tests' stand-in notification server on it; the window is
# the default day for notify and a whole year for upcoming, so that json writes every event.
# The last column is the size of the body the server got, which stays within 20 events.
# Usage: bench/notify_bench.sh [path/to/kalendro]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_runs.sh"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

/usr/bin/python3 "$here/tests/notify_bus_test.py" --config "$work/bus" >"$work/bus.conf"
dbus-daemon --nofork --print-address=3 --config-file="$work/bus.conf" 3>"$work/address" \
  2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [[ -s "$work/address" ]] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/address")
mkfifo "$work/ready"
/usr/bin/python3 "$here/tests/notify_bus_test.py" --serve "$work/calls" body body-markup \
  >"$work/ready" &
pids+=($!)
read -r _ <"$work/ready"

printf '%-8s  %-21s  %-21s  %-21s  %-14s  %s\n' events "cat > /dev/null" "notify (1 day)" \
  "upcoming json (366)" "due for notify" "body bytes"
for n in 1000 1000000; do
  mkdir -p "$work/$n"
  "$work/make_events" "$n" >"$work/$n/reminder.dat"
  settle "$work/$n/reminder.dat"  # in the page cache for every contender
  due=$("$kalendro" -C "$work/$n" upcoming --days 1 --date 2026-06-10 | wc -l)
  printf '%-8s  %s  %s  %s  %-14s  %s\n' "$n" \
    "$(measure cat "$work/$n/reminder.dat")" \
    "$(measure "$kalendro" -C "$work/$n" notify --date 2026-06-10)" \
    "$(measure "$kalendro" -C "$work/$n" upcoming --format json --days 366 --date 2026-06-10)" \
    "$due" "$(tail -n1 "$work/calls" | /usr/bin/python3 -c 'import json, sys
print(len(json.load(sys.stdin)["body"].encode()))')"
done
