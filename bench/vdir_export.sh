#!/usr/bin/env bash
# The calendar-folder export beside its floor: `export --format vdir` of N events into an
# empty folder, and into the same folder again with nothing changed, set beside
# vdir_floor.c writing as many files of the export's mean size the same way (every file
# written and its writeback started, then each synced and renamed, one folder sync).
# Best wall time of 3 runs; the disk's sync time is most of it, so run it on the disk the
# calendar will live on ($TMPDIR). Usage: bench/vdir_export.sh [KALENDRO] [N...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_runs.sh"
shift $(($# > 0 ? 1 : 0)) || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 10000)
cc -O2 -o "$work/vdir_floor" "$here/bench/vdir_floor.c"

# Best wall time of 3 runs of "$@" in milliseconds, `$prepare` run before each.
best_of_3() {
  local best=""
  for _ in 1 2 3; do
    $prepare
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    [[ -z $best || $us -lt $best ]] && best=$us
  done
  printf '%8d.%d ms' $((best / 1000)) $((best % 1000 / 100))
}

fresh() { rm -rf "$work/cal" "$work/floor"; sync; }
nothing() { sync; }

printf '%8s  %-14s %-14s %-14s %s\n' events "export, empty" "again, same" floor "export/floor"
for n in "${sizes[@]}"; do
  mkdir -p "$work/data"
  "$work/make_events" "$n" >"$work/data/reminder.dat"
  fresh
  "$kalendro" -C "$work/data" export --format vdir --output "$work/cal" 2>/dev/null
  bytes=$(cat "$work"/cal/*.ics | wc -c)
  mean=$((bytes / n))
  prepare=fresh
  first=$(best_of_3 "$kalendro" -C "$work/data" export --format vdir --output "$work/cal")
  "$kalendro" -C "$work/data" export --format vdir --output "$work/cal" 2>/dev/null
  prepare=nothing
  again=$(best_of_3 "$kalendro" -C "$work/data" export --format vdir --output "$work/cal")
  prepare=fresh
  floor=$(best_of_3 "$work/vdir_floor" "$work/floor" "$n" "$mean")
  ratio=$(awk -v a="${first% ms}" -v b="${floor% ms}" 'BEGIN { printf "%.2f", a / b }')
  printf '%8d  %-14s %-14s %-14s %s\n' "$n" "$first" "$again" "$floor" "$ratio"
done
