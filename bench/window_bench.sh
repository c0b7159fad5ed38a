#!/usr/bin/env bash
# upcoming's 7-day window beside its limits: on 1e6 events in month/day order beside cat of
# the same file into /dev/null (limit 1.5x), on 1e3 events beside the program's own start-up,
# `kalendro --version` and the same upcoming on an empty file (limit 1.1x); and on 1e6 events
# out of order, which the search finds out and reads whole, for scale. The contenders run interleaved, the fastest of R runs each
# (default 40). Usage: bench/window_bench.sh [path/to/kalendro] [R]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_runs.sh"
runs=${2:-40}

mkdir -p "$work/empty" && : >"$work/empty/reminder.dat"
for name in "1000" "1000000" "1000000 out-of-order"; do
  mkdir -p "$work/$name"
  # shellcheck disable=SC2086  # the size and the order, two words
  "$work/make_events" $name >"$work/$name/reminder.dat"
  settle "$work/$name/reminder.dat"  # in the page cache for every contender
done

# row LABEL LIMIT -- BASELINE... -- CONTENDER...: both in microseconds, their ratio, the limit.
row() {
  local label=$1 limit=$2
  shift 2
  local times
  mapfile -t times < <("$work/interleaved" "$runs" "$@")
  awk -v label="$label" -v base="${times[0]}" -v took="${times[1]}" -v limit="$limit" 'BEGIN {
    ratio = took / base
    verdict = limit == "" ? "" : (ratio <= limit ? "within " limit "x" : "OVER " limit "x")
    printf "%-40s %9.0f us %9.0f us %6.2fx  %s\n", label, base, took, ratio, verdict
  }'
}

printf '%-40s %12s %12s %7s\n' "upcoming --days 7 --date 2026-06-10" limit kalendro ratio
upcoming=(upcoming --days 7 --date 2026-06-10)
row "1e6 in order, beside cat" 1.5 \
  -- cat "$work/1000000/reminder.dat" -- "$kalendro" -C "$work/1000000" "${upcoming[@]}"
row "1e3 in order, beside kalendro --version" 1.1 \
  -- "$kalendro" --version -- "$kalendro" -C "$work/1000" "${upcoming[@]}"
row "1e3 in order, beside an empty file" 1.1 \
  -- "$kalendro" -C "$work/empty" "${upcoming[@]}" -- "$kalendro" -C "$work/1000" "${upcoming[@]}"
row "1e6 out of order, beside cat" "" \
  -- cat "$work/1000000 out-of-order/reminder.dat" \
  -- "$kalendro" -C "$work/1000000 out-of-order" "${upcoming[@]}"
