#!/usr/bin/env bash
# Instructions per page of the list screen, counted by callgrind inside list_events only
# (the file is built outside it), at 1e3, 1e5 and 1e6 events.
# Usage: bench/paging_instructions.sh [path/to/paging_bench] [events...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=${1:-$(ls -t "$here"/build*/bench/paging_bench 2>/dev/null | head -n1)}
[[ -x "$bench" ]] || { echo "no paging_bench binary; build with -DKALENDRO_BENCH=ON" >&2; exit 1; }
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 100000 1000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in "${sizes[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    --toggle-collect='screens::list_events*' "$bench" "$n" >/dev/null 2>"$work/log"
  ir=$(grep -E '^summary:|^totals:' "$work/out" | head -n1 | awk '{print $2}')
  pages=$(( (n + 18) / 19 ))
  echo "$n events: $(( ir / pages )) instructions per page ($ir in $pages pages)"
done
