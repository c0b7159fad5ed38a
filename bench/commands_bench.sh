#!/usr/bin/env bash
# upcoming and list --format tsv on event files of 1e3, 1e5 and 1e6 events, beside cat of
# the same file into /dev/null: wall time (best of 5) and peak memory. Then the start-up of
# upcoming on an empty file in instructions (callgrind), beside the full screen's start-up
# (bench/startup_instructions.sh). Usage: bench/commands_bench.sh [path/to/kalendro]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kalendro=${1:-$(ls -t "$here"/build*/screens/kalendro 2>/dev/null | head -n1)}
[[ -x "$kalendro" ]] || { echo "no kalendro binary; build it or name it" >&2; exit 1; }
kalendro=$(cd "$(dirname "$kalendro")" && pwd)/$(basename "$kalendro")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
  std::memset(record, 0, 56);
  std::fwrite(record, 1, 56, stdout);
}
CPP
g++ -O2 -o "$work/make_events" "$work/make_events.cpp"

# Best wall time of 5 runs in milliseconds, and the peak resident set in KiB, of "$@".
measure() {
  local best="" kib=0
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    [[ -z $best || $us -lt $best ]] && best=$us
  done
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
  kib=$(<"$work/time")
  printf '%6d.%d ms %6s KiB' $((best / 1000)) $((best % 1000 / 100)) "$kib"
}

printf '%-9s  %-21s  %-21s  %-21s\n' events "cat > /dev/null" "upcoming (7 days)" "list --format tsv"
for n in 1000 100000 1000000; do
  mkdir -p "$work/$n"
  "$work/make_events" "$n" >"$work/$n/reminder.dat"
  cat "$work/$n/reminder.dat" >/dev/null  # in the page cache for every contender
  printf '%-9s  %s  %s  %s\n' "$n" \
    "$(measure cat "$work/$n/reminder.dat")" \
    "$(measure "$kalendro" -C "$work/$n" upcoming --date 2026-06-10)" \
    "$(measure "$kalendro" -C "$work/$n" list --format tsv)"
done

if command -v valgrind >/dev/null; then
  mkdir -p "$work/empty" && : >"$work/empty/reminder.dat"
  valgrind --tool=callgrind --callgrind-out-file="$work/upcoming.callgrind" \
    --log-file="$work/upcoming.log" "$kalendro" -C "$work/empty" upcoming >/dev/null
  printf '\nstart-up of upcoming on an empty file: %s instructions\n' \
    "$(awk '/^totals:/ {print $2}' "$work/upcoming.callgrind")"
  bash "$here/bench/startup_instructions.sh" "$kalendro" | sed -n 2p
fi
