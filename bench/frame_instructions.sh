#!/usr/bin/env bash
# Instructions the renderer takes for each of the program's changes (one frame each), counted
# by callgrind around that one frame only. Usage: bench/frame_instructions.sh [renderer_bench]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=${1:-$(ls -t "$here"/build*/bench/renderer_bench 2>/dev/null | head -n1)}
[[ -x "$bench" ]] || { echo "no renderer_bench; build with -DKALENDRO_BENCH=ON or name it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for change in start_menu menu_add menu_exit menu_list list_turn menu_delete delete_turn; do
  valgrind --tool=callgrind --toggle-collect='*measured_frame*' \
    --callgrind-out-file="$work/$change.out" "$bench" --render-once "$change" >"$work/$change.txt" 2>/dev/null
  printf '%-12s %9s instructions  (%s)\n' "$change" \
    "$(awk '/^totals:/ {print $2}' "$work/$change.out")" "$(cut -d: -f2- "$work/$change.txt" | sed 's/^ //')"
done
