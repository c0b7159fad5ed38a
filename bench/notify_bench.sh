#!/usr/bin/env bash
# notify and upcoming --format json on event files of 1e3 and 1e6 events, beside cat of the
# same file into /dev/null: wall time (best of 5) and peak memory. notify talks to a
# dbus-daemon of its own with the tests' stand-in notification server on it; the window is
# the default day for notify and a whole year for upcoming, so that json writes every event.
# Usage: bench/notify_bench.sh [path/to/kalendro]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kalendro=${1:-$(ls -t "$here"/build*/screens/kalendro 2>/dev/null | head -n1)}
[[ -x "$kalendro" ]] || { echo "no kalendro binary; build it or name it" >&2; exit 1; }
kalendro=$(cd "$(dirname "$kalendro")" && pwd)/$(basename "$kalendro")

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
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

# Writes N events spread over the year, with years on every other one.
cat >"$work/make_events.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>
#include <cstring>
int main(int argc, char** argv) {
  const long n = std::atol(argv[1]);
  unsigned char record[56] = {};
  std::fwrite(record, 1, 56, stdout);
  for (long i = 0; i < n; ++i) {
    const int month = 1 + static_cast<int>(i * 12 / n), day = 1 + static_cast<int>(i % 28);
    const int year = i % 2 ? 1900 + static_cast<int>(i % 120) : 0;
    record[0] = month, record[1] = 0, record[2] = day, record[3] = 0;
    record[4] = year & 0xFF, record[5] = year >> 8;
    std::memset(record + 6, ' ', 50);
    std::snprintf(reinterpret_cast<char*>(record + 6), 50, "Event number %ld", i);
    record[6 + std::strlen(reinterpret_cast<char*>(record + 6))] = ' ';
    std::fwrite(record, 1, 56, stdout);
  }
}
CPP
g++ -O2 -o "$work/make_events" "$work/make_events.cpp"

# Best wall time of 5 runs in milliseconds, and the peak resident set in KiB, of "$@".
measure() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    [[ -z $best || $us -lt $best ]] && best=$us
  done
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
  printf '%7d.%d ms %7s KiB' $((best / 1000)) $((best % 1000 / 100)) "$(<"$work/time")"
}

printf '%-8s  %-22s  %-22s  %-22s  %s\n' events "cat > /dev/null" "notify (1 day)" \
  "upcoming json (366)" "due for notify"
for n in 1000 1000000; do
  mkdir -p "$work/$n"
  "$work/make_events" "$n" >"$work/$n/reminder.dat"
  cat "$work/$n/reminder.dat" >/dev/null  # in the page cache for every contender
  due=$("$kalendro" -C "$work/$n" upcoming --days 1 --date 2026-06-10 | wc -l)
  printf '%-8s  %s  %s  %s  %s\n' "$n" \
    "$(measure cat "$work/$n/reminder.dat")" \
    "$(measure "$kalendro" -C "$work/$n" notify --date 2026-06-10)" \
    "$(measure "$kalendro" -C "$work/$n" upcoming --format json --days 366 --date 2026-06-10)" \
    "$due"
done
