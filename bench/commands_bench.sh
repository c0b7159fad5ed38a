#!/usr/bin/env bash
# upcoming and list --format tsv on event files of 1e3, 1e5 and 1e6 events in month/day
# order, and of 1e6 out of order (upcoming's full pass), beside cat of the same file into
# /dev/null: wall time (best of 5) and peak memory. Then the start-up of
# upcoming on an empty file in instructions (callgrind), beside the full screen's start-up
# (bench/startup_instructions.sh). Usage: bench/commands_bench.sh [path/to/kalendro]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_runs.sh"

printf '%-20s  %-21s  %-21s  %-21s\n' events "cat > /dev/null" "upcoming (7 days)" "list --format tsv"
for n in 1000 100000 1000000 "1000000 out-of-order"; do
  mkdir -p "$work/$n"
  # shellcheck disable=SC2086  # the size and the order, two words
  "$work/make_events" $n >"$work/$n/reminder.dat"
  settle "$work/$n/reminder.dat"  # in the page cache for every contender
  printf '%-20s  %s  %s  %s\n' "$n" \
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
