#!/usr/bin/env bash
# What `kalendro sync` costs at 1,000 and 10,000 events: a first sync into an empty calendar
# folder, a sync with nothing changed (beside `ls` of the folder, which is about what it
# should cost: the names and the state, no item read), and one after 10 changes (4 edited on
# the phone, 2 removed there, 2 made there, 2 added in Kalendro); best wall time of 3 runs,
# each on a fresh copy, and the peak resident set of one.
# Usage: bash bench/sync_bench.sh [KALENDRO] [N...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/command_runs.sh"
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 10000)

# Best of 3 in ms and the peak KiB of `kalendro sync` in a fresh copy of $1 that $2 prepares.
# A copy's files have new inodes, which the state tells from the ones it saw: a copy of a
# synced folder is synced once more, untimed, before it is changed.
timed_sync() {
  local from=$1 prepare=$2 best="" kib=0
  for run in 1 2 3 4; do
    rm -rf "$work/run" && cp -a "$from" "$work/run"
    [[ -e "$work/run/cal/.kalendro-sync" ]] &&
      "$kalendro" -C "$work/run" sync "$work/run/cal" 2>/dev/null
    "$prepare" "$work/run"
    if ((run == 4)); then
      /usr/bin/time -f '%M' -o "$work/time" \
        "$kalendro" -C "$work/run" sync "$work/run/cal" 2>/dev/null
      kib=$(<"$work/time")
    else
      local start end
      start=$(date +%s%N)
      "$kalendro" -C "$work/run" sync "$work/run/cal" 2>/dev/null
      end=$(date +%s%N)
      local us=$(((end - start) / 1000))
      [[ -z $best || $us -lt $best ]] && best=$us
    fi
  done
  printf '%6d.%d ms %6s KiB' $((best / 1000)) $((best % 1000 / 100)) "$kib"
}

nothing() { :; }
ten_changes() {
  local cal=$1/cal files
  mapfile -t files < <(ls "$cal" | grep '@kalendro\.ics$' | sort | head -n 6)
  for f in "${files[@]:0:4}"; do sed -i 's/^SUMMARY:/SUMMARY:Edited /' "$cal/$f"; done
  rm -f "$cal/${files[4]}" "$cal/${files[5]}"
  for i in 1 2; do
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:phone-%d\r\nDTSTART;VALUE=DATE:1990021%d\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Phone %d\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
      "$i" "$i" "$i" >"$cal/phone-$i.ics"
  done
  "$kalendro" -C "$1" add 05/05 "Added here one" >/dev/null
  "$kalendro" -C "$1" add 06/06 "Added here two" >/dev/null
}

printf '%-8s %-36s %s\n' events job "best of 3, peak"
for n in "${sizes[@]}"; do
  base="$work/base-$n"
  mkdir -p "$base/cal"
  "$work/make_events" "$n" >"$base/reminder.dat"
  printf '%-8s %-36s %s\n' "$n" "first sync" "$(timed_sync "$base" nothing)"
  synced="$work/synced-$n"
  cp -a "$base" "$synced"
  "$kalendro" -C "$synced" sync "$synced/cal" 2>/dev/null
  printf '%-8s %-36s %s\n' "$n" "nothing changed" "$(timed_sync "$synced" nothing)"
  printf '%-8s %-36s %s\n' "$n" "ls -f of the folder (names)" "$(measure ls -f "$synced/cal")"
  printf '%-8s %-36s %s\n' "$n" "ls -l of the folder (names, stats)" \
    "$(measure ls -l "$synced/cal")"
  printf '%-8s %-36s %s\n' "$n" "10 changes" "$(timed_sync "$synced" ten_changes)"
  rm -rf "$base" "$synced"
done
